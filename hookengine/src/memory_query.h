// What VirtualQuery says about code the engine is asked to touch.
#pragma once

#include <cstddef>

namespace hookengine {

// How many of the wanted bytes from address on lie in committed memory that
// is executable and readable, following region boundaries.
size_t readable_code_span(const void* address, size_t wanted);

// Whether address lies in committed executable memory (PAGE_EXECUTE included:
// a detour is only jumped to, never read).
bool is_executable(const void* address);

}  // namespace hookengine
