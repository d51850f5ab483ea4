#pragma once

// A temporary Documents folder, a fake clock and a fake open-file dialog around a fresh App.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "model/app.h"
#include "platform/desktop.h"
#include "temp_folder.h"

namespace tarmel::testing {

class FakeDesktop final : public platform::DesktopServices {
  public:
    std::optional<std::filesystem::path> file_to_pick;
    std::optional<std::filesystem::path> folder_to_pick;
    int folders_asked = 0;
    std::optional<std::filesystem::path> pick_file() override { return file_to_pick; }
    std::optional<std::filesystem::path> pick_folder() override {
        ++folders_asked;
        return folder_to_pick;
    }
    void open_url(std::string_view) override {}
    std::expected<void, std::string> open_mail(std::string_view) override { return {}; }
};

// A folder this process cannot create files in, even when it runs as root: a read-only
// folder under `parent`, or sysfs where the process may write anyway.
inline std::filesystem::path read_only_folder(const std::filesystem::path& parent) {
    const auto folder = parent / "read-only";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const auto probe = folder / "probe";
    if (!std::ofstream(probe)) {
        return folder;
    }
    std::filesystem::remove(probe);
    return "/sys";  // sysfs refuses new files to everyone
}

class FilesFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_ = std::make_shared<FakeClock>();
        desktop_ = std::make_shared<FakeDesktop>();
        Services services;
        services.clock = clock_;
        services.desktop = desktop_;
        services.documents_dir = dir_;
        app_.emplace(App::create(services));
    }
    App& app() { return *app_; }

    static std::string read_text(const std::filesystem::path& path) {
        return testing::read_text(path);
    }
    static std::vector<std::string> read_lines(const std::filesystem::path& path) {
        std::vector<std::string> lines;
        std::istringstream in(read_text(path));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::filesystem::path read_only_folder() { return testing::read_only_folder(dir_); }

    TempFolder folder_{"tarmel_files"};
    const std::filesystem::path dir_ = folder_.path();
    std::shared_ptr<FakeClock> clock_;
    std::shared_ptr<FakeDesktop> desktop_;
    std::optional<App> app_;
};

// A spectrum of `n` distinct values with decimals, as an instrument might deliver after averaging.
inline Spectrum ramp(double start, double step, std::size_t n = 2048) {
    Spectrum s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = start + step * static_cast<double>(i);
    }
    return s;
}

}  // namespace tarmel::testing
