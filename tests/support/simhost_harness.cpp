/*
 * Builds a folder for one run of simhost.exe, starts the program there and gathers what it left
 * behind into a SimhostResult. Setup copies the binaries and writes the config and log; then come
 * the command line, the run itself, and the reading of observations, picture and plugin files.
 * Setup and start failures are put in bad_lines, which makes ok() false and lets describe show
 * them. run_simhost_pressing_keys wraps this and repeats a run whose frames show that the keyboard
 * was lost.
 */
#include "support/simhost_harness.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "build_paths.h"
#include "support/plugin_under_test.h"
#include "support/process.h"

namespace {

bool copy_artefact(const std::string& name, const std::string& target, std::string& error)
{
    std::string source = std::string(WRAPARC_BUILD_DIR) + "\\" + name;
    // FALSE lets the copy overwrite an existing target.
    if (CopyFileA(source.c_str(), target.c_str(), FALSE))
        return true;
    error = "cannot copy " + source + " to " + target;
    return false;
}

}  // namespace

std::vector<Json> SimhostResult::of_type(const std::string& type) const
{
    std::vector<Json> out;
    // A line without a "type" yields the null Json, whose string is empty, so it matches no named
    // type.
    for (const Json& j : observations)
        if (j["type"].string == type)
            out.push_back(j);
    return out;
}

// The pointer leads into observations, so it holds only while this result lives and that vector is
// unchanged.
const Json* SimhostResult::first(const std::string& type) const
{
    for (const Json& j : observations)
        if (j["type"].string == type)
            return &j;
    return nullptr;
}

std::vector<std::string> SimhostResult::log_lines() const
{
    std::vector<std::string> out;
    for (const Json& j : observations)
        if (j["type"].string == "log")
            out.push_back(j["text"].string);
    return out;
}

std::string SimhostResult::describe() const
{
    std::string out = "simhost in " + folder + ": exit code " + std::to_string(exit_code) +
                      (timed_out ? " (timed out)" : "") + ", " + std::to_string(observations.size()) +
                      " observations";
    for (const Json& j : observations) {
        const std::string& type = j["type"].string;
        if (type == "failure")
            out += "\n  failure: " + j["message"].string;
        else if (type == "crash")
            out += "\n  crash: code " + j["code"].string + " at " + j["address"].string;
        else if (type == "log")
            out += "\n  log: " + j["text"].string;
        else if (type == "message_box")
            out += "\n  message box: " + j["caption"].string + ": " + j["text"].string;
    }
    // Harness errors appear here too, since run_simhost stores them among the bad lines. Each line
    // is cut to 200 characters.
    for (const std::string& line : bad_lines)
        out += "\n  unparsable line: " + line.substr(0, 200);
    return out;
}

bool on_vulkan_d3d9()
{
    const char* variant = std::getenv("WRAPARC_D3D9");
    // A variable set to the empty string counts as not set.
    return variant != nullptr && *variant != '\0';
}

SimhostResult run_simhost(const SimhostRun& run)
{
    SimhostResult result;
    std::string dir = make_temp_dir("simhost-" + run.name);
    result.folder = dir;
    std::string plugins = dir + "\\Plugins";
    CreateDirectoryA(plugins.c_str(), nullptr);
    std::string error;
    // copied carries success through the setup: after the first failure the later copies and
    // writes are skipped, so error keeps the message that explains it.
    bool copied = copy_artefact("simhost.exe", dir + "\\simhost.exe", error);
    if (copied && run.with_hedgehog)
        copied = copy_artefact("HedgeHog3D.dll", dir + "\\HedgeHog3D.dll", error);
    if (copied)  // loaded only when the run asks for an overlay or a throwaway device
        copied = copy_artefact("FrameCounter.dll", dir + "\\FrameCounter.dll", error);
    // The Vulkan-based d3d9 beside the game's executable, when the suite runs
    // the test on it (scripts/d3d9-vulkan.sh).
    const char* beside = std::getenv("WRAPARC_D3D9_BESIDE");
    // Both branches write the same d3d9.dll, so proxy_d3d9 takes precedence over the environment
    // variable.
    if (copied && run.proxy_d3d9)
        copied = copy_artefact("proxy_d3d9\\d3d9.dll", dir + "\\d3d9.dll", error);
    else if (copied && beside != nullptr && !CopyFileA(beside, (dir + "\\d3d9.dll").c_str(), FALSE)) {
        copied = false;
        error = std::string("cannot copy ") + beside;
    }
    if (copied && run.with_plugin) {
        if (run.plugin_dll.empty()) {
            copied = copy_artefact("Wraparc.dll", plugins + "\\Wraparc.dll", error);
        } else if (!CopyFileA(run.plugin_dll.c_str(), (plugins + "\\Wraparc.dll").c_str(), FALSE)) {
            copied = false;
            error = "cannot copy " + run.plugin_dll;
        }
    }
    if (copied && run.with_rbr_rx)
        copied = copy_artefact("rbr_rx.dll", plugins + "\\rbr_rx.dll", error);
    // CreateDirectoryA makes only the last part of a path, so a nested folder needs its parent
    // listed before it. Plugins already exists by now.
    for (const std::string& folder : run.folders)
        CreateDirectoryA((dir + "\\" + folder).c_str(), nullptr);
    // empty_config tells an empty file apart from no file, which an empty config string alone
    // cannot express.
    if (copied && (!run.config.empty() || run.empty_config) &&
        !write_text(plugins + "\\Wraparc.toml", run.config)) {
        copied = false;
        error = "cannot write Wraparc.toml";
    }
    if (copied && !run.previous_log.empty() && !write_text(plugins + "\\Wraparc.log", run.previous_log)) {
        copied = false;
        error = "cannot write Wraparc.log";
    }
    if (!copied) {
        result.bad_lines.push_back("harness: " + error);
        return result;
    }

    std::string command = quoted(dir + "\\simhost.exe");
    if (!run.with_plugin)
        command += " plugin=0";
    if (!run.with_hedgehog)
        command += " hedgehog=0";
    if (run.with_rbr_rx)
        command += " rbr_rx=1";
    // Each statement is quoted by itself so that one containing spaces still arrives as a single
    // argument.
    for (const std::string& s : run.statements) {
        command += ' ';  // not " " + quoted(s): GCC 12 warns falsely (-Wrestrict) on that
        command += quoted(s);
    }

    ProcessRun ran = run_process(command, dir, run.timeout_ms);
    if (!ran.error.empty()) {
        result.bad_lines.push_back("harness: " + ran.error);
        return result;
    }
    // A timed-out run is not cut short here: whatever it wrote before being ended is still read
    // below.
    result.timed_out = ran.timed_out;
    result.exit_code = ran.exit_code;

    std::string text;
    // The result is not checked; a file that cannot be opened leaves text empty and gives no
    // observations.
    read_text(dir + "\\simhost.jsonl", text);
    size_t start = 0;
    while (start < text.size()) {
        // Works with or without a final newline. For "a\nb" the first line ends at 1 and start
        // becomes 2; the second finds no newline, ends at 3, and start becomes 4, which stops the
        // loop.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string one = text.substr(start, end - start);
        start = end + 1;
        if (one.empty())
            continue;
        Json j;
        std::string why;
        if (parse_json(one, j, why))
            result.observations.push_back(std::move(j));
        else
            result.bad_lines.push_back(one + "  <- " + why);
    }
    // Files that cannot be opened leave their fields empty. config_exists_after is therefore asked
    // separately, to tell an empty config from a missing one.
    read_bmp(dir + "\\simhost.bmp", result.image);
    read_text(plugins + "\\Wraparc.toml", result.config_after);
    read_text(plugins + "\\Wraparc.log", result.log_file);
    read_text(plugins + "\\Wraparc.log.1", result.log_file_kept);
    result.config_exists_after = GetFileAttributesA((plugins + "\\Wraparc.toml").c_str()) != INVALID_FILE_ATTRIBUTES;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((plugins + "\\*").c_str(), &found);
    // FindFirstFileA already delivers the first entry, so the body runs before FindNextFileA is
    // called; an invalid handle skips the loop entirely.
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            result.plugin_files_after.push_back(name);
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    // The search order depends on the file system; sorting gives tests a stable list.
    std::sort(result.plugin_files_after.begin(), result.plugin_files_after.end());
    return result;
}

bool keyboard_taken(const SimhostResult& r)
{
    for (const Json& f : r.of_type("frame")) {
        std::size_t pressed = f["keys_pressed"].array.size();
        // Only frames with pressed keys count. With 2 pressed and 1 held the keyboard was lost,
        // and likewise when the game was not in the foreground, whatever the held count.
        if (pressed > 0 && (!f["foreground_is_game"].boolean || f["keys_held"].array.size() != pressed))
            return true;
    }
    return false;
}

SimhostResult run_simhost_pressing_keys(const SimhostRun& run)
{
    SimhostResult r = run_simhost(run);
    // The first run plus at most two repeats makes three. A run that is not ok() is returned at
    // once, so a real failure is not hidden by a repeat; the third result is returned even if the
    // keyboard was taken again.
    for (int attempt = 1; attempt < 3 && r.ok() && keyboard_taken(r); ++attempt) {
        std::printf("%s: another window had the keyboard while keys were held; run again\n", run.name.c_str());
        r = run_simhost(run);
    }
    return r;
}
