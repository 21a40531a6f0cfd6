// The host's plugin and game interfaces, declared so that g++ lays out the
// method tables as the MSVC-built host expects: one slot for the scalar
// deleting destructor (no virtual destructor, which g++ gives two slots),
// every method __thiscall, every argument one 32-bit stack word.
#pragma once

#include <cstdint>

// A host boolean: a 32-bit stack word of which only the low byte counts.
using HostBool = uint32_t;
inline bool host_bool(HostBool word) { return (word & 0xFF) != 0; }

class IPlugin {
public:
    virtual void* deleting_destructor(unsigned flags) = 0;  // slot 0, MSVC's scalar deleting destructor
    virtual const char* plugin_name() = 0;                   // slot 1
    virtual void draw_frontend_page() = 0;                   // slot 2
    virtual void host_event_a() = 0;                         // slot 3
    virtual void handle_frontend_input(uint32_t ignored, HostBool up, HostBool down, HostBool left,
                                       HostBool right, HostBool select) = 0;  // slot 4
    virtual void host_event_b(uint32_t) = 0;                           // slot 5
    virtual void host_event_c(uint32_t, uint32_t, uint32_t) = 0;       // slot 6
    virtual void host_event_d(uint32_t, uint32_t, uint32_t, uint32_t) = 0;  // slot 7
    virtual void host_event_e(uint32_t, uint32_t, uint32_t) = 0;       // slot 8

protected:
    ~IPlugin() = default;
};

class IGame {
public:
    virtual void reserved_0() = 0;                                      // slot 0, never called
    virtual void reserved_1() = 0;                                      // slot 1
    virtual void draw_text(float x, float y, const char* text) = 0;     // slot 2
    virtual void reserved_3() = 0;                                      // slot 3
    virtual void reserved_4() = 0;                                      // slot 4
    virtual void draw_box(float x, float y, float width, float height) = 0;            // slot 5
    virtual void draw_selection_bar(float x, float y, float width, float height) = 0;  // slot 6
    virtual void reserved_7() = 0;                                      // slot 7
    virtual void reserved_8() = 0;                                      // slot 8
    virtual void reserved_9() = 0;                                      // slot 9
    virtual void set_font(int32_t font) = 0;                            // slot 10
    virtual void set_menu_color(int32_t color) = 0;                     // slot 11
    virtual void set_color(float r, float g, float b, float a) = 0;     // slot 12

protected:
    ~IGame() = default;
};
