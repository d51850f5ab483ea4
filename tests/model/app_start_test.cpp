/*
 * Tests what App::start makes of its surroundings: a private data folder with a configuration
 * file, a release list served over loopback HTTP and a simulated instrument. Each test writes the
 * file and fills in TestServices before starting the app, because the start itself reads them. Two
 * tests then run a single frame to separate the state right after the start from the state the
 * first update produces. The update test compares the configuration file's text before and after
 * the start.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device_fixture.h"
#include "loopback_http.h"
#include "model/app.h"
#include "model/config.h"
#include "model/frame_update.h"
#include "temp_folder.h"

namespace tarmel {
namespace {

namespace fs = std::filesystem;
using testing::HttpReply;
using testing::LoopbackHttpServer;
using testing::MeasuringInstrument;
using testing::TestServices;

const std::string kEmptyList = R"({"applications":[]})";
// The update case relies on 1.1.0 being newer than the version the program reports for itself.
const std::string kListWithUpdate =
    R"({"applications":[{"display_name":"Tarmel","project_name":"tarmel","latest_version":"1.1.0",)"
    R"("release_date":"2025-02-01","manual_download":"https://x.example.com/dl"}]})";

// A private application-data folder holding the configuration file.
class AppData {
  public:
    // An output file stream does not create directories, so the folder has to exist before write()
    // is called.
    AppData() { fs::create_directories(root_ / "VESK" / "tarmel"); }
    const fs::path& path() const { return root_.path(); }
    void write(const Config& c) const {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before App::start reads it.
        std::ofstream(root_ / "VESK" / "tarmel" / "app.json") << *serialize_config(c);
    }
    std::string read() const { return testing::read_text(root_ / "VESK" / "tarmel" / "app.json"); }

  private:
    testing::TempFolder root_{"tarmel-start"};
};

TEST(AppStart, WithoutDeviceStartsConnectedUntilTheFirstFrame) {
    AppData data;
    TestServices ts;
    // A last check equal to the clock's present time means no update check is due, which is why
    // this test needs no server.
    data.write({rfc3339_now(*ts.clock), false});
    ts.app_data_dir = data.path();

    App app = App::start(ts.services());
    EXPECT_FALSE(app.rask.has_value());
    EXPECT_TRUE(app.device_id.empty());
    EXPECT_FALSE(app.has_calibration);
    EXPECT_TRUE(app.connected);
    EXPECT_TRUE(app.show_connection_warning);
    EXPECT_EQ(app.update_status, static_cast<std::int32_t>(UpdateCheckStatus::NotDue));
    ASSERT_TRUE(app.config.has_value());
    EXPECT_FALSE(app.updates_ignored_at_start);

    // The app starts out as connected although no instrument was found; the first frame corrects
    // that.
    frame_update_model(app, {}, {});
    EXPECT_FALSE(app.connected);
}

// A completed check is not enough for a stamp: the second case also ends as Checked, yet its file
// must stay byte for byte the same.
TEST(AppStart, StampsTheConfigurationOnlyWhenTheListOffersNothingNew) {
    struct Case {
        const char* what;
        Config stored;
        std::string list;
        UpdateCheckStatus status;
        bool stamped;
        bool ignored_at_start;
    };
    const Config overdue{std::string(DEFAULT_LAST_CHECK), false};
    // Named rather than built inside the table: g++ 12 at -O3 reports a Config made within the
    // array's braces as maybe uninitialized where the array ends (a known false positive).
    const Config ignoring{std::string(DEFAULT_LAST_CHECK), true};
    const Case cases[] = {
        {"nothing new", overdue, kEmptyList, UpdateCheckStatus::Checked, true, false},
        {"a newer release waits for the notice", overdue, kListWithUpdate,
         UpdateCheckStatus::Checked, false, false},
        {"updates ignored", ignoring, kEmptyList, UpdateCheckStatus::Ignored, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppData data;
        data.write(c.stored);
        const std::string before = data.read();
        LoopbackHttpServer server({HttpReply::json(c.list)});
        TestServices ts;
        ts.app_data_dir = data.path();
        ts.release_list_url = server.url();

        App app = App::start(ts.services());
        EXPECT_EQ(app.update_status, static_cast<std::int32_t>(c.status));
        EXPECT_EQ(app.available_update.has_value(), c.list == kListWithUpdate);
        EXPECT_EQ(app.updates_ignored_at_start, c.ignored_at_start);
        if (c.stamped) {
            // The expected stamp is taken after the start, so it matches only while the test clock
            // stands still in between.
            Config expected{rfc3339_now(*ts.clock), false};
            EXPECT_EQ(data.read(), *serialize_config(expected));
            EXPECT_EQ(app.config, expected);
        } else {
            EXPECT_EQ(data.read(), before);
        }
    }
}

TEST(AppStart, ConnectsAndIdentifiesAClass110Instrument) {
    // Declared before the services and the app, so the simulator they point to is destroyed after
    // them.
    MeasuringInstrument inst;
    inst.sim.set_param("PARA:SENS", "110");
    inst.sim.set_param("PARA:ROWCOUNT", "256");
    // Rows 0 to 255 inclusive are the 256 rows of the count above.
    inst.sim.set_param("PARA:ROWRAN", "0 255");
    // Setting these two fit values does not make the instrument calibrated: has_calibration is
    // expected to stay false.
    inst.sim.set_param("PARA:FIT0", "100");
    inst.sim.set_param("PARA:FIT1", "0.5");
    AppData data;
    TestServices ts;
    data.write({rfc3339_now(*ts.clock), false});
    ts.show(&inst.sim);
    ts.app_data_dir = data.path();

    App app = App::start(ts.services());
    ASSERT_TRUE(app.rask.has_value());
    EXPECT_EQ(app.device_id, "SIMULATOR");
    EXPECT_FALSE(app.has_calibration);
    EXPECT_FALSE(app.sensor_class_100);
    EXPECT_EQ(app.capture_mode, CaptureMode::Periodic);
    EXPECT_TRUE(app.connected);
    EXPECT_TRUE(app.show_connection_warning);

    // An uncalibrated instrument is shown against pixels from the first frame on.
    frame_update_model(app, {}, {});
    EXPECT_TRUE(app.connected);
    EXPECT_FALSE(app.show_connection_warning);
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Pixel);
}

}  // namespace
}  // namespace tarmel
