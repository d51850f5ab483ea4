#pragma once

// The desktop's known folders, found from the environment that the caller passes in, so that
// tests describe a home directory instead of changing the process's environment.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarmel::platform {

// Looks up one environment variable; no value when it is unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
Environment process_environment();

// The documents entry (XDG_DOCUMENTS_DIR) of a user-dirs.dirs file's text, with "$HOME" expanded;
// no value when the file has none or the entry is neither absolute nor relative to the home.
std::optional<std::filesystem::path> documents_entry(std::string_view user_dirs_text,
                                                     const std::filesystem::path& home);

// A user-dirs.dirs file holds a few hundred bytes; a larger one is not read through.
inline constexpr std::size_t kMaxUserDirsSize = 1 << 20;

// The user's Documents folder by the xdg-user-dirs rule: the one user-dirs.dirs names, else
// $HOME/Documents, else $HOME itself, the first of them that is an existing folder. No value when
// none is. A user-dirs.dirs that is no regular file, cannot be read or is too large counts as
// missing.
std::optional<std::filesystem::path> documents_folder(const Environment& env);

// The base folder for per-user application data: $XDG_DATA_HOME, else $HOME/.local/share.
std::optional<std::filesystem::path> app_data_folder(const Environment& env);

}  // namespace tarmel::platform
