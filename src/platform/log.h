#pragma once

// One logger per target ("Tarmel", "Tarmel::save_file", ...), created on first use with the sinks
// and levels that start-up installed. Before that (and in tests that install nothing) records go
// nowhere, so library code can log unconditionally.

#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>
#include <vector>

namespace tarmel::log {

std::shared_ptr<spdlog::logger> logger(std::string_view target);

// Replaces the sinks of every logger, existing and future ones.
void set_sinks(std::vector<spdlog::sink_ptr> sinks);

}  // namespace tarmel::log

// Records carry the source file and line, so they go through spdlog's location-aware macro.
#define TLOG_TRACE(target, ...) SPDLOG_LOGGER_TRACE(::tarmel::log::logger(target), __VA_ARGS__)
#define TLOG_DEBUG(target, ...) SPDLOG_LOGGER_DEBUG(::tarmel::log::logger(target), __VA_ARGS__)
#define TLOG_INFO(target, ...) SPDLOG_LOGGER_INFO(::tarmel::log::logger(target), __VA_ARGS__)
#define TLOG_WARN(target, ...) SPDLOG_LOGGER_WARN(::tarmel::log::logger(target), __VA_ARGS__)
#define TLOG_ERROR(target, ...) SPDLOG_LOGGER_ERROR(::tarmel::log::logger(target), __VA_ARGS__)
