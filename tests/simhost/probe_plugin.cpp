// A stand-in for Wraparc.dll that checks the simulated game's side of the
// plugin ABI: it logs the raw stack words the game passes, draws a known page
// through IGame, and one slot (host_event_b) deliberately pops nothing of its
// one argument so the game's stack check has something to find.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include <windows.h>

namespace {

struct Game {
    void** vtable;
};
Game* game = nullptr;

template <typename... A>
void call_game(int slot, A... args)
{
    using Fn = void(__thiscall*)(Game*, A...);
    reinterpret_cast<Fn>(game->vtable[slot])(game, args...);
}

void log_words(const char* what, std::initializer_list<uint32_t> words)
{
    char line[256];
    int n = std::snprintf(line, sizeof line, "probe: %s", what);
    for (uint32_t w : words)
        n += std::snprintf(line + n, sizeof line - n, " %08x", static_cast<unsigned>(w));
    OutputDebugStringA(line);
}

struct Probe {
    void** vtable;
};

void* __thiscall deleting_destructor(Probe* self, unsigned) { return self; }
const char* __thiscall plugin_name(Probe*) { return "Probe"; }
void __thiscall draw_frontend_page(Probe*)
{
    call_game(10, int32_t(1));                             // set_font
    call_game(11, int32_t(4));                             // set_menu_color
    call_game(2, 65.0f, 49.0f, "PROBE");                   // draw_text
    call_game(5, 0.0f, 88.0f, 800.0f, 10.0f);              // draw_box
    call_game(6, 0.0f, 300.0f, 440.0f, 21.0f);             // draw_selection_bar
    call_game(12, 0.0f, 1.0f, 0.0f, 1.0f);                 // set_color
    call_game(10, int32_t(0));
    call_game(2, 10.0f, 458.0f, "footer");
}
// A box the game's watcher must record and answer, or the run hangs here.
void __thiscall host_event_a(Probe*) { MessageBoxA(nullptr, "probe text", "Probe box", MB_OK); }
void __thiscall handle_frontend_input(Probe*, uint32_t ignored, uint32_t up, uint32_t down, uint32_t left,
                                      uint32_t right, uint32_t select)
{
    log_words("input", {ignored, up, down, left, right, select});
}
// Pops nothing: the game passes one word.
void __thiscall host_event_b(Probe*) {}
void __thiscall host_event_c(Probe*, uint32_t, uint32_t, uint32_t) {}
void __thiscall host_event_d(Probe*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void __thiscall host_event_e(Probe*, uint32_t a, uint32_t b, uint32_t c) { log_words("event_e", {a, b, c}); }

void* probe_vtable[] = {
    reinterpret_cast<void*>(&deleting_destructor), reinterpret_cast<void*>(&plugin_name),
    reinterpret_cast<void*>(&draw_frontend_page),  reinterpret_cast<void*>(&host_event_a),
    reinterpret_cast<void*>(&handle_frontend_input), reinterpret_cast<void*>(&host_event_b),
    reinterpret_cast<void*>(&host_event_c),        reinterpret_cast<void*>(&host_event_d),
    reinterpret_cast<void*>(&host_event_e),
};
Probe probe{probe_vtable};

}  // namespace

extern "C" __declspec(dllexport) void* __cdecl RBR_CreatePlugin(void* host_game)
{
    game = static_cast<Game*>(host_game);
    OutputDebugStringA(GetModuleHandleA("d3d9.dll") != nullptr ? "probe: d3d9 loaded" : "probe: no d3d9");
    return &probe;
}
