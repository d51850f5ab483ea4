#include "shell.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarmel {
namespace {

TEST(WindowIcon, TheEmbeddedIconIsThe128By128ImageTheWindowIsGiven) {
    const auto icon = window_icon();
    ASSERT_TRUE(icon.has_value()) << icon.error();
    EXPECT_EQ(icon->width, 128);
    EXPECT_EQ(icon->height, 128);
    ASSERT_EQ(icon->pixels.size(), 128u * 128u * 4u);
    // Not an empty picture: some pixels are opaque and some are not.
    bool opaque = false, transparent = false;
    for (std::size_t i = 3; i < icon->pixels.size(); i += 4) {
        opaque = opaque || icon->pixels[i] == 255;
        transparent = transparent || icon->pixels[i] == 0;
    }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(transparent);
}

}  // namespace
}  // namespace tarmel
