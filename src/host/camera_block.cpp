/*
 * Follows the host's pointer chain to its camera block and picks the field of view by camera kind.
 * find_camera_block must have kept the kind word's address before read_host_fov can succeed; the
 * chain itself is walked afresh for each read.
 */
#include "host/camera_block.h"

namespace {

// The host's pointers are four bytes wide, so the cell is read as uint32_t and then widened. The
// address must not be 0.
template <typename T>
T* pointer_at(uintptr_t address)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(*reinterpret_cast<const uint32_t*>(address)));
}

}  // namespace

CameraBlock* camera_block_now(const HostAddresses& host)
{
    // The host builds its camera late: any link may still be null.
    if (host.camera_chain_cell == 0)
        return nullptr;
    auto p = pointer_at<uint8_t>(host.camera_chain_cell);
    if (p == nullptr)
        return nullptr;
    auto q = pointer_at<uint8_t>(reinterpret_cast<uintptr_t>(p) + camera_chain_offset_1);
    if (q == nullptr)
        return nullptr;
    return pointer_at<CameraBlock>(reinterpret_cast<uintptr_t>(q) + camera_chain_offset_2);
}

void find_camera_block(CameraChain& chain, const HostAddresses& host)
{
    if (chain.kind_cell == nullptr) {
        if (CameraBlock* block = camera_block_now(host))
            chain.kind_cell = &block->kind;
    }
}

bool read_host_fov(const CameraChain& chain, const HostAddresses& host, const HostGame& host_game, float& fov)
{
    if (chain.kind_cell == nullptr)
        return false;
    int32_t kind = *chain.kind_cell;
    // Kind 2 or 6 takes the game object's value without walking the chain; kind 4 goes on to
    // fov_kind4.
    if (kind < 3 || kind > 5) {
        fov = host_game.fov;
        return true;
    }
    CameraBlock* block = camera_block_now(host);
    if (block == nullptr)
        return false;
    fov = kind == 3 ? block->fov_kind3 : kind == 4 ? block->fov_kind4 : block->fov_kind5;
    return true;
}
