/*
 * Pins the JSON form of a measurement record: the text metadata_to_json writes, the number text
 * json_number_text makes, and which texts metadata_from_str accepts. The writer tests start from
 * spectrum_record, change a field or two and search the resulting text, while the rejection table
 * derives broken texts from kValidObject. Round trips compare complete Metadata values, but first
 * set Wavelength to the default in the expected record, because the writer leaves that field out.
 * The tests share no changing state, so their order does not matter.
 */
#include "model/metadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace tarmel {
namespace {

// Wavelength is set to a value other than the default on purpose, so a writer that let it through
// would be noticed. CaptureMode and Bands are both empty here but are treated differently: an
// empty CaptureMode is still written as "", an empty Bands gets no key.
Metadata spectrum_record() {
    Metadata m;
    m.Software = "Tarmel v1.0.2";
    m.DeviceSerialNumber = "A123";
    m.StartDateTime = "2026-03-14T10:00:00.120+01:00";
    m.ExposureTimeMs = 10.0;
    m.NumberOfAverages = 3;
    m.TraceMode = "Raw";
    m.CaptureMode = "";
    m.Wavelength = "um";
    m.Rows = "Wavelength [um], !Background, !Reference, Trace*";
    m.Columns = "Pixel[0:2047]";
    return m;
}

// A complete object with one member left out or replaced, for the rejection table.
const char* kValidObject =
    R"({"Software":"S","DeviceSerialNumber":"D","StartDateTime":"T","ExposureTimeMs":1.5,)"
    R"("NumberOfAverages":2,"TraceMode":"Raw","CaptureMode":"","Columns":"C"})";

// The comparison covers the whole text, so it also fixes the lack of spaces between members and
// the fraction in 10.0, which a search for single keys would let slip.
TEST(MetadataToJson, WritesCompactObjectInKeyOrderWithoutWavelength) {
    auto text = metadata_to_json(spectrum_record());
    ASSERT_TRUE(text.has_value()) << text.error();
    EXPECT_EQ(*text, R"({"Software":"Tarmel v1.0.2","DeviceSerialNumber":"A123",)"
                     R"("StartDateTime":"2026-03-14T10:00:00.120+01:00","ExposureTimeMs":10.0,)"
                     R"("NumberOfAverages":3,"TraceMode":"Raw","CaptureMode":"",)"
                     R"("Rows":"Wavelength [um], !Background, !Reference, Trace*",)"
                     R"("Columns":"Pixel[0:2047]"})");
}

TEST(MetadataToJson, BandRecordOmitsRowsAndSpectrumRecordOmitsBands) {
    Metadata band = spectrum_record();
    band.Rows.clear();
    band.Bands = "1.980:3.087";
    band.Columns = "Time [s], MeanBand1";
    auto text = metadata_to_json(band);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("\"Rows\""), std::string::npos);
    // The searched text spans three neighbouring keys. It shows in one step that Bands stands just
    // before Columns and that the dropped Rows leaves no stray comma behind.
    EXPECT_NE(text->find(R"("CaptureMode":"","Bands":"1.980:3.087","Columns")"), std::string::npos);

    auto spectrum = metadata_to_json(spectrum_record());
    EXPECT_EQ(spectrum->find("\"Bands\""), std::string::npos);
}

TEST(MetadataToJson, EscapesQuotesBackslashesAndControlCharactersOnly) {
    Metadata m = spectrum_record();
    m.DeviceSerialNumber = "a\"b\\c\x01\n\xce\xbc";  // ends with the letter mu in UTF-8
    auto text = metadata_to_json(m);
    ASSERT_TRUE(text.has_value());
    // A raw string does not process escapes, so it holds the expected backslashes as they are. The
    // two bytes of mu and the closing quote therefore come from an ordinary literal joined to it.
    EXPECT_NE(text->find(R"("DeviceSerialNumber":"a\"b\\c\u0001\n)"
                         "\xce\xbc\""),
              std::string::npos)
        << *text;
}

// The header is one line for every reader, including those that also break lines at the C0
// separators, the next-line mark and the line and paragraph separators (as Python's
// str.splitlines does): none of those may be left raw. DEL and the C1 controls are escaped too;
// the characters next to them stay as written.
TEST(MetadataToJson, EscapesEveryCharacterThatBreaksALineOrSteersATerminal) {
    struct Case {
        const char* character;
        const char* written;
    };
    // Where both members are the same, as in the last three rows, the character must pass through
    // unchanged. U+2027 and U+202E are there because they lie close to the escaped U+2028 and
    // U+2029, so an escape range that is too wide fails.
    const Case cases[] = {
        {"\n", "\\n"},         {"\r", "\\r"},         {"\v", "\\u000b"},     {"\f", "\\f"},
        {"\x1c", "\\u001c"},   {"\x1e", "\\u001e"},   {"\x7f", "\\u007f"},   {"\u0080", "\\u0080"},
        {"\u0085", "\\u0085"}, {"\u009b", "\\u009b"}, {"\u009f", "\\u009f"}, {"\u2028", "\\u2028"},
        {"\u2029", "\\u2029"}, {"\u00a0", "\u00a0"},  {"\u2027", "\u2027"},  {"\u202e", "\u202e"},
    };
    const std::string line_breaks[] = {"\n",   "\r",   "\v",     "\f",     "\x1c",
                                       "\x1d", "\x1e", "\u0085", "\u2028", "\u2029"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Metadata m = spectrum_record();
        m.DeviceSerialNumber = std::string("SN") + c.character + "1";
        m.CaptureMode = c.character;
        auto text = metadata_to_json(m);
        ASSERT_TRUE(text.has_value()) << text.error();
        EXPECT_NE(text->find(std::string(R"("DeviceSerialNumber":"SN)") + c.written + "1\""),
                  std::string::npos)
            << *text;
        EXPECT_NE(text->find(std::string(R"("CaptureMode":")") + c.written + "\""),
                  std::string::npos)
            << *text;
        // A JSON header in a data file is this text behind "# ", so the search runs over the line
        // as a reader would meet it.
        const std::string header = "# " + *text;
        for (const std::string& line_break : line_breaks) {
            EXPECT_EQ(header.find(line_break), std::string::npos) << *text;
        }
        // The string_view makes this a comparison of contents; two bare pointers would compare
        // addresses. Characters meant to stay raw are left out, since the search would rightly
        // find them.
        if (std::string_view(c.written) != c.character) {
            EXPECT_EQ(header.find(c.character), std::string::npos) << *text;
        }

        auto read = metadata_from_str(*text);
        ASSERT_TRUE(read.has_value()) << read.error();
        // Reading must give back the raw character, not its escape, so the expected record is the
        // input itself apart from Wavelength.
        Metadata expected = m;
        expected.Wavelength = default_wavelength();
        EXPECT_EQ(*read, expected);
    }
}

// JSON has no number for NaN or infinity, so the writer puts null and still succeeds. Such a
// record does not load again: a null exposure is among the rejected texts below.
TEST(MetadataToJson, NonFiniteExposureIsNullAndInvalidUtf8IsAnError) {
    Metadata m = spectrum_record();
    m.ExposureTimeMs = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(metadata_to_json(m)->find(R"("ExposureTimeMs":null)"), std::string::npos);
    m.ExposureTimeMs = -std::numeric_limits<double>::infinity();
    EXPECT_NE(metadata_to_json(m)->find(R"("ExposureTimeMs":null)"), std::string::npos);

    // Built from a character: g++ 12 at -O3 takes assigning the one-byte literal for an
    // overlapping copy (-Wrestrict, a known false positive).
    m.TraceMode = std::string(1, '\xff');
    // The exposure is still infinite here, which was just shown to be no error, so the failure
    // comes from the byte 0xff, which cannot occur in UTF-8.
    EXPECT_FALSE(metadata_to_json(m).has_value());
}

TEST(JsonNumberText, ShortestRoundTripWithFractionOrExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // The table shows where the notation changes: 2000.0 and 0.00001 are written out, 1e16 and
    // 1.5e-7 take an exponent. Negative zero equals 0.0 as a number but keeps its sign in the
    // text, and 0.1 + 0.2 needs 17 digits to read back as the same double.
    const Case cases[] = {
        {10.0, "10.0"},         {0.012, "0.012"},
        {2000.0, "2000.0"},     {-0.0, "-0.0"},
        {0.0, "0.0"},           {1e16, "1e16"},
        {1.5e-7, "1.5e-7"},     {123456.789, "123456.789"},
        {1e-5, "0.00001"},      {0.1 + 0.2, "0.30000000000000004"},
        {-2.5e300, "-2.5e300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_number_text(c.value), c.text) << c.text;
    }
}

TEST(MetadataFromStr, WrittenRecordReadsBackWithDefaultWavelength) {
    Metadata written = spectrum_record();
    written.ExposureTimeMs = 0.012;
    // This is the largest 32-bit unsigned value; 4294967296, one more, is in the rejection table.
    written.NumberOfAverages = 4294967295u;
    auto text = metadata_to_json(written);
    ASSERT_TRUE(text.has_value());
    auto read = metadata_from_str(*text);
    ASSERT_TRUE(read.has_value()) << read.error();
    Metadata expected = written;
    expected.Wavelength = "Default";
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(default_wavelength(), "Default");
}

TEST(MetadataFromStr, AcceptsAnyKeyOrderUnknownKeysArrayFormAndTrailingWhiteSpace) {
    // The unknown Comment member holds a key named Software inside it. It has to be skipped as a
    // whole, or the nested key would count as a second Software. The exposure 3 shows that a whole
    // number is accepted for a double.
    auto reordered = metadata_from_str(
        R"({"Columns":"C","Comment":{"nested":[1,{"Software":2}]},"TraceMode":"Raw",)"
        R"("NumberOfAverages":7,"ExposureTimeMs":3,"Wavelength":"nm","CaptureMode":"Burst",)"
        R"("StartDateTime":"T","DeviceSerialNumber":"D","Software":"S","Rows":"R"} )"
        "\t\r\n");
    ASSERT_TRUE(reordered.has_value()) << reordered.error();
    EXPECT_EQ(reordered->Software, "S");
    EXPECT_EQ(reordered->ExposureTimeMs, 3.0);
    EXPECT_EQ(reordered->NumberOfAverages, 7u);
    EXPECT_EQ(reordered->Wavelength, "nm");
    EXPECT_EQ(reordered->CaptureMode, "Burst");
    EXPECT_EQ(reordered->Rows, "R");
    EXPECT_EQ(reordered->Bands, "");

    // In the array form the position alone names the field, so all eleven values are needed,
    // optional ones included. Ten or twelve values are rejected below.
    auto array = metadata_from_str(R"(["S","D","T",1.25,2,"Raw","","um","R","B","C"])");
    ASSERT_TRUE(array.has_value()) << array.error();
    EXPECT_EQ(array->Wavelength, "um");
    EXPECT_EQ(array->Bands, "B");
    EXPECT_EQ(array->ExposureTimeMs, 1.25);
    EXPECT_EQ(array->Columns, "C");

    // This object has no Wavelength, Rows or Bands, which makes those three keys optional.
    EXPECT_TRUE(metadata_from_str(kValidObject).has_value());
}

TEST(MetadataFromStr, RejectsMalformedRecords) {
    const std::string valid = kValidObject;
    // The text to replace must occur in the valid object: otherwise find returns npos and
    // std::string::replace throws.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The texts are std::string because two of them contain a zero byte, at which a plain C string
    // would end. Each derived text differs from the valid object in one place, so a wrongly
    // accepted one points to the rule that is missing.
    const std::string cases[] = {
        "",
        "   ",
        "\"text\"",
        "42",
        valid + "x",
        valid + valid,
        valid + std::string("\0x", 2),
        valid + std::string(1, '\0'),
        "\xEF\xBB\xBF" + valid,
        replace(R"(,"Columns":"C")", ""),  // required key missing
        replace(R"("TraceMode":"Raw")", R"("TraceMode":"Raw","TraceMode":"Raw")"),  // doubled
        replace(R"("ExposureTimeMs":1.5)", R"("ExposureTimeMs":null)"),
        replace(R"("ExposureTimeMs":1.5)", R"("ExposureTimeMs":"1.5")"),
        replace(R"("ExposureTimeMs":1.5)", R"("ExposureTimeMs":1e999)"),
        replace(R"("NumberOfAverages":2)", R"("NumberOfAverages":-1)"),
        replace(R"("NumberOfAverages":2)", R"("NumberOfAverages":4294967296)"),
        replace(R"("NumberOfAverages":2)", R"("NumberOfAverages":2.0)"),
        replace(R"("Software":"S")", R"("Software":5)"),
        replace(R"("Software":"S")", R"("Software":{"a":1})"),
        replace(R"("Software":"S")", R"("Software":["S"])"),
        replace(R"("Software":"S")", R"("Software":null)"),
        R"(["S","D","T",1.25,2,"Raw","","um","R","B"])",
        R"(["S","D","T",1.25,2,"Raw","","um","R","B","C","extra"])",
        R"(["S","D","T","x",2,"Raw","","um","R","B","C"])",
        R"(["S","D","T",1.25,2,"Raw","","um","R","B",["C"]])",
        valid.substr(0, valid.size() - 1),
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(metadata_from_str(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace tarmel
