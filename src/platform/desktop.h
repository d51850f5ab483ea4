#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarmel::platform {

// The desktop's dialogs and launchers. Tests replace it; the real one starts helper programs.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // The open-file dialog; no path when the user cancels.
    virtual std::optional<std::filesystem::path> pick_file() = 0;
    // The pick-folder dialog; no path when the user cancels.
    virtual std::optional<std::filesystem::path> pick_folder() = 0;
    // Opens a web address in the default browser.
    virtual void open_url(std::string_view url) = 0;
    // Starts the default mail application for a "mailto:" address.
    virtual void open_mail(std::string_view mailto) = 0;
};

}  // namespace tarmel::platform
