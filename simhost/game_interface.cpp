/*
 * Answers the plugin's calls on an object whose first field points to a table of functions. The
 * drawing slots record their arguments, scale them from front-end units to pixels and hand
 * rectangles to draw_overlay_rects. The font and colour slots change a shared state that later
 * draw_text calls read; boxes and selection bars have fixed colours and ignore it.
 */
#include "game_interface.h"

#include <cmath>
#include <string>
#include <vector>

#include "font.h"
#include "host_runtime.h"
#include "observations.h"
#include "overlay.h"

namespace {

constexpr float frontend_width = 800.0f;
constexpr float frontend_height = 600.0f;

// The game's numbered text colours.
constexpr uint32_t menu_palette[] = {
    0xFFFFFFFF, 0xFFA0A0A0, 0xFFE04040, 0xFFE8E8E8, 0xFFFFC828, 0xFF50D050, 0xFF6090FF, 0xFF606060,
};
constexpr uint32_t box_color = 0xC8142858;
constexpr uint32_t selection_color = 0xDC962828;

struct TextState {
    int font = 0;
    uint32_t color = 0xFFFFFFFF;
} state;

struct Interface {
    void** vtable;
} object;

float scale_x() { return static_cast<float>(host.scenario.width) / frontend_width; }
float scale_y() { return static_cast<float>(host.scenario.height) / frontend_height; }

// Front-end units per glyph pixel: font 0 small, every other font large
// (taller than wide, so a help line of seventy characters fits 800 units).
struct FontScale {
    float x, y;
};
// In the large font a character advances 6 * 1.5 = 9 units, so seventy of them take 630 of the
// 800.
FontScale font_scale(int font) { return font == 0 ? FontScale{1.0f, 1.0f} : FontScale{1.5f, 2.0f}; }

void record(const char* op, std::initializer_list<float> args, const std::string* text = nullptr)
{
    std::vector<float> values(args);
    JsonLine line("igame");
    line.integer("frame", observed_frame()).text("op", op).numbers("args", values.data(), int(values.size()));
    if (text != nullptr)
        line.text("text", *text);
    emit(line);
}

PixelRect to_pixels(float x, float y, float w, float h)
{
    // The edges are rounded, not the size, so rectangles that touch in front-end units also touch
    // in pixels. At 1024 wide (scale 1.28), units 10 to 11 become pixels 13 to 14, and units 11 to
    // 12 become 14 to 15.
    return {std::round(x * scale_x()), std::round(y * scale_y()), std::round((x + w) * scale_x()),
            std::round((y + h) * scale_y())};
}

void draw_string(float x, float y, const char* text)
{
    FontScale s = font_scale(state.font);
    std::vector<PixelRect> rects;
    for (int i = 0; text[i] != '\0'; ++i) {
        const uint8_t* rows = glyph_rows(text[i]);
        float gx = x + i * glyph_advance * s.x;
        for (int row = 0; row < glyph_height; ++row)
            for (int col = 0; col < glyph_width; ++col)
                if (rows[row] & (0x10 >> col)) {
                    PixelRect r = to_pixels(gx + col * s.x, y + row * s.y, s.x, s.y);
                    // On a small back buffer a glyph pixel can round away to nothing: at 640 wide
                    // (scale 0.8), units 2 to 3 become 1.6 and 2.4, both rounded to 2. Widening it
                    // to one pixel keeps thin strokes visible.
                    if (r.right <= r.left) r.right = r.left + 1;
                    if (r.bottom <= r.top) r.bottom = r.top + 1;
                    rects.push_back(r);
                }
    }
    draw_overlay_rects(rects, state.color);
}

uint32_t argb_from_floats(float r, float g, float b, float a)
{
    auto channel = [](float v) {
        // Clamped before scaling, so that 1.5 gives 255 and cannot spill into the neighbouring
        // channel's bits. A value of 0.5 gives 127.5, which lround takes to 128.
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<uint32_t>(std::lround(v * 255.0f));
    };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// Slots the plugin never calls: recorded by number. They take no arguments
// here; a call would be a plugin fault whatever they popped.
template <int slot>
void __thiscall unused_slot(Interface*)
{
    record(("unused_slot_" + std::to_string(slot)).c_str(), {});
}

void __thiscall draw_text(Interface*, float x, float y, const char* text)
{
    // Null text is recorded as an empty string and draws nothing.
    std::string copy = text != nullptr ? text : "";
    record("draw_text", {x, y}, &copy);
    if (text != nullptr)
        draw_string(x, y, text);
}

void __thiscall draw_box(Interface*, float x, float y, float w, float h)
{
    record("draw_box", {x, y, w, h});
    draw_overlay_rects({to_pixels(x, y, w, h)}, box_color);
}

void __thiscall draw_selection_bar(Interface*, float x, float y, float w, float h)
{
    record("draw_selection_bar", {x, y, w, h});
    draw_overlay_rects({to_pixels(x, y, w, h)}, selection_color);
}

void __thiscall set_font(Interface*, int32_t font)
{
    record("set_font", {static_cast<float>(font)});
    state.font = font;
}

void __thiscall set_menu_color(Interface*, int32_t color)
{
    record("set_menu_color", {static_cast<float>(color)});
    // A number outside the palette is still recorded but leaves the current colour as it was.
    if (color >= 0 && color < int32_t(std::size(menu_palette)))
        state.color = menu_palette[color];
}

void __thiscall set_color(Interface*, float r, float g, float b, float a)
{
    record("set_color", {r, g, b, a});
    state.color = argb_from_floats(r, g, b, a);
}

// The plugin calls by position, so entries must keep their index. The signatures matter as well: a
// __thiscall function pops its own stack arguments, and a different parameter list would leave the
// caller's stack unbalanced.
void* vtable[13] = {
    reinterpret_cast<void*>(&unused_slot<0>),   reinterpret_cast<void*>(&unused_slot<1>),
    reinterpret_cast<void*>(&draw_text),        reinterpret_cast<void*>(&unused_slot<3>),
    reinterpret_cast<void*>(&unused_slot<4>),   reinterpret_cast<void*>(&draw_box),
    reinterpret_cast<void*>(&draw_selection_bar), reinterpret_cast<void*>(&unused_slot<7>),
    reinterpret_cast<void*>(&unused_slot<8>),   reinterpret_cast<void*>(&unused_slot<9>),
    reinterpret_cast<void*>(&set_font),         reinterpret_cast<void*>(&set_menu_color),
    reinterpret_cast<void*>(&set_color),
};

}  // namespace

void* game_interface()
{
    // Every call returns the same static object, so the caller must not free it.
    object.vtable = vtable;
    return &object;
}

void reset_game_interface_state()
{
    state = TextState{};
}
