#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Starts the default mail application for a "mailto:" address. The error says why no helper
    // could be started (the caller decides how to report it).
    virtual std::expected<void, std::string> open_mail(std::string_view mailto) = 0;
};

}  // namespace tarmel::platform

namespace tarmel::platform {

// True for the addresses the program may hand to the desktop: http, https and mailto, in
// printable ASCII without blanks (`is_printable_ascii`).
bool is_openable_address(std::string_view address);
// True for http and https addresses with something after the "//", in printable ASCII without
// blanks (`is_printable_ascii`).
bool is_web_address(std::string_view address);

// The desktop of a freedesktop system: xdg-open for addresses, zenity for the dialogs. Helpers are
// started directly with their arguments, never through a shell, so an address is only ever one
// argument.
class XdgDesktop final : public DesktopServices {
  public:
    XdgDesktop() = default;
    XdgDesktop(const XdgDesktop&) = delete;
    XdgDesktop& operator=(const XdgDesktop&) = delete;
    ~XdgDesktop() override;

    std::optional<std::filesystem::path> pick_file() override;
    std::optional<std::filesystem::path> pick_folder() override;
    void open_url(std::string_view url) override;
    std::expected<void, std::string> open_mail(std::string_view mailto) override;

  private:
    std::expected<void, std::string> launch(std::string_view address);
    void reap_finished();

    // Launchers still running; collected once they end so no zombies stay behind.
    std::vector<int> launched_;
};

}  // namespace tarmel::platform
