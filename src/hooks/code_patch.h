// The one way the plugin writes into code it does not own: bytes of another
// module replaced while one call runs, then put back exactly. The site is
// checked for the bytes it must hold before every write (another build of
// that module, or another program's patch since, is refused), its
// protection changed once for the write and restored as it was, and the
// instruction cache flushed after each change.
#pragma once

#include <cstddef>
#include <cstdint>

class CodePatch {
public:
    static constexpr std::size_t capacity = 8;

    // Takes the site, the bytes it holds now and those that replace them;
    // false, with nothing taken, when the site holds other bytes.
    bool arm(uint8_t* site, const uint8_t* expected, const uint8_t* replacement, std::size_t size) noexcept;
    bool armed() const { return site_ != nullptr; }

    // Writes the replacement. False, with nothing written, when the site no
    // longer holds the expected bytes or its protection cannot be changed.
    bool apply() noexcept;

    // Writes the expected bytes back and gives the site its protection back.
    void restore() noexcept;

private:
    uint8_t* site_ = nullptr;
    uint8_t expected_[capacity] = {};
    uint8_t replacement_[capacity] = {};
    std::size_t size_ = 0;
    unsigned long old_protection_ = 0;
    bool applied_ = false;
};
