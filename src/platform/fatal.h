#pragma once

#include <string_view>

namespace tarmel {

// Stops the program on a violated invariant, after the panic record has been written.
[[noreturn]] void fatal(std::string_view message);

}  // namespace tarmel
