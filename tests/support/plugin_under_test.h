// Loading the real Wraparc.dll and calling it only through its exports and
// MSVC-layout method tables, as the host does; never through the plugin's
// own declarations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

// A fresh folder under the temp folder; made the current directory when asked.
std::string make_temp_dir(const std::string& name);

// Copies build/Wraparc.dll to <dir>\Plugins\Wraparc.dll and loads it from there.
HMODULE load_plugin_copy(const std::string& dir);

// Calls slot `slot` of an MSVC-layout object: __thiscall, 32-bit stack words.
template <typename R, typename... A>
R call_slot(void* object, int slot, A... args)
{
    using Fn = R(__thiscall*)(void*, A...);
    auto fn = reinterpret_cast<Fn>((*static_cast<void***>(object))[slot]);
    return fn(object, args...);
}

using CreatePluginFn = void*(__cdecl*)(void* game);
using ExecFn = int64_t(__cdecl*)(uint64_t op, uint64_t value);

// One IGame call as the fake host game saw it.
struct GameCall {
    std::string op;          // "draw_text", "draw_box", "draw_selection_bar", "set_font", "set_menu_color", "set_color"
    std::vector<float> args;  // floats and integers, in order
    std::string text;         // draw_text's string
};

// A host game object with MSVC's layout, recording what the plugin calls.
struct FakeGame {
    void** vtable;
    std::vector<GameCall> calls;
    FakeGame();
};
