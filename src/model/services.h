#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "rask/ports.h"

namespace tarmel {

// Every outside dependency of App. `main` fills it with the real services, tests with fakes.
struct Services {
    std::shared_ptr<platform::Clock> clock;
    std::shared_ptr<platform::DesktopServices> desktop;
    // Absent when the Documents folder could not be found.
    std::optional<std::filesystem::path> documents_dir;
    std::filesystem::path app_data_dir;
    std::string release_list_url;
    // Where the instrument is looked for; without one no instrument is ever found.
    std::shared_ptr<rask::PortLister> port_lister;
};

}  // namespace tarmel
