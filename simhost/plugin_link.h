// The game's side of its plugin interface: loads Plugins\Wraparc.dll, calls
// RBR_CreatePlugin (cdecl) with the IGame object, and calls the IPlugin slots
// by number as MSVC code does (__thiscall, 32-bit stack words, the callee
// pops). Each call checks the callee popped exactly its arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "scenario.h"

inline constexpr int plugin_slot_deleting_destructor = 0;
inline constexpr int plugin_slot_name = 1;
inline constexpr int plugin_slot_draw_frontend_page = 2;
inline constexpr int plugin_slot_host_event_a = 3;
inline constexpr int plugin_slot_handle_frontend_input = 4;
inline constexpr int plugin_slot_host_event_b = 5;
inline constexpr int plugin_slot_host_event_c = 6;
inline constexpr int plugin_slot_host_event_d = 7;
inline constexpr int plugin_slot_host_event_e = 8;

bool load_plugin();          // records "plugin_loaded"; false when the DLL or its export is missing
void call_plugin_events();   // name and the event slots once, as the game does at start-up
void send_frontend_keys(const Keys& keys);
void draw_frontend_page();

// Calls `slot` of `object` with the given stack words; returns the number of
// bytes the callee left on (positive) or took beyond (negative) its arguments.
int call_thiscall_slot(void* object, int slot, std::initializer_list<uint32_t> words, uint32_t* result);
