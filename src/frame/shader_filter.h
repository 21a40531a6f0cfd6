// The host's first forty vertex shaders, for the BTB filter.
#pragma once

#include <cstdint>

#include <d3d9.h>

inline constexpr uint32_t recorded_shader_limit = 40;

extern IDirect3DVertexShader9* vertex_shaders[recorded_shader_limit];  // no references held
extern uint32_t vertex_shader_count;  // every CreateVertexShader through the hook

// A new device: its host creates its shaders anew, and the old pointers may
// be reused by unrelated objects.
void forget_vertex_shaders();

// Whether shader is one of the recorded ones (plain pointer comparison).
bool is_recorded_shader(const IDirect3DVertexShader9* shader);
