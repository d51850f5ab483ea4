// Arbitrary bytes through the UTF-8 primitives that the instrument's replies, the data files and
// the log's escaping share. Checking, decoding and the first error agree on where a text stops
// being UTF-8; trimming only ever takes white space off the ends, and once is enough.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "textbase/utf8.h"

namespace {

using fuzz::check;
namespace utf8 = textbase::utf8;

// Where decoding from the start first fails; the size when it never does.
std::size_t decodable_prefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = utf8::decode(text, i);
        if (!c) {
            break;
        }
        check(c->length >= 1 && c->length <= 4 && i + c->length <= text.size());
        check(c->value <= 0x10FFFF && !(c->value >= 0xD800 && c->value <= 0xDFFF));
        i += c->length;
    }
    return i;
}

bool white_space_at(std::string_view text, std::size_t at) {
    const auto c = utf8::decode(text, at);
    return c && utf8::is_white_space(c->value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto error = utf8::first_error(text);
    const std::size_t prefix = decodable_prefix(text);
    check(utf8::is_valid(text) == !error);
    check(error ? error->index == prefix : prefix == text.size());
    if (error && error->length) {
        check(*error->length >= 1 && error->index + *error->length <= text.size());
    }
    if (error && !error->length) {
        check(text.size() - error->index < 4);  // only a sequence cut off by the end stays open
    }

    const std::string_view trimmed = utf8::trim(text);
    check(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + size);
    check(utf8::trim(trimmed) == trimmed);
    check(!white_space_at(trimmed, 0));
    const std::string_view before =
        text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()));
    for (std::size_t i = 0; i < before.size();) {
        const auto c = utf8::decode(before, i);
        check(c && utf8::is_white_space(c->value));
        i += c->length;
    }
    if (utf8::is_valid(text)) {
        check(utf8::is_valid(trimmed));
    }
    return 0;
}
