/*
 * Holds the single definition of each hook record. Statics of one source file are destroyed in
 * reverse order, so at unload clear_hook is disabled first and direct3d_create9_hook last.
 */
#include "hooks/hook_records.h"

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
Hook<GetBackBufferFn> get_back_buffer_hook;
Hook<SwapChainGetBackBufferFn> swap_chain_get_back_buffer_hook;
Hook<ClearFn> clear_hook;
