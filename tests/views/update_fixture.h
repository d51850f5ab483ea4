#pragma once

// An App on fake services whose configuration lives in a temporary folder, for the views of the
// update check (update notice, About page): the fake desktop records what it was asked to open.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/app.h"
#include "model/config.h"
#include "model/updates.h"
#include "temp_folder.h"
#include "test_services.h"

namespace tarmel::testing {

inline UpdateData release_entry(
    std::optional<std::string> changelog = "https://downloads.example.com/tarmel/notes") {
    return UpdateData{
        .display_name = "Tarmel",
        .project_name = "tarmel",
        .latest_version = "1.0.3",
        .release_date = "2026-03-01",
        .manual_download = "https://downloads.example.com/tarmel",
        .direct_download = std::nullopt,
        .changelog = std::move(changelog),
    };
}

class UpdateViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app_.emplace(services_.app());
        show_connected(app());
    }
    App& app() { return *app_; }

    // What start-up leaves after a check that found `entry`.
    void offer(UpdateData entry, Config config = {std::string(DEFAULT_LAST_CHECK), false}) {
        app().config = std::move(config);
        app().update_status = static_cast<std::int32_t>(UpdateCheckStatus::Checked);
        app().available_update = std::move(entry);
    }

    std::filesystem::path config_file() const {
        return dir_ / VENDOR_FOLDER / APP_FOLDER / CONFIG_FILE_NAME;
    }
    // The configuration file as stored, or nullopt when there is none.
    std::optional<std::string> stored_config() const {
        std::ifstream in(config_file(), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string stored(const Config& config) const { return *serialize_config(config); }
    // The stamp the views write: the fake clock's local time now.
    std::string now_text() { return rfc3339_now(*services_.clock); }

    TempFolder folder_{"tarmel_update_views"};
    const std::filesystem::path dir_ = folder_.path();
    TestServices services_ = TestServices::in_folder(dir_);
    std::optional<App> app_;
};

}  // namespace tarmel::testing
