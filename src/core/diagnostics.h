// Configuration problems as data: reading returns them beside the record, the
// plugin turns them into its message boxes and log lines in one place, and the
// checker prints them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class DiagnosticKind {
    parse_error,       // the file is no TOML document we accept: "Parse error" box, defaults
    empty_file,        // no key at all: "Parse error" box, defaults
    unreadable,        // cannot be opened or sized: "Parse error" box, defaults
    too_many_screens,  // more than five: "Error" box, the first five used
    write_failed,      // the file could not be written: "Error" box
    replaced,          // a value the plugin cannot use: its default instead, logged
    note,              // how a value is read or ignored; the checker's business only
};

// line 0 where the file gives none, screen -1 where no screen is concerned,
// key empty where no key is. For a parse error, text is the parser's
// description (without the position) and column is set.
struct Diagnostic {
    DiagnosticKind kind = DiagnosticKind::note;
    int32_t line = 0;
    int32_t column = 0;
    int32_t screen = -1;
    std::string key;
    std::string text;
};

struct UserMessage {
    std::string caption;
    std::string text;
};

// The message box a diagnostic asks for, if any.
std::optional<UserMessage> user_message(const Diagnostic& diagnostic);

// The debug log line of a replaced value.
std::string log_text(const Diagnostic& diagnostic);

// Why the file may not be saved over after loading gave these diagnostics;
// empty when it may.
std::string save_refusal(const std::vector<Diagnostic>& diagnostics);
