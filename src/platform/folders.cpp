#include "platform/folders.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "platform/files.h"

namespace tarmel::platform {

namespace {

// XDG base directories must be absolute; a relative one is to be ignored.
std::optional<std::filesystem::path> absolute_var(const Environment& env, std::string_view name) {
    auto value = env(name);
    if (!value || value->empty() || (*value)[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(*value);
}

bool is_folder(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

// The text between the double quotes of `"…"`, with the shell escapes that xdg-user-dirs writes
// undone. No value when the quotes are not closed.
std::optional<std::string> unquote(std::string_view value) {
    if (value.size() < 2 || value.front() != '"') {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"') {
            return out;
        }
        if (c == '\\' && i + 1 < value.size()) {
            c = value[++i];
        }
        out.push_back(c);
    }
    return std::nullopt;
}

}  // namespace

Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

std::optional<std::filesystem::path> documents_entry(std::string_view user_dirs_text,
                                                     const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    std::istringstream lines{std::string(user_dirs_text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::string_view rest(line);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
        if (!rest.starts_with(key)) {
            continue;
        }
        auto value = unquote(rest.substr(key.size()));
        if (!value) {
            continue;
        }
        std::string_view v(*value);
        // The file's own rule: "$HOME/…" or an absolute path, nothing else.
        if (v == "$HOME" || v.starts_with("$HOME/")) {
            if (home.empty()) {
                continue;
            }
            auto tail = v.substr(5);
            while (tail.starts_with('/')) {
                tail.remove_prefix(1);
            }
            found = tail.empty() ? home : home / tail;
        } else if (v.starts_with('/')) {
            found = std::filesystem::path(v);
        }
    }
    return found;
}

std::optional<std::filesystem::path> documents_folder(const Environment& env) {
    auto home = absolute_var(env, "HOME");
    auto config = absolute_var(env, "XDG_CONFIG_HOME");
    if (!config && home) {
        config = *home / ".config";
    }
    if (config) {
        // A file that cannot be read (or is no file) counts as missing, as for xdg-user-dir.
        auto text = read_file(*config / "user-dirs.dirs", kMaxUserDirsSize);
        if (text) {
            auto entry = documents_entry(*text, home.value_or(std::filesystem::path{}));
            if (entry && is_folder(*entry)) {
                return entry;
            }
        }
    }
    if (home && is_folder(*home / "Documents")) {
        return *home / "Documents";
    }
    // What xdg-user-dir answers when nothing else is set up, as on a fresh account.
    if (home && is_folder(*home)) {
        return home;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> app_data_folder(const Environment& env) {
    if (auto data = absolute_var(env, "XDG_DATA_HOME")) {
        return data;
    }
    if (auto home = absolute_var(env, "HOME")) {
        return *home / ".local" / "share";
    }
    return std::nullopt;
}

}  // namespace tarmel::platform
