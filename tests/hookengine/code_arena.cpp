/*
 * Assembles small machine-code functions at run time and puts them in executable memory. The Code
 * methods append bytes and return the object so calls chain; rel32 and abs32 append four zero
 * bytes plus a fixup, because a relative field depends on the final address. The two placing
 * functions choose that address and go through resolve, which copies, patches and flushes. The
 * arena is process-wide and handed out by an unlocked cursor, so concurrent callers must serialise
 * place themselves.
 */
#include "code_arena.h"

#include <cstring>
#include <stdexcept>

#include <windows.h>

namespace {

constexpr size_t arena_size = 1 << 20;
constexpr size_t alignment = 64;

uint8_t* arena = nullptr;
size_t used = 0;

void resolve(const Code& code, uint8_t* at)
{
    std::memcpy(at, code.bytes.data(), code.bytes.size());
    for (const Code::Fixup& f : code.fixups) {
        // A relative field counts from the byte after it, hence + 4: a field at 0x1001 aiming at
        // 0x2000 stores 0x2000 - 0x1005 = 0xFFB.
        uintptr_t value = f.relative ? f.value - reinterpret_cast<uintptr_t>(at + f.offset + 4) : f.value;
        auto field = static_cast<uint32_t>(value);
        std::memcpy(at + f.offset, &field, 4);
    }
    FlushInstructionCache(GetCurrentProcess(), at, code.bytes.size());
}

}  // namespace

Code& Code::operator()(std::initializer_list<uint8_t> b)
{
    bytes.insert(bytes.end(), b);
    return *this;
}

Code& Code::rel32(const void* destination)
{
    fixups.push_back({bytes.size(), reinterpret_cast<uintptr_t>(destination), true});
    bytes.insert(bytes.end(), 4, 0);
    return *this;
}

Code& Code::abs32(const void* address)
{
    fixups.push_back({bytes.size(), reinterpret_cast<uintptr_t>(address), false});
    bytes.insert(bytes.end(), 4, 0);
    return *this;
}

Code& Code::fill(size_t count, uint8_t byte)
{
    bytes.insert(bytes.end(), count, byte);
    return *this;
}

uint8_t* place(const Code& code)
{
    if (arena == nullptr) {
        arena = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, arena_size, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
        if (arena == nullptr)
            throw std::runtime_error("no executable arena");
        std::memset(arena, 0xCC, arena_size);
    }
    // Adding the whole alignment leaves at least one INT3 even after an exact fit: 63 bytes take
    // 64, 64 take 128.
    size_t size = (code.bytes.size() + alignment) / alignment * alignment;  // INT3 after every function
    if (used + size > arena_size)
        throw std::runtime_error("executable arena full");
    uint8_t* at = arena + used;
    used += size;
    resolve(code, at);
    return at;
}

uint8_t* place_before_guard(const Code& code)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize;
    auto pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    if (pages == nullptr)
        throw std::runtime_error("no pages");
    DWORD old = 0;
    VirtualProtect(pages + page, page, PAGE_NOACCESS, &old);
    uint8_t* at = pages + page - code.bytes.size();
    resolve(code, at);
    return at;
}

std::vector<uint8_t> bytes_at(const void* address, size_t n)
{
    auto p = static_cast<const uint8_t*>(address);
    return std::vector<uint8_t>(p, p + n);
}
