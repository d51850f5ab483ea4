/*
 * Counts up from 1 atomically; relaxed order suffices, as only uniqueness matters.
 */
#include "model/revision.h"

#include <atomic>

namespace tarmel {

std::uint64_t new_revision() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace tarmel
