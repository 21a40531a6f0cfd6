// The shortest number text found with printf (the planner's module has no
// floating-point to_chars) against to_chars itself.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/toml_edit.h"

namespace {

// Gives the reference text: to_chars without a format or precision writes the shortest text that
// reads back as the same double. It adds no terminator, so the string is cut at result.ptr.
std::string by_to_chars(double value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

TEST(NumberText, PrintfGivesToCharsText)
{
    const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 597.7, 336.2, 1919.9, 650.0, 100000.0, 123456.0,
                            1e21, 1e22, 1e300, 1.5e-7, 0.0001, 0.001, 5e-324, 1.7976931348623157e308,
                            0.10000000149011612, 2.0 / 3.0, 59.99999999999999, 1e16, 123456789012345680.0,
                            0.3, 4.35, 1e-5, 12345.678};
    for (double value : cases)
        EXPECT_EQ(printf_shortest_number_text(value), by_to_chars(value)) << value;
}

TEST(NumberText, PrintfGivesToCharsTextForAnyDouble)
{
    // Doubles from every binade, and round decimals as players type them.
    std::mt19937_64 random(28);
    int differ = 0;
    for (int i = 0; i < 20000; ++i) {
        // The seed is fixed, so a failing value comes up again on the next run.
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaNs have no number text to compare.
        if (!std::isfinite(value))
            continue;
        // Thousandths from -1000.000 to 999.999: a remainder of 1597700 gives 597.7.
        double typed = double(int64_t(random() % 2000000) - 1000000) / 1000.0;
        for (double v : {value, typed}) {
            // The count rises only on a mismatch; the first four are printed, the rest only
            // counted.
            if (printf_shortest_number_text(v) != by_to_chars(v) && ++differ < 5)
                ADD_FAILURE() << by_to_chars(v) << " written as " << printf_shortest_number_text(v);
        }
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
