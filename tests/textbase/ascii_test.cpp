#include "textbase/ascii.h"

#include <gtest/gtest.h>

namespace textbase::ascii {
namespace {

// Only A-Z and a-z fold, in every locale: bytes that differ by the case bit but are no letters,
// and letters beyond ASCII, stay apart.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"ABC", "abc", true}, {"ABC", "ABC ", false}, {"ABC", "AB", false},
        {"", "", true},       {"a1-Z", "A1-z", true}, {"\xC3\x84", "\xC3\xA4", false},
        {"[", "{", false},  // 0x5B and 0x7B differ by 0x20 but are not letters
        {"I", "i", true},   // no dotless i, whatever the locale says
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(equal_ignoring_case(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}

TEST(AsciiCase, PrefixesFoldLikeWholeTexts) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    };
    const Case cases[] = {
        {"Location: /next", "location:", true},
        {"LOCATION:", "location:", true},
        {"Locat", "location:", false},
        {"mailto:ana@example.com", "MAILTO", true},
        {"anything", "", true},
        {"Lo\xC3\x84", "lo\xC3\xA4", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(starts_with_ignoring_case(c.text, c.prefix), c.starts)
            << c.text << " / " << c.prefix;
    }
}

}  // namespace
}  // namespace textbase::ascii
