/*
 * Logs through the TLOG macros while a CapturedLog is alive, then checks level, target and
 * formatted text of what it captured.
 */
#include <gtest/gtest.h>

#include "captured_log.h"
#include "platform/log.h"

namespace {

TEST(Log, RecordsCarryTheirTargetAndLevel) {
    tarmel::testing::CapturedLog log;
    TLOG_INFO("Tarmel::save_file", "Saved {} rows.", 3);
    TLOG_TRACE("Tarmel", "Attempting to unwrap Option '{}'.", "icon");
    auto records = log.records();
    // Two records means the trace line was not filtered out by level.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(log.contains(spdlog::level::info, "Tarmel::save_file", "Saved 3 rows."));
    EXPECT_TRUE(
        log.contains(spdlog::level::trace, "Tarmel", "Attempting to unwrap Option 'icon'."));
}

TEST(Log, LoggersCreatedBeforeSinksReceiveLaterSinks) {
    // Must come before the capture: in the opposite order, a logger that predates the sink would
    // go untested.
    auto early = tarmel::log::logger("Tarmel::early");
    tarmel::testing::CapturedLog log;
    TLOG_WARN("Tarmel::early", "late sink sees this");
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::early", "late sink sees this"));
}

}  // namespace
