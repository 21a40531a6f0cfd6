// Direct3D 9's method tables: the slot of each method the plugin, the
// simulated game or the tests reach through a COM object's vtable, counted
// from IUnknown's three, in d3d9.h's order. A fact of Direct3D, not of either
// side, so the plugin and the simulated game share it (and nothing else);
// tests/hooks/slots_test.cpp checks every entry against d3d9.h's C vtables.
#pragma once

// IDirect3D9: QueryInterface, AddRef, Release, RegisterSoftwareDevice, GetAdapterCount,
// GetAdapterIdentifier 5, GetAdapterModeCount, EnumAdapterModes, GetAdapterDisplayMode,
// CheckDeviceType, CheckDeviceFormat, CheckDeviceMultiSampleType, CheckDepthStencilMatch,
// CheckDeviceFormatConversion, GetDeviceCaps 14, GetAdapterMonitor, CreateDevice 16
inline constexpr int get_adapter_identifier_slot = 5;
inline constexpr int d3d_get_device_caps_slot = 14;
inline constexpr int create_device_slot = 16;

// IDirect3DDevice9: QueryInterface, AddRef, Release, TestCooperativeLevel 3, GetAvailableTextureMem,
// EvictManagedResources, GetDirect3D, GetDeviceCaps, GetDisplayMode, GetCreationParameters,
// SetCursorProperties, SetCursorPosition, ShowCursor, CreateAdditionalSwapChain, GetSwapChain,
// GetNumberOfSwapChains, Reset 16, Present 17, GetBackBuffer 18, ... CreateTexture 23, ... CreateRenderTarget 28,
// CreateDepthStencilSurface 29, ... StretchRect 34, ... SetRenderTarget 37, ... EndScene 42, Clear 43,
// SetTransform 44, ... DrawPrimitive 81, ... CreateVertexShader 91, SetVertexShader 92,
// GetVertexShader 93, SetVertexShaderConstantF 94
inline constexpr int test_cooperative_level_slot = 3;
inline constexpr int reset_slot = 16;
inline constexpr int present_slot = 17;
inline constexpr int get_back_buffer_slot = 18;
inline constexpr int create_texture_slot = 23;
inline constexpr int create_render_target_slot = 28;
inline constexpr int create_depth_stencil_surface_slot = 29;
inline constexpr int stretch_rect_slot = 34;
inline constexpr int set_render_target_slot = 37;
inline constexpr int end_scene_slot = 42;
inline constexpr int clear_slot = 43;
inline constexpr int set_transform_slot = 44;
inline constexpr int draw_primitive_slot = 81;
inline constexpr int create_vertex_shader_slot = 91;
inline constexpr int set_vertex_shader_slot = 92;
inline constexpr int get_vertex_shader_slot = 93;
inline constexpr int set_vertex_shader_constant_f_slot = 94;
// IDirect3DDevice9Ex adds its methods after IDirect3DDevice9's: it has 134 slots in all.
inline constexpr int device_ex_slot_count = 134;

// IDirect3DSwapChain9: QueryInterface, AddRef, Release, Present 3, GetFrontBufferData, GetBackBuffer 5
inline constexpr int swap_chain_present_slot = 3;
inline constexpr int swap_chain_get_back_buffer_slot = 5;
