// The game's sibling modules: its engine HedgeHog3D.dll (loaded from the
// game's folder) and the plugin Plugins\rbr_rx.dll. Each load checks the fixed
// bytes are where the plugin expects them and records what it found.
#pragma once

bool load_engine_module();

// Puts another build's code at the engine's patch site (engine_code=other).
bool use_other_engine_build();
bool load_rx_module();
void set_rx_btb_flag(int value);
void record_rx_body_calls();  // the calls that reached rbr_rx's own function since the last report
