// What the resilience runs share: the three-screen file, the reading of the
// plugin's create_render_target lines, and the D3D codes the game sees.
#pragma once

#include <string>
#include <vector>

#include "support/simhost_harness.h"

// Three screens of the host's size: screen 1 left, screen 0 in the centre,
// screen 2 right, each at the column the host's width puts it.
std::string three_screens_at(int w, bool half_rate = false);

// The file the plugin writes at a first start of a 640x360 game.
inline constexpr const char* default_file_640x360 =
    "anti_alias_center_screen_only = true\r\nside_monitors_half_hz = true\r\n"
    "side_monitors_half_hz_btb_only = true\r\n\r\n[[screen]]\r\nangle = 0.0\r\ncropx = 0\r\ncropy = 0\r\n"
    "fov = 0.0\r\nh = 360\r\nprimary = true\r\ntranslatex = 0.0\r\ntranslatey = 0.0\r\n"
    "translatez = 0.0\r\nw = 640\r\nx = 0\r\ny = 0";

// "WxH" of every create_render_target line from `frame` on (-1: all).
std::vector<std::string> target_sizes(const SimhostResult& r, int frame = -1);

// The observations of one type from `frame` on.
std::vector<Json> of_type_from(const SimhostResult& r, const std::string& type, int frame);

// A text per line that must not be there: crashes, failures, and the plugin's
// own complaints about Direct3D (not what it tells the player, notices()).
std::vector<std::string> trouble(const SimhostResult& r);

// The texts the plugin told the player while the game ran: a notice over the
// picture and its log line, no box.
std::vector<std::string> notices(const SimhostResult& r);

// Whether the player's notice (red text on a dark panel) shows in the
// picture within columns [left, right) near the bottom.
bool notice_shown(const SimhostImage& image, int left, int right);

inline constexpr uint32_t d3d_ok = 0;
inline constexpr uint32_t d3derr_devicelost = 0x88760868;
inline constexpr uint32_t d3derr_devicenotreset = 0x88760869;
