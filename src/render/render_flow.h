// The per-frame detours: one pass per screen, composition at Present.
#pragma once

void __thiscall hooked_render_scene(void* host_game);
