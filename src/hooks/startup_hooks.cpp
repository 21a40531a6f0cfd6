/*
 * Installs the first two hooks, on the function passed as create9 and on the host's scene-render
 * function. Both run in one hook_scope, so an installation failure is logged and shown in a box
 * without an owner, and the caller carries on.
 */
#include "hooks/startup_hooks.h"

#include "hooks/direct3d_hooks.h"
#include "hooks/hook_records.h"
#include "host/host_layout.h"
#include "plugin/errors.h"
#include "render/detours.h"

Hook<Direct3DCreate9Fn> direct3d_create9_hook;
Hook<RenderSceneFn> render_scene_hook;
Hook<CreateDeviceFn> create_device_hook;
Hook<SetVertexShaderConstantFFn> set_vertex_shader_constant_f_hook;
Hook<SetTransformFn> set_transform_hook;
Hook<PresentFn> present_hook;
Hook<CreateVertexShaderFn> create_vertex_shader_hook;
Hook<DrawPrimitiveFn> draw_primitive_hook;
Hook<RxRenderTargetFn> rx_render_target_hook;
Hook<ResetFn> reset_hook;

void install_startup_hooks(void* create9)
{
    hook_scope(nullptr, [&] {
        // Order matters on failure: if this throws, the scene-render hook is not attempted, while
        // a failure of the second leaves this one in force.
        install_hook(create9, &hooked_direct3d_create9, direct3d_create9_hook);
        // Without the executable's base there is no address to hook.
        if (host_render_scene_function != 0)
            install_hook(reinterpret_cast<void*>(host_render_scene_function), &hooked_render_scene,
                         render_scene_hook);
    });
}
