// Values that read fine but cannot be used: each is replaced by its default
// and reported, so one bad number never blacks out a screen or moves the
// window off every monitor. Pure arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_record.h"
#include "core/diagnostics.h"
#include "core/toml_edit.h"

// Window coordinates are 16-bit signed.
inline constexpr int32_t min_coordinate = -32768;
inline constexpr int32_t max_coordinate = 32767;
inline constexpr double max_angle_degrees = 360;
inline constexpr double max_translation = 10000;  // the game's view-space units
// A side monitor turned further than a right angle, toward the driver
// (positive) or away (negative), would face away from the eye.
inline constexpr double max_mount_angle = 90;
// Below a quarter a side screen's picture is too coarse to be worth its pixels.
inline constexpr double min_render_scale = 0.25;

// The filter a scale_filter value names ("linear", "point", in any case); none for another.
std::optional<ScaleFilter> scale_filter_named(std::string_view name);
// The name the file writes for it.
const char* scale_filter_name(ScaleFilter filter);

// Why a screen key's value (as read) cannot be used; empty when it can.
std::string unusable_reason(std::string_view key, double value);

// The line a screen's key stands on in source (its table's line when the key
// is absent, 0 for a screen no table gave).
int32_t key_line(const ConfigSource& source, std::size_t screen, std::string_view key);

// After size completion for a width x height back buffer: a crop rectangle
// outside the rendered image (the centre's size, or the screen's own where
// larger), or a screen reaching above the output's top or below the window
// coordinates' 32767, takes the default of the key that put it there; a
// height that still does not fit takes what fits. With diagnostics,
// one for each, with its line in source; without, nothing is allocated.
void replace_unusable_rectangles(std::vector<ScreenConfig>& screens, int32_t width, int32_t height,
                                 const ConfigSource* source = nullptr, std::vector<Diagnostic>* diagnostics = nullptr);
