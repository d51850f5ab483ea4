#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"

namespace tarmel::testing {

struct LogRecord {
    spdlog::level::level_enum level;
    std::string target;
    std::string message;
};

// Collects every record written while it is alive; tests assert on levels, targets and texts.
class CapturedLog {
  public:
    CapturedLog() : sink_(std::make_shared<Sink>()) {
        spdlog::set_level(spdlog::level::trace);
        spdlog::apply_all(
            [](const std::shared_ptr<spdlog::logger>& l) { l->set_level(spdlog::level::trace); });
        log::set_sinks({sink_});
    }
    ~CapturedLog() { log::set_sinks({}); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<LogRecord> records() const {
        std::lock_guard lock(sink_->records_mutex);
        return sink_->records;
    }
    void clear() {
        std::lock_guard lock(sink_->records_mutex);
        sink_->records.clear();
    }
    // How many records have exactly this level, target and message.
    std::size_t count(spdlog::level::level_enum level, const std::string& target,
                      const std::string& message) const {
        std::size_t n = 0;
        for (const auto& r : records()) {
            n += r.level == level && r.target == target && r.message == message ? 1 : 0;
        }
        return n;
    }
    // How many records have this level, whatever their target and message.
    std::size_t count(spdlog::level::level_enum level) const {
        std::size_t n = 0;
        for (const auto& r : records()) {
            n += r.level == level ? 1 : 0;
        }
        return n;
    }
    // The messages of the records with this level and target, in the order they were written.
    std::vector<std::string> messages(spdlog::level::level_enum level,
                                      const std::string& target) const {
        std::vector<std::string> out;
        for (const auto& r : records()) {
            if (r.level == level && r.target == target) {
                out.push_back(r.message);
            }
        }
        return out;
    }
    // True when some record has exactly this level, target and message.
    bool contains(spdlog::level::level_enum level, const std::string& target,
                  const std::string& message) const {
        return count(level, target, message) > 0;
    }

  private:
    struct Sink final : spdlog::sinks::base_sink<std::mutex> {
        mutable std::mutex records_mutex;
        std::vector<LogRecord> records;

      protected:
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard lock(records_mutex);
            records.push_back({msg.level,
                               std::string(msg.logger_name.begin(), msg.logger_name.end()),
                               std::string(msg.payload.begin(), msg.payload.end())});
        }
        void flush_() override {}
    };
    std::shared_ptr<Sink> sink_;
};

}  // namespace tarmel::testing
