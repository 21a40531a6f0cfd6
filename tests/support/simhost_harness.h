// Runs the simulated game (build/simhost.exe) once, end to end, and hands
// back what it observed and what the display showed.
//
//   SimhostRun run;
//   run.statements = {"frames=3", "@2:game_mode=5"};   // see simhost/scenario.h
//   run.config = "[[screen]]\nx = 0\n...";             // Plugins\Wraparc.toml, if any
//   SimhostResult r = run_simhost(run);
//   ASSERT_TRUE(r.ok()) << r.describe();
//   for (const Json& log : r.of_type("log")) ...        // one Json per observation line
//   Rgb8 p = r.image.at(x, y);
//
// Each run gets a fresh folder under the temp folder holding simhost.exe,
// HedgeHog3D.dll, Plugins\Wraparc.dll, and as asked Plugins\rbr_rx.dll and
// Plugins\Wraparc.toml; the folder is the game's current directory. Runs
// are serialised by simhost itself (one display), so tests may run in
// parallel. To read the test stage (posts by colour, their expected columns)
// from `image`, link simhost_model and include "simhost/stage_reading.h" and
// "camera.h" (host_column_for_azimuth).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/bmp_image.h"
#include "support/json.h"

struct SimhostRun {
    std::vector<std::string> statements;  // key=value and @N:key=value, as simhost takes them
    bool with_plugin = true;              // Plugins\Wraparc.dll copied (and loaded unless plugin=0)
    std::string plugin_dll;               // another DLL to install as Plugins\Wraparc.dll (full path)
    bool with_rbr_rx = false;             // Plugins\rbr_rx.dll copied and rbr_rx=1 added
    bool with_hedgehog = true;            // HedgeHog3D.dll copied; hedgehog=0 added otherwise
    std::string config;                   // written as Plugins\Wraparc.toml when not empty
    std::string previous_log;             // written as Plugins\Wraparc.log when not empty: an earlier run's
    bool empty_config = false;            // write Plugins\Wraparc.toml even when config is empty
    std::vector<std::string> folders;     // made in the run's folder first (e.g. "Plugins\\x")
    bool proxy_d3d9 = false;              // the proxy-d3d9 stand-in as d3d9.dll beside simhost.exe
                                          // (the test runs with WINEDLLOVERRIDES d3d9=n,b)
    int timeout_ms = 120000;              // includes waiting for the display behind other runs
    std::string name = "run";             // part of the temp folder's name
};

struct SimhostResult {
    std::string folder;                   // Windows path of the run's folder (kept for inspection)
    int exit_code = -1;                   // simhost's; -1 when it did not start, 259 on timeout
    bool timed_out = false;
    std::vector<Json> observations;       // every line of simhost.jsonl, in order
    std::vector<std::string> bad_lines;   // lines that did not parse
    SimhostImage image;                   // simhost.bmp, empty when not written
    std::string config_after;             // Plugins\Wraparc.toml after the run ("" if none)
    bool config_exists_after = false;     // whether Plugins\Wraparc.toml is there after the run
    std::string log_file;                 // Plugins\Wraparc.log after the run ("" if none)
    std::string log_file_kept;            // Plugins\Wraparc.log.1: the run before's
    std::vector<std::string> plugin_files_after;  // names in Plugins after the run, sorted

    bool ok() const { return exit_code == 0 && !timed_out && bad_lines.empty(); }
    std::vector<Json> of_type(const std::string& type) const;
    const Json* first(const std::string& type) const;   // null when there is none
    std::vector<std::string> log_lines() const;         // the "text" of every "log" line
    std::string describe() const;                       // exit code, failures, crashes, logs
};

SimhostResult run_simhost(const SimhostRun& run);

// Whether another program's window (a test running beside this one on the
// display) took the keyboard while the game held keys: either it had the
// foreground, and the plugin rightly ignored the keys, or Wine, giving the
// focus back, set the keys as the display has them (up). The run then says
// nothing about the plugin.
bool keyboard_taken(const SimhostResult& r);

// A run that presses keys, again (up to three times) when the keyboard was
// taken.
SimhostResult run_simhost_pressing_keys(const SimhostRun& run);

// Whether the suite runs this test on the Vulkan-based d3d9 (WRAPARC_D3D9,
// scripts/d3d9-vulkan.sh) rather than Wine's.
bool on_vulkan_d3d9();

// Reads a 32-bit top-down or 24/32-bit bottom-up BMP file.
bool read_bmp(const std::string& path, SimhostImage& image);
