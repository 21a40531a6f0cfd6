#include "support/simhost_harness.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "build_paths.h"
#include "support/plugin_under_test.h"

namespace {

const Json null_json;

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}

    bool parse(Json& out, std::string& error)
    {
        if (!value(out, 0) || (skip(), pos_ != s_.size())) {
            error = error_.empty() ? "trailing characters at " + std::to_string(pos_) : error_;
            return false;
        }
        return true;
    }

private:
    bool fail(const std::string& why)
    {
        if (error_.empty())
            error_ = why + " at " + std::to_string(pos_);
        return false;
    }
    void skip()
    {
        while (pos_ < s_.size() && std::strchr(" \t\r\n", s_[pos_]) != nullptr)
            ++pos_;
    }
    bool literal(const char* word)
    {
        size_t n = std::strlen(word);
        if (s_.compare(pos_, n, word) != 0)
            return fail("bad literal");
        pos_ += n;
        return true;
    }
    bool string(std::string& out)
    {
        ++pos_;  // the opening quote
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size())
                return fail("unterminated escape");
            char e = s_[pos_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (pos_ + 4 > s_.size())
                    return fail("short \\u escape");
                unsigned code = std::strtoul(s_.substr(pos_, 4).c_str(), nullptr, 16);
                pos_ += 4;
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default: out += e;
            }
        }
        if (pos_ >= s_.size())
            return fail("unterminated string");
        ++pos_;
        return true;
    }
    bool value(Json& out, int depth)
    {
        if (depth > 64)
            return fail("too deep");
        skip();
        if (pos_ >= s_.size())
            return fail("unexpected end");
        char c = s_[pos_];
        if (c == '{') {
            out.kind = Json::Kind::object;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == '}')
                return ++pos_, true;
            for (;;) {
                skip();
                if (pos_ >= s_.size() || s_[pos_] != '"')
                    return fail("expected a key");
                std::string key;
                if (!string(key))
                    return false;
                skip();
                if (pos_ >= s_.size() || s_[pos_] != ':')
                    return fail("expected ':'");
                ++pos_;
                if (!value(out.object[key], depth + 1))
                    return false;
                skip();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == '}')
                    return ++pos_, true;
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            out.kind = Json::Kind::array;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == ']')
                return ++pos_, true;
            for (;;) {
                out.array.emplace_back();
                if (!value(out.array.back(), depth + 1))
                    return false;
                skip();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ']')
                    return ++pos_, true;
                return fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            out.kind = Json::Kind::string;
            return string(out.string);
        }
        if (c == 't' || c == 'f') {
            out.kind = Json::Kind::boolean;
            out.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.kind = Json::Kind::null;
            return literal("null");
        }
        const char* start = s_.c_str() + pos_;
        char* end = nullptr;
        out.number = std::strtod(start, &end);
        if (end == start)
            return fail("unexpected character");
        out.kind = Json::Kind::number;
        pos_ += static_cast<size_t>(end - start);
        return true;
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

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
    return std::fclose(f) == 0 && ok;
}

bool copy_artefact(const std::string& name, const std::string& target, std::string& error)
{
    std::string source = std::string(WRAPARC_BUILD_DIR) + "\\" + name;
    if (CopyFileA(source.c_str(), target.c_str(), FALSE))
        return true;
    error = "cannot copy " + source + " to " + target;
    return false;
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

}  // namespace

const Json& Json::operator[](const std::string& key) const
{
    if (kind != Kind::object)
        return null_json;
    auto it = object.find(key);
    return it == object.end() ? null_json : it->second;
}

const Json& Json::operator[](size_t index) const
{
    return kind == Kind::array && index < array.size() ? array[index] : null_json;
}

uint32_t Json::as_hex() const
{
    return kind == Kind::string ? static_cast<uint32_t>(std::strtoul(string.c_str(), nullptr, 16))
                                : static_cast<uint32_t>(number);
}

std::vector<float> Json::as_floats() const
{
    std::vector<float> out;
    for (const Json& v : array)
        out.push_back(static_cast<float>(v.number));
    return out;
}

bool parse_json(const std::string& text, Json& out, std::string& error)
{
    out = Json{};
    return JsonParser(text).parse(out, error);
}

Rgb8 SimhostImage::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};
    const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
}

bool read_bmp(const std::string& path, SimhostImage& image)
{
    std::string data;
    if (!read_text(path, data) || data.size() < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, data.data() + at, 2);
        return v;
    };
    uint32_t offset = u32(10);
    auto width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
    int bits = u16(28);
    if ((bits != 24 && bits != 32) || width <= 0 || height == 0)
        return false;
    bool top_down = height < 0;
    int h = top_down ? -height : height;
    size_t stride = ((size_t(width) * bits / 8) + 3) & ~size_t(3);
    if (data.size() < offset + stride * h)
        return false;
    image.width = width;
    image.height = h;
    image.rgb.assign(size_t(width) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(data.data()) + offset + stride * (top_down ? y : h - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = row + size_t(x) * bits / 8;
            uint8_t* out = image.rgb.data() + (size_t(y) * width + x) * 3;
            out[0] = px[2];
            out[1] = px[1];
            out[2] = px[0];
        }
    }
    return true;
}

std::vector<Json> SimhostResult::of_type(const std::string& type) const
{
    std::vector<Json> out;
    for (const Json& j : observations)
        if (j["type"].string == type)
            out.push_back(j);
    return out;
}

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
    for (const std::string& line : bad_lines)
        out += "\n  unparsable line: " + line.substr(0, 200);
    return out;
}

bool on_vulkan_d3d9()
{
    const char* variant = std::getenv("WRAPARC_D3D9");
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
    bool copied = copy_artefact("simhost.exe", dir + "\\simhost.exe", error);
    if (copied && run.with_hedgehog)
        copied = copy_artefact("HedgeHog3D.dll", dir + "\\HedgeHog3D.dll", error);
    if (copied)  // loaded only when the run asks for an overlay or a throwaway device
        copied = copy_artefact("FrameCounter.dll", dir + "\\FrameCounter.dll", error);
    // The Vulkan-based d3d9 beside the game's executable, when the suite runs
    // the test on it (scripts/d3d9-vulkan.sh).
    const char* beside = std::getenv("WRAPARC_D3D9_BESIDE");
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
    for (const std::string& folder : run.folders)
        CreateDirectoryA((dir + "\\" + folder).c_str(), nullptr);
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
    for (const std::string& s : run.statements) {
        command += ' ';  // not " " + quoted(s): GCC 12 warns falsely (-Wrestrict) on that
        command += quoted(s);
    }

    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
        result.bad_lines.push_back("harness: CreateProcess failed with " + std::to_string(GetLastError()));
        return result;
    }
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(run.timeout_ms)) == WAIT_TIMEOUT) {
        result.timed_out = true;
        TerminateProcess(pi.hProcess, 259);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.exit_code = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    std::string text;
    read_text(dir + "\\simhost.jsonl", text);
    size_t start = 0;
    while (start < text.size()) {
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
    read_bmp(dir + "\\simhost.bmp", result.image);
    read_text(plugins + "\\Wraparc.toml", result.config_after);
    read_text(plugins + "\\Wraparc.log", result.log_file);
    read_text(plugins + "\\Wraparc.log.1", result.log_file_kept);
    result.config_exists_after = GetFileAttributesA((plugins + "\\Wraparc.toml").c_str()) != INVALID_FILE_ATTRIBUTES;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((plugins + "\\*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            result.plugin_files_after.push_back(name);
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    std::sort(result.plugin_files_after.begin(), result.plugin_files_after.end());
    return result;
}

bool keyboard_taken(const SimhostResult& r)
{
    for (const Json& f : r.of_type("frame")) {
        std::size_t pressed = f["keys_pressed"].array.size();
        if (pressed > 0 && (!f["foreground_is_game"].boolean || f["keys_held"].array.size() != pressed))
            return true;
    }
    return false;
}

SimhostResult run_simhost_pressing_keys(const SimhostRun& run)
{
    SimhostResult r = run_simhost(run);
    for (int attempt = 1; attempt < 3 && r.ok() && keyboard_taken(r); ++attempt) {
        std::printf("%s: another window had the keyboard while keys were held; run again\n", run.name.c_str());
        r = run_simhost(run);
    }
    return r;
}
