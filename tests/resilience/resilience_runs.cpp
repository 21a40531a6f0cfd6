/*
 * Writes the three-screen configuration for a run, then boils the finished run's observations, log
 * lines and picture down to small values a test can compare whole. The log readers sort lines by
 * their text: one mark splits what the player was told from complaints, so a marked line reaches
 * notices() and never trouble().
 */
#include "resilience/resilience_runs.h"

#include <algorithm>
#include <cstring>
#include <regex>

std::string three_screens_at(int w, bool half_rate)
{
    // For w = 640 the blocks get x = 640, 0 and 1280: the primary comes first in the file though
    // it stands in the middle.
    return std::string("side_monitors_half_hz = ") + (half_rate ? "true" : "false") +
           "\n"
           "[[screen]]\nprimary = true\nx = " +
           std::to_string(w) + "\n[[screen]]\nx = 0\n[[screen]]\nx = " + std::to_string(2 * w) + "\n";
}

std::vector<std::string> target_sizes(const SimhostResult& r, int frame)
{
    std::vector<std::string> sizes;
    // Anchored at the line's closing newline, so a create_render_target line that ends otherwise
    // adds no size.
    static const std::regex size(" w: (\\d+) h: (\\d+)\\n$");
    for (const Json& j : of_type_from(r, "log", frame)) {
        std::smatch m;
        if (j["text"].string.rfind("[Wraparc] create_render_target:", 0) == 0 &&
            std::regex_search(j["text"].string, m, size))
            sizes.push_back(m[1].str().append("x").append(m[2].str()));
    }
    return sizes;
}

std::vector<Json> of_type_from(const SimhostResult& r, const std::string& type, int frame)
{
    std::vector<Json> out;
    for (const Json& j : r.of_type(type))
        if (j["frame"].as_int() >= frame)
            out.push_back(j);
    return out;
}

namespace {

constexpr const char* notice_mark = " (shown over the picture): ";

}  // namespace

std::vector<std::string> notices(const SimhostResult& r)
{
    std::vector<std::string> out;
    for (const std::string& line : r.log_lines()) {
        std::size_t at = line.find(notice_mark);
        if (at != std::string::npos)
            out.push_back(line.substr(at + std::strlen(notice_mark)));
    }
    return out;
}

bool notice_shown(const SimhostImage& image, int left, int right)
{
    int red = 0;
    // Bottom quarter only: rows 270 to 359 of a 360-row picture.
    for (int y = image.height * 3 / 4; y < image.height; ++y) {
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x) {
            Rgb8 c = image.at(x, y);
            red += c.r > 200 && c.g < 100 && c.b < 100;
        }
    }
    return red > 20;
}

std::vector<std::string> trouble(const SimhostResult& r)
{
    std::vector<std::string> out;
    for (const char* type : {"crash", "failure", "render_scene_wrong_this"})
        for (const Json& j : r.of_type(type))
            out.push_back(std::string(type).append(" in frame ").append(std::to_string(j["frame"].as_int())));
    // Log lines follow the observations, in log order; tests compare the whole list, so order
    // matters.
    for (const std::string& line : r.log_lines()) {
        if (line.find(notice_mark) != std::string::npos)
            continue;  // told to the player: notices()
        if (line.find("Failed") != std::string::npos || line.find("Could not") != std::string::npos ||
            line.find("failed") != std::string::npos)
            out.push_back(line);
    }
    return out;
}
