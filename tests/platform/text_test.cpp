#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarmel {
namespace {

// What a text from outside becomes in a log record: quoted (paths, release-list texts) or bare
// (instrument replies, system messages). Neither lets a line break, another control character,
// an invisible or reordering character or a byte that is not UTF-8 into the record.
TEST(LogText, EscapesWhatCannotPrintAndKeepsPrintableText) {
    struct Case {
        const char* what;
        std::string text;
        std::string quoted;
        std::string bare;
    };
    const Case cases[] = {
        {"plain path", "/home/ana/Documents/Spectra_1.csv", "\"/home/ana/Documents/Spectra_1.csv\"",
         "/home/ana/Documents/Spectra_1.csv"},
        {"printable UTF-8", "/données/μm 光谱 ⟳.csv", "\"/données/μm 光谱 ⟳.csv\"",
         "/données/μm 光谱 ⟳.csv"},
        {"backslash and quote", "C:\\a\"b", "\"C:\\\\a\\\"b\"", "C:\\a\"b"},
        {"forged record",
         "evil\n[2026-01-01 00:00:00.000000 +00:00] INFO [Tarmel::loaddata_tab] forged line.csv",
         "\"evil\\n[2026-01-01 00:00:00.000000 +00:00] INFO [Tarmel::loaddata_tab] forged "
         "line.csv\"",
         "evil\\n[2026-01-01 00:00:00.000000 +00:00] INFO [Tarmel::loaddata_tab] forged line.csv"},
        {"carriage return, tab, NUL", std::string("a\rb\tc\0d", 7), "\"a\\rb\\tc\\0d\"",
         "a\\rb\\tc\\0d"},
        {"other C0 controls and DEL", "\x1b[31mred\x7f\x01", "\"\\u{1b}[31mred\\u{7f}\\u{1}\"",
         "\\u{1b}[31mred\\u{7f}\\u{1}"},
        {"C1 control and line separator", "a\u0085b\u2028c", "\"a\\u{85}b\\u{2028}c\"",
         "a\\u{85}b\\u{2028}c"},
        {"bidirectional override", "\u202Evsc.exe", "\"\\u{202e}vsc.exe\"", "\\u{202e}vsc.exe"},
        {"bytes that are not UTF-8", "caf\xe9 latin1.csv", "\"caf\\xe9 latin1.csv\"",
         "caf\\xe9 latin1.csv"},
        {"cut sequence", "a\xe2\x82", "\"a\\xe2\\x82\"", "a\\xe2\\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(debug_text(c.text), c.quoted);
        EXPECT_EQ(escaped_text(c.text), c.bare);
        std::string appended = "x=";
        append_debug_text(appended, c.text);
        EXPECT_EQ(appended, "x=" + c.quoted);
    }
}

// One value on the screen stays one line: bad bytes and control characters become U+FFFD, and
// printable text, blanks of every kind included, is shown as it is.
TEST(DisplayText, EachBadByteAndControlCharacterBecomesTheReplacementCharacter) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"/data/café.csv", "/data/café.csv"},
        {"/data/μm 光谱 ⟳ \"q\" \\.csv", "/data/μm 光谱 ⟳ \"q\" \\.csv"},
        {"a\u00a0b\u3000c\u202ed", "a\u00a0b\u3000c\u202ed"},
        {"/data/caf\xe9 latin1.csv", "/data/caf\uFFFD latin1.csv"},
        {"\xff\xfe", "\uFFFD\uFFFD"},
        {"a\xe2\x82 b", "a\uFFFD\uFFFD b"},
        {"\xed\xa0\x80x", "\uFFFD\uFFFD\uFFFDx"},
        {"1.0.3\n[forged] line", "1.0.3\uFFFD[forged] line"},
        {"a\r\nb\tc", "a\uFFFD\uFFFDb\uFFFDc"},
        {std::string("a\0b", 3), "a\uFFFDb"},
        {"\x1b[2Jred\x7f", "\uFFFD[2Jred\uFFFD"},
        {"a\u0085b\u009fc", "a\uFFFDb\uFFFDc"},
        {"a\u2028b\u2029c", "a\uFFFDb\uFFFDc"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display_text(c.text), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace tarmel
