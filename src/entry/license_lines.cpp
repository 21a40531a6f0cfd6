/*
 * Builds the table of text rows that the licence page scrolls through, all of it fixed at compile
 * time. join glues the project's name and version into a character array with static storage, and
 * the table points into that array just as it points at string literals. The six disclaimer rows
 * are stored once and listed twice, so a change in their wording shows in both notices.
 */
#include "entry/license_lines.h"

#include "core/project_info.h"
#include "entry/menu.h"

namespace {

// A constant-initialised "<a><b>", so the table needs no dynamic
// initialisation and is complete before any menu is built from it.
struct JoinedText {
    // Every element starts as zero, so the text is terminated without an explicit write as long as
    // it has at most 63 characters. The array sits in a struct because a function cannot return a
    // bare array by value.
    char chars[64] = {};
};

// Copies a and then b without their terminators; both must be non-null and zero-terminated. In the
// constant evaluation below, a write past the array stops the build instead of damaging memory.
constexpr JoinedText join(const char* a, const char* b)
{
    JoinedText out;
    std::size_t n = 0;
    // n carries over into the second loop: after the 8 characters of "Wraparc " it is 8, so the
    // version's first character lands at index 8.
    for (; *a != '\0'; ++a)
        out.chars[n++] = *a;
    for (; *b != '\0'; ++b)
        out.chars[n++] = *b;
    return out;
}

// The prefix takes 8 characters, so project_version may have up to 55, which leaves index 63 as
// the terminator. The table keeps a pointer to these chars, not a copy, so this must stay an
// object with static storage.
constexpr JoinedText version_line = join("Wraparc ", project_version);

// The MIT warranty disclaimer, shared by GLM's and toml++'s notices.
constexpr const char* mit_disclaimer_1 = "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR";
// Each piece is one display row: moving words from one piece to the next moves the line break on
// the page.
constexpr const char* mit_disclaimer_2 =
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS";
constexpr const char* mit_disclaimer_3 = "FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR";
constexpr const char* mit_disclaimer_4 = "COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER";
constexpr const char* mit_disclaimer_5 = "IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN";
constexpr const char* mit_disclaimer_6 = "CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.";

}  // namespace

// Empty strings count as rows and separate the notices. With its trailing blank, Wraparc's notice
// takes 5 rows, MinHook's 26 and GLM's 21; toml++'s ends the table with 20, which makes 72. Adding
// or removing a row means changing license_line_count and LicenseMenu::text_lines as well.
const char* const license_lines[] = {  // unsized: a missing line fails against the declaration
    // Wraparc
    version_line.chars,
    "Copyright (c) 2026 The Wraparc developers",
    "Licensed under the MIT License.",
    project_url,
    "",
    // MinHook, BSD 2-clause
    "MinHook - The Minimalistic API Hooking Library for x64/x86:",
    "Copyright (C) 2009-2017 Tsuda Kageyu.",
    "All rights reserved.",
    "",
    "Redistribution and use in source and binary forms, with or without",
    "modification, are permitted provided that the following conditions",
    "are met:",
    "",
    " 1. Redistributions of source code must retain the above copyright",
    "    notice, this list of conditions and the following disclaimer.",
    " 2. Redistributions in binary form must reproduce the above copyright",
    "    notice, this list of conditions and the following disclaimer in the",
    "    documentation and/or other materials provided with the distribution.",
    "",
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS",
    "\"AS IS\" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED",
    "TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR",
    "PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR",
    "CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL,",
    "EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO,",
    "PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR",
    "PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF",
    "LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING",
    "NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS",
    "SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.",
    "",
    // GLM, MIT
    "GLM:",
    "The MIT License",
    "Copyright (c) 2005 - G-Truc Creation",
    "",
    "Permission is hereby granted, free of charge, to any person obtaining a copy",
    "of this software and associated documentation files (the \"Software\"), to deal",
    "in the Software without restriction, including without limitation the rights",
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell",
    "copies of the Software, and to permit persons to whom the Software is",
    "furnished to do so, subject to the following conditions:",
    "",
    "The above copyright notice and this permission notice shall be included in",
    "all copies or substantial portions of the Software.",
    "",
    mit_disclaimer_1,
    mit_disclaimer_2,
    mit_disclaimer_3,
    mit_disclaimer_4,
    mit_disclaimer_5,
    mit_disclaimer_6,
    "",
    // toml++, MIT
    "tomlplusplus:",
    "MIT License",
    "",
    "Copyright (c) Mark Gillard <mark.gillard@outlook.com.au>",
    "",
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this",
    "software and associated documentation files (the \"Software\"), to deal in the Software",
    "without restriction, including without limitation the rights to use, copy, modify, merge,",
    "publish, distribute, sublicense, and/or sell copies of the Software, and to permit",
    "persons to whom the Software is furnished to do so, subject to the following conditions:",
    "",
    "The above copyright notice and this permission notice shall be included in all copies or",
    "substantial portions of the Software.",
    "",
    mit_disclaimer_1,
    mit_disclaimer_2,
    mit_disclaimer_3,
    mit_disclaimer_4,
    mit_disclaimer_5,
    mit_disclaimer_6,
};

// The licence page's window arithmetic is written for exactly this many lines.
static_assert(sizeof license_lines / sizeof license_lines[0] == LicenseMenu::text_lines);
