/*
 * Hands out fixed-size trampoline slots from a linked list of executable blocks, newest block
 * first. allocate_slot takes the first clear bit in the first block with room and adds a block
 * only when none has any. write_slot and free_slot get just an address, so they search the list
 * for the block whose range holds it. All share the list head and the per-block bookkeeping
 * without a lock, so calls must not overlap.
 */
#include "executable_pool.h"

#include <cstring>

#include <windows.h>

namespace hookengine {

namespace {

constexpr size_t block_size = 0x10000;  // VirtualAlloc's allocation granularity
constexpr size_t slots_per_block = block_size / slot_size;
constexpr uint8_t int3 = 0xCC;

// Kept on the process heap, not in the block: the block holds nothing but
// trampolines and INT3, and allocating a slot needs no write into it.
struct Block {
    Block* next;
    uint8_t* base;
    size_t used;
    // One bit per slot, set while it is handed out: 1024 slots fill 32 words, and slot 70 is bit 6
    // of word 2.
    uint32_t used_bits[slots_per_block / 32];
};

// Plain pointers: the pool outlives static destruction, when the plugin's hook
// records still disable their hooks.
Block* blocks = nullptr;

// Runs fill with the block writable, and read-execute again after it.
template <typename Fill>
bool with_writable(uint8_t* base, Fill&& fill)
{
    DWORD old = 0;
    // Execute permission stays on during the write, because other trampolines in the same block
    // may be running on other threads.
    if (!VirtualProtect(base, block_size, PAGE_EXECUTE_READWRITE, &old))
        return false;
    fill();
    VirtualProtect(base, block_size, PAGE_EXECUTE_READ, &old);
    return true;
}

Block* new_block()
{
    auto record = static_cast<Block*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Block)));
    if (record == nullptr)
        return nullptr;
    auto memory = static_cast<uint8_t*>(VirtualAlloc(nullptr, block_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (memory == nullptr) {
        HeapFree(GetProcessHeap(), 0, record);
        return nullptr;
    }
    std::memset(memory, int3, block_size);
    DWORD old = 0;
    if (!VirtualProtect(memory, block_size, PAGE_EXECUTE_READ, &old)) {
        VirtualFree(memory, 0, MEM_RELEASE);
        HeapFree(GetProcessHeap(), 0, record);
        return nullptr;
    }
    record->base = memory;
    record->next = blocks;
    blocks = record;
    return record;
}

// Also yields the pointer that leads to the block, either the list head or the previous block's
// next, so free_slot can unlink it without a second walk. On a miss link_out is left untouched.
Block* block_of(const uint8_t* slot, Block*** link_out)
{
    Block** link = &blocks;
    while (*link != nullptr) {
        Block* block = *link;
        if (slot >= block->base && slot < block->base + block_size) {
            *link_out = link;
            return block;
        }
        link = &block->next;
    }
    return nullptr;
}

bool is_used(const Block& block, size_t index)
{
    return (block.used_bits[index / 32] >> (index % 32) & 1u) != 0;
}

void set_used(Block& block, size_t index, bool used)
{
    uint32_t bit = 1u << (index % 32);
    block.used_bits[index / 32] = used ? block.used_bits[index / 32] | bit : block.used_bits[index / 32] & ~bit;
}

}  // namespace

uint8_t* allocate_slot()
{
    Block* block = blocks;
    while (block != nullptr && block->used == slots_per_block)
        block = block->next;
    if (block == nullptr)
        block = new_block();
    if (block == nullptr)
        return nullptr;
    size_t index = 0;
    // Needs no bound: the block chosen above has used below slots_per_block, so a clear bit
    // exists.
    while (is_used(*block, index))
        ++index;
    set_used(*block, index, true);
    ++block->used;
    return block->base + index * slot_size;
}

bool write_slot(uint8_t* slot, const uint8_t* code, size_t size)
{
    Block** link = nullptr;
    Block* block = block_of(slot, &link);
    // The size check also keeps slot_size - size below from wrapping around to a huge fill length.
    if (block == nullptr || size > slot_size)
        return false;
    bool written = with_writable(block->base, [&] {
        std::memcpy(slot, code, size);
        std::memset(slot + size, int3, slot_size - size);
    });
    FlushInstructionCache(GetCurrentProcess(), slot, slot_size);
    return written;
}

void free_slot(uint8_t* slot)
{
    Block** link = nullptr;
    Block* block = block_of(slot, &link);
    if (block == nullptr)
        return;
    set_used(*block, size_t(slot - block->base) / slot_size, false);
    // The block is unlinked before its record is freed, since the next pointer lives in that
    // record.
    if (--block->used == 0) {
        *link = block->next;
        VirtualFree(block->base, 0, MEM_RELEASE);
        HeapFree(GetProcessHeap(), 0, block);
        return;
    }
    with_writable(block->base, [&] { std::memset(slot, int3, slot_size); });
    FlushInstructionCache(GetCurrentProcess(), slot, slot_size);
}

}  // namespace hookengine
