#pragma once

// A temporary Documents folder around a fresh App on fake services (fake clock, fake dialogs).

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

#include "model/app.h"
#include "temp_folder.h"
#include "test_services.h"

namespace tarmel::testing {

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
        services_.documents_dir = dir_;
        app_.emplace(services_.app());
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
    TestServices services_;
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
