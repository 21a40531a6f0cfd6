// `wraparc-config check --picture`: the layout as an SVG drawing. The
// composed output with each screen's rectangle (class "screen"), index and
// yaw; each rendered image with its crop (classes "rendered" and "crop");
// a top view of the camera fan (class "camera"); with a rig, the monitors
// (class "monitor"), the frames between them (class "frame") and the eye from
// above, to scale.
#pragma once

#include <string>

#include "core/check.h"

// measured: monitors to draw from above for a file without a rig of its own.
std::string layout_svg(const CheckReport& report, const ResolvedRig* measured = nullptr);
