// Vertex shaders of the simulated game, as vs_1_1 token streams encoded by
// hand. Both take position (v0) and colour (v1); c0-c3 hold the transposed
// world-view-projection. The fog shader also reads c20-c23 (the transposed
// world-view) for the view-space depth, and c24/c25 for its fog constants.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint32_t> plain_shader_tokens();  // oPos from c0-c3, colour unchanged
std::vector<uint32_t> fog_shader_tokens();    // plus depth fog from c20-c23

inline constexpr int fog_constants_register = 24;  // c24 = (1/fog range, max fog, 0, 0), c25 = fog colour
inline constexpr int host_vertex_shader_count = 41;
inline constexpr int fog_shader_index = 0;
inline constexpr int post_shader_index = 1;
inline constexpr int btb_object_shader_index = 39;   // the 40th created
inline constexpr int late_object_shader_index = 40;  // the 41st
