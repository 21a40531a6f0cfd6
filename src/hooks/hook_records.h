// The process-wide hook records, in the order the chain installs them.
#pragma once

#include "hooks/d3d9_abi.h"
#include "hooks/hook.h"

using RenderSceneFn = void(__thiscall*)(void* host_game);

// Each record's type must match its target's calling convention and arguments, because
// install_hook casts the trampoline to it unchecked.
extern Hook<Direct3DCreate9Fn> direct3d_create9_hook;
extern Hook<RenderSceneFn> render_scene_hook;
extern Hook<CreateDeviceFn> create_device_hook;
extern Hook<SetVertexShaderConstantFFn> set_vertex_shader_constant_f_hook;
extern Hook<SetTransformFn> set_transform_hook;
extern Hook<PresentFn> present_hook;
extern Hook<CreateVertexShaderFn> create_vertex_shader_hook;
extern Hook<DrawPrimitiveFn> draw_primitive_hook;
extern Hook<RxRenderTargetFn> rx_render_target_hook;
extern Hook<ResetFn> reset_hook;
extern Hook<GetBackBufferFn> get_back_buffer_hook;
// The swap chain's GetBackBuffer is a separate method from the device's and takes no swap chain
// index, so it has its own record.
extern Hook<SwapChainGetBackBufferFn> swap_chain_get_back_buffer_hook;
extern Hook<ClearFn> clear_hook;
