/*
 * Checks that the local offset follows the process time zone, in winter and summer, and that the
 * fake clock's two time sources advance together.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "fake_clock.h"
#include "platform/clock.h"

namespace {

using namespace std::chrono;
using tarmel::platform::local_offset_at;

// The offset must follow the time zone's rules at the given moment, including daylight saving.
TEST(Clock, LocalOffsetFollowsTimeZoneRules) {
    const char* old = std::getenv("TZ");
    // Copied, because the pointer from getenv may be invalid once setenv changes TZ; an unset TZ
    // is later restored as unset, not as empty.
    std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    // setenv alone need not make the C library reread TZ; tzset does.
    tzset();
    sys_days winter = year{2026} / January / 15;
    sys_days summer = year{2026} / July / 15;
    EXPECT_EQ(local_offset_at(winter), hours{1});
    EXPECT_EQ(local_offset_at(summer), hours{2});
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(local_offset_at(summer), seconds{0});
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Clock, FakeClockSleepAdvancesBothClocks) {
    tarmel::testing::FakeClock clock;
    auto mono = clock.monotonic_now();
    auto wall = clock.local_now();
    clock.sleep_for(milliseconds{1500});
    EXPECT_EQ(clock.monotonic_now() - mono, milliseconds{1500});
    EXPECT_EQ(clock.local_now().utc - wall.utc, milliseconds{1500});
    EXPECT_EQ(
        clock.local_now().local().time_since_epoch() - clock.local_now().utc.time_since_epoch(),
        hours{1});
}

}  // namespace
