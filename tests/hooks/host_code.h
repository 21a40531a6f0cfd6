// The test executable's stand-in for the host's code: the plugin hooks host
// address 0x47E1E0 moved by the executable's base, which in a GoogleTest
// executable would be somewhere inside the test's own code. A block of INT3
// at the start of .text (host_code_blob.cpp, linked first) covers that
// address instead, so a test decides what the plugin finds there.
#pragma once

#include <cstdint>
#include <vector>

// The executable's base plus 0x7E1E0 - 0x400000's offset; nullptr when that
// lies outside the block (the test then cannot say what the plugin hooks).
uint8_t* host_render_scene_code();

// Writes code at address inside the block.
void write_host_code(uint8_t* address, const std::vector<uint8_t>& code);
