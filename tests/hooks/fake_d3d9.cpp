// A stand-in d3d9.dll whose Direct3DCreate9 the hook engine refuses: the
// JECXZ in its first five bytes jumps beyond them, and JECXZ has no long
// form to move it with. It returns null whichever way the branch goes.
asm(".text\n"
    ".globl _Direct3DCreate9@4\n"
    "_Direct3DCreate9@4:\n"
    "    xorl %eax, %eax\n"
    "    jecxz 1f\n"
    "    .fill 8, 1, 0x90\n"
    "1:  ret $4\n");
