/*
 * Moves whole files to and from strings in binary mode, so line endings stay untouched, and runs
 * one child program to its end. run_process reports a failed start through error with the exit
 * code left at -1; otherwise it waits, ends the child if the limit passes, and collects the exit
 * code.
 */
#include "support/process.h"

#include <cstdio>
#include <vector>

#include <windows.h>

bool read_text(const std::string& path, std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return true;
}

bool write_text(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write, and the close counts too, since buffered bytes
    // may be written only then.
    return std::fclose(f) == 0 && ok;
}

// Quotes one argument for CreateProcess's command line.
std::string quoted(const std::string& arg)
{
    if (arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    for (char c : arg)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

ProcessRun run_process(const std::string& command_line, const std::string& folder, int timeout_ms)
{
    ProcessRun run;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
    // terminator.
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        run.error = "CreateProcess failed with " + std::to_string(GetLastError());
        return run;
    }
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeout_ms)) == WAIT_TIMEOUT) {
        run.timed_out = true;
        TerminateProcess(pi.hProcess, 259);
        // TerminateProcess only requests the end; this wait gives the process up to five seconds
        // to go before its exit code is read.
        WaitForSingleObject(pi.hProcess, 5000);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    run.exit_code = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return run;
}
