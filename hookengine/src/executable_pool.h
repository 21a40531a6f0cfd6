// Executable memory for trampolines: fixed-size slots carved from 64 KiB
// blocks, so a hundred hooks cost one VirtualAlloc instead of a hundred.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hookengine {

inline constexpr size_t slot_size = 64;

// A free slot of slot_size bytes, readable, writable and executable; nullptr
// when VirtualAlloc fails.
uint8_t* allocate_slot();

void free_slot(uint8_t* slot);

// Gives every block without a used slot back to the system.
void release_empty_blocks();

}  // namespace hookengine
