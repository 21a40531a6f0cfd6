// Hand-assembled functions in executable memory, for hooking tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Machine code with 32-bit fields filled in once its address is known.
struct Code {
    std::vector<uint8_t> bytes;
    struct Fixup {
        size_t offset;
        uintptr_t value;
        bool relative;  // rel32 to value from the end of the field
    };
    std::vector<Fixup> fixups;

    Code() = default;
    Code(std::initializer_list<uint8_t> b) : bytes(b) {}
    Code& operator()(std::initializer_list<uint8_t> b);
    Code& rel32(const void* destination);
    Code& abs32(const void* address);
    Code& fill(size_t count, uint8_t byte);
};

// Copies code to a fresh 64-byte-aligned spot in an executable arena and
// resolves its fixups; the spot is padded with INT3.
uint8_t* place(const Code& code);

// Bytes placed at the very end of a readable executable page whose next
// page is inaccessible, so nothing past them can be read.
uint8_t* place_before_guard(const Code& code);

// The first n bytes at address.
std::vector<uint8_t> bytes_at(const void* address, size_t n);
