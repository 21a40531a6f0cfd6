// Which screens a frame leaves out when the side monitors run at half rate.
#pragma once

#include <cstdint>

#include "core/config.h"

// True when screen `index` is left out this frame; `skip` alternates 1, 2.
bool half_rate_leaves_out(int32_t index, int32_t skip, const Config& config, bool btb_stage);
