#include "ui/device_rows.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A span whose start and end lie on different device rows is drawn from the first of them, on as many rows to within
// one, at every scale, wherever its parent and the span stand; one on a single row is not. At scale 2, where one row
// cannot be drawn alike by both renderers, a span of under two rows on the timeline (a bar of under a minute) was
// dropped that scales 1 and 1.5 drew.
TEST(DeviceRows, ASpanOverADeviceRowIsDrawnAtEveryScale) {
    for (const double ratio : { 1.0, 1.5, 2.0 }) {
        for (const double origin : { 0.0, 0.3, 24.75 }) {
            for (int k = 0; k < 64; ++k) {
                const double from = 14 + k / 16.0 + k / 997.0;
                for (const double length : { 0.1, 0.3, 0.48, 0.5, 0.7, 1.0, 1.3, 2.6, 18.4 }) {
                    SCOPED_TRACE(testing::Message() << "scale " << ratio << ", origin " << origin << ", from " << from
                                                    << ", " << length << " px");
                    const double first = ui::nearest_row((origin + from) * ratio);
                    const double rows = ui::nearest_row((origin + from + length) * ratio) - first;
                    const ui::DeviceRows drawn = ui::span(origin, from, from + length, ratio);
                    if (rows == 0) {
                        EXPECT_EQ(drawn.covered, 0);
                        continue;
                    }
                    EXPECT_GT(drawn.height, 0);
                    EXPECT_GE(drawn.covered, 1);
                    EXPECT_LE(std::abs(drawn.covered - rows), 1);
                    EXPECT_LE(std::abs((origin + drawn.y) * ratio - first), 0.25);
                }
            }
        }
    }
}

} // namespace
