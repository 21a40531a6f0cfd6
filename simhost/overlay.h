// Pre-transformed drawing (XYZRHW) after the scene: the HUD element and the
// front-end page. Rectangles are in back-buffer pixels.
#pragma once

#include <cstdint>
#include <vector>

struct PixelRect {
    float left, top, right, bottom;
};

bool create_overlay_resources();
void release_overlay_resources();  // a default-pool buffer: before Reset or a new device
void overlay_begin_frame();
void draw_overlay_rects(const std::vector<PixelRect>& rects, uint32_t argb);  // one draw call
