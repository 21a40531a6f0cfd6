/*
 * Passes the scene call straight to the hook's trampoline, adding nothing.
 */
#include "render/render_flow.h"

#include "hooks/hook_records.h"

void __thiscall hooked_render_scene(void* host_game)
{
    render_scene_hook.trampoline(host_game);
}
