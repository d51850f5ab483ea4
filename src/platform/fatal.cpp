#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace tarmel {

void fatal(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

}  // namespace tarmel
