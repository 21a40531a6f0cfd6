// Reading the composed picture of a multi-screen run: where each screen's
// image lies in the wide output, where the test stage's posts must show in
// it, and the checks every resilience run ends with.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/simhost_harness.h"

// One screen as the output shows it: its columns and the yaw its camera adds
// to the host's (-1 one screen width to the left, 0 the centre, +1 right).
struct ShownScreen {
    int left;
    int width;
    int turn;
};

// Three screens of w x h, left, centre, right, side by side from column 0.
std::vector<ShownScreen> three_side_by_side(int w);

// The picture's faults, one text each: posts away from their columns, a
// screen without posts, the HUD off the centre screen, the hidden BTB object
// visible. Empty when the picture is right.
std::vector<std::string> picture_faults(const SimhostImage& image, const std::vector<ShownScreen>& screens,
                                        int w, int h, double fov_degrees, bool btb_object_hidden);

// The same, as one text for an assertion message.
std::string describe_faults(const std::vector<std::string>& faults);

// picture_faults of a run as an assertion: the faults and the run's folder when it fails.
::testing::AssertionResult picture_right(const SimhostResult& r, const std::vector<ShownScreen>& screens, int w,
                                         int h, double fov_degrees, bool btb_object_hidden);
