#include "textbase/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace textbase::utf8 {
namespace {

TEST(Utf8, ValidatesSequences) {
    EXPECT_TRUE(is_valid("plain"));
    EXPECT_TRUE(is_valid("\xce\xbc\xe2\x9f\xb3\xf0\x9f\x93\x8c"));
    for (const char* bad : {"\xff", "\xce", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                            "\xf4\x90\x80\x80", "a\x80"}) {
        EXPECT_FALSE(is_valid(bad)) << bad;
    }
}

// Where a text stops being UTF-8, and how many bytes of the bad sequence belong together: a bad
// byte ends the sequence before it, the end of the text leaves it open.
TEST(Utf8, FirstErrorNamesTheBadSequence) {
    struct Case {
        std::string text;
        std::optional<Error> error;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"a long plain ASCII line, more than eight bytes", std::nullopt},
        {"\xf0\x9f\x93\x8c μm", std::nullopt},
        {"A\xff\r", Error{1, 1}},
        {"A\xe2\x82\r", Error{1, 2}},
        {"AB\xf0\x9f", Error{2, std::nullopt}},
        {"0123456789\x80", Error{10, 1}},   // past the ASCII run read eight at a time
        {"\xe0\x80\xaf", Error{0, 1}},      // overlong
        {"\xed\xa0\x80", Error{0, 1}},      // surrogate
        {"\xf4\x90\x80\x80", Error{0, 1}},  // past U+10FFFF
        {"\xf0\x9f\x93x", Error{0, 3}},
        {"ok\xc0\xaf", Error{2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto error = first_error(c.text);
        ASSERT_EQ(error.has_value(), c.error.has_value());
        if (error) {
            EXPECT_EQ(error->index, c.error->index);
            EXPECT_EQ(error->length, c.error->length);
        }
        EXPECT_EQ(is_valid(c.text), !c.error.has_value());
    }
}

TEST(Utf8, DecodesWellFormedSequencesOnly) {
    const std::string text = "a\xce\xbc\xe2\x9f\xb3\xf0\x9f\x93\x8c\xce";
    const std::pair<std::size_t, std::optional<CodePoint>> cases[] = {
        {0, CodePoint{U'a', 1}}, {1, CodePoint{U'μ', 2}},
        {3, CodePoint{U'⟳', 3}}, {6, CodePoint{U'\U0001F4CC', 4}},
        {2, std::nullopt},   // inside a sequence
        {10, std::nullopt},  // cut off by the end
        {11, std::nullopt},  // past the end
    };
    for (const auto& [at, expected] : cases) {
        SCOPED_TRACE(at);
        const auto got = decode(text, at);
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (got) {
            EXPECT_EQ(got->value, expected->value);
            EXPECT_EQ(got->length, expected->length);
        }
    }
}

// Unicode's white space goes at both ends, whatever its width; bytes that are not UTF-8 and
// characters that only look empty stay.
TEST(Utf8, TrimsUnicodeWhiteSpace) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {" a b ", "a b"},
        {"\u00a0\u2000\u3000x\u2028\u2029\u0085\u202f\u205f\u1680", "x"},
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero width space is no white space
        {"\xc2 x", "\xc2 x"},                // a lead byte before a blank is no no-break space
        {"x \xe2\x80", "x \xe2\x80"},        // a sequence cut short is no white space
        {"\x80\xc2\xa0", "\x80"},
        {"\xe2\x80\x80\xe2\x80\x80", ""},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(trim(text), trimmed) << text;
    }
}

}  // namespace
}  // namespace textbase::utf8
