// Files and programs for the tests: a file's bytes in and out, and one
// program run to its end (or its time limit) in a folder of its own.
#pragma once

#include <string>

// The whole file at path appended to text; false when it cannot be opened.
bool read_text(const std::string& path, std::string& text);

// Writes text as the file's bytes; true when all of them were written.
bool write_text(const std::string& path, const std::string& text);

// One argument quoted for a command line (CreateProcess's rules).
std::string quoted(const std::string& arg);

struct ProcessRun {
    int exit_code = -1;   // -1 when it did not start; 259 on timeout
    bool timed_out = false;
    std::string error;    // why it did not start
};

// Runs command_line in folder, waiting up to timeout_ms, then ends it.
ProcessRun run_process(const std::string& command_line, const std::string& folder, int timeout_ms);
