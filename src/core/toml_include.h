// toml++ for the translation units that read Wraparc.toml.
//
// toml++ 3.3 asserts that a table header's key starts with a key character,
// and under NDEBUG tells the optimiser to assume it; a header such as
// "[[\x05a]]" breaks that. An assert would end the host's process, an
// assumption is undefined behaviour; without either the parser goes on to its
// own parse error ("expected bare key starting character ..."), which is what
// MinGW's GCC 12 (no __builtin_assume) builds anyway.
#pragma once

#include <toml++/impl/preprocessor.h>
#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_cast<void>(0)
#include <toml++/toml.h>
