// The checked code patch (hooks/code_patch.h) on a page of code of our own:
// it writes only over the bytes it expects, changes the page's protection
// for the write and gives it back, and restores the code byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>

#include "hooks/code_patch.h"

namespace {

// One read-and-execute page holding `code`, as a module's code section is.
struct CodePage {
    uint8_t* page = nullptr;

    explicit CodePage(const std::vector<uint8_t>& code)
    {
        page = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        std::memset(page, 0xCC, 4096);
        std::memcpy(page + 16, code.data(), code.size());
        DWORD old = 0;
        VirtualProtect(page, 4096, PAGE_EXECUTE_READ, &old);
    }
    ~CodePage() { VirtualFree(page, 0, MEM_RELEASE); }
    uint8_t* site() const { return page + 16; }
    DWORD protection() const
    {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(page, &info, sizeof info);
        return info.Protect;
    }
};

const uint8_t nops[5] = {0x90, 0x90, 0x90, 0x90, 0x90};
const std::vector<uint8_t> known = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};

TEST(CodePatch, WritesOverTheExpectedBytesAndRestoresThemAndTheProtection)
{
    CodePage code(known);
    CodePatch patch;
    ASSERT_TRUE(patch.arm(code.site(), known.data(), nops, 5));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(patch.apply()) << round;
        EXPECT_EQ(std::memcmp(code.site(), nops, 5), 0);
        EXPECT_EQ(code.site()[5], 0xC3) << "nothing past the patch";
        patch.restore();
        EXPECT_EQ(std::memcmp(code.site(), known.data(), known.size()), 0) << round;
        EXPECT_EQ(code.protection(), DWORD(PAGE_EXECUTE_READ)) << "the page's protection as it was";
    }
}

TEST(CodePatch, RefusesOtherBytesAndWritesNothing)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> there;
    } cases[] = {
        {"another build's code", {0xC7, 0xC0, 0x01, 0x00, 0x00, 0x00, 0xC3}},
        {"another program's jump", {0xE9, 0x10, 0x20, 0x30, 0x40, 0xC3}},
        {"the last byte differs", {0xB8, 0x01, 0x00, 0x00, 0x01, 0xC3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodePage code(c.there);
        CodePatch patch;
        EXPECT_FALSE(patch.arm(code.site(), known.data(), nops, 5));
        EXPECT_FALSE(patch.armed());
        EXPECT_FALSE(patch.apply());
        patch.restore();
        EXPECT_EQ(std::memcmp(code.site(), c.there.data(), c.there.size()), 0);
    }
}

// Armed on the expected bytes, then another program patches them: the next
// apply refuses and leaves that program's bytes alone.
TEST(CodePatch, RefusesWhenTheSiteChangedSinceItWasArmed)
{
    CodePage code(known);
    CodePatch patch;
    ASSERT_TRUE(patch.arm(code.site(), known.data(), nops, 5));
    const uint8_t jump[5] = {0xE9, 0x00, 0x00, 0x00, 0x00};
    DWORD old = 0;
    VirtualProtect(code.page, 4096, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(code.site(), jump, 5);
    VirtualProtect(code.page, 4096, old, &old);
    EXPECT_FALSE(patch.apply());
    patch.restore();
    EXPECT_EQ(std::memcmp(code.site(), jump, 5), 0);
}

}  // namespace
