// Arbitrary bytes as a file name, release-list text or instrument reply on its way into a log
// record or onto the screen. The log forms are valid UTF-8 without any control or non-printing
// character, so no record can be split or made to read differently; the quoted form is closed by
// its last quote alone. The screen form is valid UTF-8 and keeps every readable character; the
// file form of a header value escapes the control characters and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/text.h"
#include "textbase/utf8.h"

namespace {

using fuzz::check;

// Valid UTF-8 holding nothing that could break or disguise a record.
bool printable(std::string_view text) {
    if (!textbase::utf8::is_valid(text)) {
        return false;
    }
    for (std::size_t i = 0; i < text.size();) {
        const auto c = textbase::utf8::decode(text, i);
        if (!c || c->value < 0x20 || c->value == 0x7f || tarmel::is_non_printing(c->value)) {
            return false;
        }
        i += c->length;
    }
    return true;
}

// Whether any character decodes to a control character; bytes that are not UTF-8 count as none.
bool has_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = textbase::utf8::decode(text, i);
        if (!c) {
            ++i;
            continue;
        }
        if (tarmel::is_control(c->value)) {
            return true;
        }
        i += c->length;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string quoted = tarmel::debug_text(text);
    check(printable(quoted));
    check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
    // Inside the quotes every quote is escaped, so none ends the text early.
    const std::string_view inside = std::string_view(quoted).substr(1, quoted.size() - 2);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '\\') {
            ++i;
        } else {
            check(inside[i] != '"');
        }
    }

    const std::string bare = tarmel::escaped_text(text);
    check(printable(bare));
    if (printable(text)) {
        check(bare == text);
    }

    // The screen form and the file form keep one line each: no control character is left, and a
    // text without one comes through as it was (the screen form also needs valid UTF-8 for that).
    const std::string shown = tarmel::display_text(text);
    check(textbase::utf8::is_valid(shown));
    check(!has_control(shown));
    if (textbase::utf8::is_valid(text) && !has_control(text)) {
        check(shown == text);
    }

    const std::string in_file = tarmel::controls_escaped(text);
    check(!has_control(in_file));
    if (!has_control(text)) {
        check(in_file == text);
    }
    return 0;
}
