// `wraparc-config check --picture`: the layout as an SVG drawing. The
// composed output with each screen's rectangle (class "screen"), index and
// yaw; each rendered image with its crop (classes "rendered" and "crop");
// a top view of the camera fan (class "camera").
#pragma once

#include <string>

#include "check.h"

std::string layout_svg(const CheckReport& report);
