// Every draw of the simulated game goes through counted_draw: it asks the
// device which render target is bound and counts the draw against it, so the
// observations show which surfaces each frame's draws landed in.
#pragma once

#include <string>

#include <d3d9.h>

void reset_draw_counts();
HRESULT counted_draw(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count);
std::string draw_counts_json();  // [{"target":"0x...","count":n},...] in first-seen order
int failed_draws();
