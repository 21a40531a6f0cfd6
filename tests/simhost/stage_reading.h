// Reading the test stage back from a captured picture.
#pragma once

#include <vector>

#include "stage_geometry.h"
#include "support/simhost_harness.h"

struct ColourRun {
    int first, last;  // columns, inclusive
    Rgb8 colour;
    double centre() const { return (first + last) / 2.0; }
};

// Runs of one exact colour along row y that `want` accepts.
template <typename Want>
std::vector<ColourRun> colour_runs(const SimhostImage& image, int y, Want want)
{
    std::vector<ColourRun> runs;
    for (int x = 0; x < image.width; ++x) {
        Rgb8 c = image.at(x, y);
        if (!want(c))
            continue;
        if (!runs.empty() && runs.back().last == x - 1 && runs.back().colour == c)
            runs.back().last = x;
        else
            runs.push_back({x, x, c});
    }
    return runs;
}

inline int post_of(Rgb8 c) { return post_index_of(Rgb{c.r, c.g, c.b}); }
inline bool is_post(Rgb8 c) { return post_of(c) >= 0; }
inline bool is(Rgb8 c, Rgb want) { return c.r == want.r && c.g == want.g && c.b == want.b; }
