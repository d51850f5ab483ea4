#pragma once

// An App on a fake clock whose configuration lives in a temporary folder, with a desktop that
// records what it was asked to open, for the views of the update check (update notice, About
// page).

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

#include "fake_clock.h"
#include "model/app.h"
#include "model/config.h"
#include "model/updates.h"
#include "platform/desktop.h"
#include "temp_folder.h"

namespace tarmel::testing {

class RecordingDesktop final : public platform::DesktopServices {
  public:
    std::vector<std::string> urls;
    std::vector<std::string> mails;
    // When set, starting the mail application fails with this text.
    std::optional<std::string> mail_failure;

    std::optional<std::filesystem::path> pick_file() override { return std::nullopt; }
    std::optional<std::filesystem::path> pick_folder() override { return std::nullopt; }
    void open_url(std::string_view url) override { urls.emplace_back(url); }
    std::expected<void, std::string> open_mail(std::string_view mailto) override {
        mails.emplace_back(mailto);
        if (mail_failure) {
            return std::unexpected(*mail_failure);
        }
        return {};
    }
};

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
        clock_ = std::make_shared<FakeClock>();
        desktop_ = std::make_shared<RecordingDesktop>();
        Services services;
        services.clock = clock_;
        services.desktop = desktop_;
        services.app_data_dir = dir_;
        services.documents_dir = dir_;
        app_.emplace(App::create(std::move(services)));
        app().connected = true;
        app().has_calibration = true;
        app().show_connection_warning = false;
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
    std::string now_text() { return rfc3339_now(*clock_); }

    TempFolder folder_{"tarmel_update_views"};
    const std::filesystem::path dir_ = folder_.path();
    std::shared_ptr<FakeClock> clock_;
    std::shared_ptr<RecordingDesktop> desktop_;
    std::optional<App> app_;
};

}  // namespace tarmel::testing
