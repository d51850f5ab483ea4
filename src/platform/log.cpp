#include "platform/log.h"

#include <mutex>
#include <string>

namespace tarmel::log {

namespace {

std::mutex& sinks_mutex() {
    static std::mutex m;
    return m;
}

std::vector<spdlog::sink_ptr>& current_sinks() {
    static std::vector<spdlog::sink_ptr> sinks;
    return sinks;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    std::string name(target);
    if (auto existing = spdlog::get(name)) {
        return existing;
    }
    std::lock_guard lock(sinks_mutex());
    if (auto existing = spdlog::get(name)) {
        return existing;
    }
    auto created = std::make_shared<spdlog::logger>(name, current_sinks().begin(),
                                                    current_sinks().end());
    // Takes the level that the configured level specification gives this target.
    spdlog::initialize_logger(created);
    return created;
}

void set_sinks(std::vector<spdlog::sink_ptr> sinks) {
    std::lock_guard lock(sinks_mutex());
    current_sinks() = sinks;
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) { l->sinks() = sinks; });
}

}  // namespace tarmel::log
