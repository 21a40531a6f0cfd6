/*
 * Leaves out the screen matching skip, at half rate, optionally only during btb_stage.
 */
#include "core/half_rate.h"

bool half_rate_leaves_out(int32_t index, int32_t skip, const Config& config, bool btb_stage)
{
    if (!config.side_monitors_half_hz || index != skip)
        return false;
    return !config.side_monitors_half_hz_btb_only || btb_stage;
}
