/*
 * Keeps a linked list of 64 KiB blocks, each threading its unused slots into a free list stored in
 * the slots themselves. Taking a slot searches the blocks and maps a new one only when none has
 * room; returning a slot finds its block from the address alone. Nothing here locks, so callers
 * must serialise access.
 */
#include "executable_pool.h"

#include <windows.h>

namespace hookengine {

namespace {

constexpr size_t block_size = 0x10000;  // VirtualAlloc's allocation granularity

struct FreeSlot {
    FreeSlot* next;
};

// The block's first slot holds this header; the rest are trampolines.
struct Block {
    Block* next;
    FreeSlot* free;
    size_t used;
};
static_assert(sizeof(Block) <= slot_size);

// Plain pointers: the pool outlives static destruction, when the plugin's hook
// records still disable their hooks.
Block* blocks = nullptr;

Block* new_block()
{
    void* memory = VirtualAlloc(nullptr, block_size, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    if (memory == nullptr)
        return nullptr;
    auto block = static_cast<Block*>(memory);
    block->used = 0;
    block->free = nullptr;
    auto bytes = static_cast<uint8_t*>(memory);
    // Pushes from offset 0xFFC0 down to 0x40, so 0x40 is handed out first; the header keeps offset
    // 0, leaving 1023 slots.
    for (size_t at = block_size - slot_size; at >= slot_size; at -= slot_size) {
        auto slot = reinterpret_cast<FreeSlot*>(bytes + at);
        slot->next = block->free;
        block->free = slot;
    }
    block->next = blocks;
    blocks = block;
    return block;
}

Block* block_of(uint8_t* slot)
{
    // Blocks start on 64 KiB boundaries, so clearing the low 16 bits yields the header: 0x12340080
    // becomes 0x12340000.
    return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(slot) & ~(block_size - 1));
}

}  // namespace

uint8_t* allocate_slot()
{
    Block* block = blocks;
    while (block != nullptr && block->free == nullptr)
        block = block->next;
    if (block == nullptr)
        block = new_block();
    if (block == nullptr)
        return nullptr;
    FreeSlot* slot = block->free;
    block->free = slot->next;
    ++block->used;
    return reinterpret_cast<uint8_t*>(slot);
}

void free_slot(uint8_t* slot)
{
    Block* block = block_of(slot);
    auto free = reinterpret_cast<FreeSlot*>(slot);
    // Overwrites the trampoline's first bytes, so nothing may still run it.
    free->next = block->free;
    block->free = free;
    --block->used;
}

void release_empty_blocks()
{
    Block** link = &blocks;
    while (*link != nullptr) {
        Block* block = *link;
        if (block->used == 0) {
            *link = block->next;
            VirtualFree(block, 0, MEM_RELEASE);
        } else {
            link = &block->next;
        }
    }
}

}  // namespace hookengine
