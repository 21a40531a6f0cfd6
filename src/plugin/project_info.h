// The project's name, version and address, written once for the whole code base.
#pragma once

inline constexpr const char* project_version = "0.2.2";
inline constexpr const char* project_url = "https://github.com/wraparc/wraparc";
