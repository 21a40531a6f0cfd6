// Executable memory for trampolines: fixed-size slots carved from 64 KiB
// blocks, so a hundred hooks cost one VirtualAlloc instead of a hundred.
// Other programs share the process: the blocks stay read-execute except while
// a slot is written, every byte not holding a trampoline is INT3, and a block
// goes back to the system when its last slot is freed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hookengine {

inline constexpr size_t slot_size = 64;

// A free slot of slot_size bytes, read-execute, all INT3; nullptr when
// VirtualAlloc fails or the bookkeeping has no memory.
uint8_t* allocate_slot();

// Writes code (at most slot_size bytes) into the slot, INT3 after it, opening
// the block for writing only meanwhile; false when its protection cannot change.
bool write_slot(uint8_t* slot, const uint8_t* code, size_t size);

// Fills the slot with INT3 and frees it; its block goes when it was the last.
void free_slot(uint8_t* slot);

}  // namespace hookengine
