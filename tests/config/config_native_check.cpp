// Natively built (g++ on Linux): the cases that Wine cannot stage, and the
// in-memory reading that the fuzzer and the checker use.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"

namespace {

// What is compared of a box. The braces in main rely on this order, text before caption.
struct Message {
    std::string text, caption;
    bool operator==(const Message&) const = default;
};
// Failures are counted instead of ending the run, so one run reports them all; the exit code
// depends on this count.
int failures = 0;

// The boxes the plugin would show for what loading said.
std::vector<Message> messages_of(const LoadedConfig& loaded)
{
    std::vector<Message> messages;
    for (const Diagnostic& d : loaded.diagnostics) {
        // A diagnostic without a user message adds nothing, so the list holds boxes only, in the
        // order of the diagnostics.
        if (std::optional<UserMessage> m = user_message(d))
            messages.push_back({m->text, m->caption});
    }
    return messages;
}

void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::printf("FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// expected contents.
std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The record expected when the screen 5, 6, 640, 480 is passed in and the file cannot be used.
Config fallback()
{
    Config config;
    config.screens.push_back({.x = 5, .y = 6, .w = 640, .h = 480});
    return config;
}

}  // namespace

int main()
{
    // mkdtemp replaces the six X in place, so this has to be a writable array.
    char pattern[] = "/tmp/wraparc-config-XXXXXX";
    std::filesystem::path dir = mkdtemp(pattern);

    // An existence test that fails with something other than "not found"
    // takes the parse-failure path.
    std::filesystem::create_directory_symlink("loop", dir / "loop");
    // The link points to its own name, so resolving it never ends; 300 characters exceed the usual
    // limit of 255 for one name.
    for (const std::filesystem::path& path : {dir / "loop" / "Wraparc.toml", dir / std::string(300, 'n')}) {
        std::error_code error;
        // This overload reports through error where the other would throw. A missing file also
        // gives false but leaves error clear, hence both parts of the check.
        bool exists = std::filesystem::exists(path, error);
        check(!exists && error, "the file system reports an error for " + path.string());
        LoadedConfig loaded = load_config(path, 5, 6, 640, 480);
        check(loaded.config == fallback(), "default record for " + path.string());
        check(!loaded.save_refusal.empty(), "no save over " + path.string());
        // The expected text takes in the system's own error message, so its wording may differ
        // between systems.
        check(messages_of(loaded) == std::vector<Message>{{"Failed to parse Wraparc.toml: " + error.message() +
                                                    ". Please check the syntax.",
                                                "Parse error"}},
              "parse-failure message for " + path.string());
    }

    // A missing file is created, natively with line feeds only.
    std::filesystem::path created = dir / "Wraparc.toml";
    Config loaded = load_config(created, 0, 0, 1920, 1080).config;
    std::string bytes = read_bytes(created);
    check(bytes == config_text(loaded), "created file is config_text");
    // The searched text is 12 characters long, so a last match at size - 12 means the file ends
    // with it.
    check(bytes.rfind("\nx = 0\ny = 0") == bytes.size() - 12, "no line end after the last line");
    // Other numbers than at creation are passed on purpose: equal records show that the values
    // came from the file.
    LoadedConfig again = load_config(created, 1, 1, 1, 1);
    check(again.config == loaded && again.diagnostics.empty(), "created file reads back silently");
    check(!std::filesystem::exists(dir / "Wraparc.toml.tmp"), "no temporary file left");

    // read_config_text gives what load_config gives for the same bytes.
    for (const char* text : {"# only\n", "x = = 1", "[[screen]]\nx = 1919.9\nprimary = 1\n[[screen]]\nw = 2\n",
                             "[[screen]]\n[[screen]]\n[[screen]]\n[[screen]]\n", "side_monitors_half_hz = 0\n",
                             "[[\x05screen]]\n"}) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before load_config opens it.
        std::ofstream(created, std::ios::binary) << text;
        LoadedConfig from_file = load_config(created, 5, 6, 640, 480);
        LoadedConfig from_text = read_config_text(text, 5, 6, 640, 480);
        check(from_text.config == from_file.config, std::string("same record for ") + text);
        check(messages_of(from_text) == messages_of(from_file), std::string("same messages for ") + text);
    }

    std::filesystem::remove_all(dir);
    std::printf("config native check: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
