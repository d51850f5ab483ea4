#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/desktop.h"

namespace tarmel {

// Every outside dependency of App. `main` fills it with the real services, tests with fakes.
struct Services {
    std::shared_ptr<platform::Clock> clock;
    std::shared_ptr<platform::DesktopServices> desktop;
    // Absent when the Documents folder could not be found.
    std::optional<std::filesystem::path> documents_dir;
    std::filesystem::path app_data_dir;
    std::string release_list_url;
};

}  // namespace tarmel
