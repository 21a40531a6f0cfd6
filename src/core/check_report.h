// The check's report as plain text (warnings one "warning: ..." line each) or
// as one JSON document with the same content.
#pragma once

#include <string>
#include <string_view>

#include "core/check.h"

std::string report_text(const CheckReport& report);
std::string report_json(const CheckReport& report);

// One warning as its text line, without the line feed.
std::string warning_line(const Warning& warning);

// The shortest text that reads back as the same double ("nan", "inf" as such).
std::string number_text(double value);

// JSON text of a string (quoted, escaped) and of a number (null where it is
// not finite: JSON has no NaN or infinity), for every JSON the checker and
// the planner write.
std::string json_string(std::string_view text);
std::string json_number(double value);
