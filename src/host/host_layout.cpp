#include "host/host_layout.h"

#include "host/host_address.h"

// Static initialisation: before the host can call RBR_CreatePlugin.
const uintptr_t host_render_scene_function = host_address(render_scene_address);
const uintptr_t host_camera_chain_cell = host_address(camera_chain_cell_address);
const uintptr_t host_set_view_fov_function = host_address(set_view_fov_address);
const uintptr_t host_widen_view_function = host_address(widen_view_address);
