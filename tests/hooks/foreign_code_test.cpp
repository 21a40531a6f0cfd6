// What decides that another program's code runs under our Present: the bytes
// at the function's entry, the module the function lies in, and whether the
// device's module has a twin exporting the same entry (a wrapper). Never the
// folder a module was loaded from.
#include <gtest/gtest.h>

#include <windows.h>

#include "build_paths.h"
#include "hooks/hook.h"

// Functions in this program whose first instruction is each jump hook
// engines write, and one that starts as compiled code does.
asm(".text\n"
    ".globl _starts_with_e9\n_starts_with_e9:\n    jmp 1f\n    .fill 200, 1, 0x90\n1:  ret\n"
    ".globl _starts_with_eb\n_starts_with_eb:\n    jmp 2f\n2:  ret\n"
    ".globl _starts_with_ff25\n_starts_with_ff25:\n    jmp *_jump_cell\n"
    ".globl _starts_with_push_ret\n_starts_with_push_ret:\n    pushl $_plain_function\n    ret\n"
    ".globl _plain_function\n_plain_function:\n    pushl %ebp\n    movl %esp, %ebp\n    popl %ebp\n    ret\n");
extern "C" void starts_with_e9();
extern "C" void starts_with_eb();
extern "C" void starts_with_ff25();
extern "C" void starts_with_push_ret();
extern "C" void plain_function();
extern "C" void* jump_cell;
void* jump_cell = reinterpret_cast<void*>(&plain_function);

namespace {

const void* code(void (*function)())
{
    return reinterpret_cast<const void*>(function);
}

TEST(ForeignCode, AJumpAtTheEntryIsAnotherProgramsHook)
{
    HMODULE self = GetModuleHandleA(nullptr);
    const auto* e9 = static_cast<const uint8_t*>(code(&starts_with_e9));
    ASSERT_EQ(e9[0], 0xE9);
    ASSERT_EQ(static_cast<const uint8_t*>(code(&starts_with_eb))[0], 0xEB);
    ASSERT_EQ(static_cast<const uint8_t*>(code(&starts_with_ff25))[0], 0xFF);
    for (auto* function : {&starts_with_e9, &starts_with_eb, &starts_with_ff25, &starts_with_push_ret})
        EXPECT_TRUE(reaches_foreign_code(code(function), self, "wraparc_no_such_export"));
    EXPECT_FALSE(reaches_foreign_code(code(&plain_function), self, "wraparc_no_such_export"));
}

TEST(ForeignCode, CodeOutsideTheDevicesModuleIsAnotherPrograms)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_TRUE(reaches_foreign_code(code(&plain_function), kernel, "wraparc_no_such_export"));
    EXPECT_TRUE(reaches_foreign_code(code(&plain_function), nullptr, "wraparc_no_such_export"));
    EXPECT_EQ(module_of(code(&plain_function)), GetModuleHandleA(nullptr));
}

// A module loaded from anywhere is the device's own, unless another loaded
// module exports the same entry: then it may be a wrapper around that one.
TEST(ForeignCode, AModuleWithATwinExportingItsEntryIsAWrapper)
{
    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_FALSE(reaches_foreign_code(code(&plain_function), self, "Direct3DCreate9"))
        << "nothing loaded exports it yet";
    HMODULE twin = LoadLibraryA(WRAPARC_BUILD_DIR "\\fake_d3d9\\d3d9.dll");
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(reaches_foreign_code(code(&plain_function), self, "Direct3DCreate9"));
    FreeLibrary(twin);
    EXPECT_FALSE(reaches_foreign_code(code(&plain_function), self, "Direct3DCreate9"));
}

}  // namespace
