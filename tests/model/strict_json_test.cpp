/*
 * Checks the strict JSON reader in two stages: parse turns text into a tree of nodes cut off at a
 * given depth, and read_record walks such a tree as a record of named fields. Both end in a value
 * or an error text, and the tests pin those texts, so rewording a message breaks them. read_pair
 * chains the two calls, which lets one table cover errors from either stage.
 */
#include "model/strict_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarmel::strict_json {
namespace {

TEST(StrictJsonParse, KeepsDoubledKeysAndOnlyTheAskedDepth) {
    // Depth 2 keeps the items of the root and of the array below it; the object inside the array
    // is a third level and leaves only its kind.
    auto tree = parse(R"({"a":1,"a":[2,{"b":3}],"c":-2.5e1})", 2);
    ASSERT_TRUE(tree.has_value()) << tree.error();
    // Keys run parallel to items and a repeat is not merged, which is what lets a doubled field be
    // reported later.
    EXPECT_EQ(tree->keys, (std::vector<std::string>{"a", "a", "c"}));
    ASSERT_EQ(tree->items.size(), 3u);
    EXPECT_EQ(tree->items[0].kind, Node::Kind::Integer);
    EXPECT_EQ(tree->items[0].number, 1.0);
    const Node& array = tree->items[1];
    ASSERT_TRUE(array.kept);
    ASSERT_EQ(array.items.size(), 2u);
    EXPECT_EQ(array.items[1].kind, Node::Kind::Object);
    EXPECT_FALSE(array.items[1].kept);
    EXPECT_TRUE(array.items[1].items.empty());
    EXPECT_EQ(tree->items[2].kind, Node::Kind::Float);
    EXPECT_EQ(tree->items[2].number, -25.0);
}

TEST(StrictJsonParse, RefusesWhatTheLibraryAloneWouldLetThrough) {
    struct Case {
        const char* name;
        std::string text;
        std::string error_start;
    };
    // The NUL case gives its length because a plain literal would end at the NUL: the bytes are {,
    // }, NUL, {, }, so the NUL sits at offset 2.
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF{}",
         "expected value at line 1 column 1 (byte-order mark)"},
        {"NUL after the value", std::string("{}\0{}", 5), "unexpected NUL byte at offset 2"},
        {"trailing text", "{} x", "[json.exception.parse_error.101]"},
        {"two values", "{}{}", "[json.exception.parse_error.101]"},
        {"nothing", "", "[json.exception.parse_error.101]"},
    };
    for (const auto& c : cases) {
        auto tree = parse(c.text, 1);
        ASSERT_FALSE(tree.has_value()) << c.name;
        EXPECT_TRUE(tree.error().starts_with(c.error_start)) << c.name << ": " << tree.error();
    }
}

// A record of two fields, the second optional, read from text; the result lists the values taken
// as "index=text" or the error.
std::string read_pair(const std::string& text, std::string_view where = "") {
    // The callback receives the position in this table, not the position in the text.
    static constexpr Field kFields[] = {{"first"}, {"second", true}};
    auto tree = parse(text, 1);
    if (!tree) {
        return "parse: " + tree.error();
    }
    std::string taken;
    auto read = read_record(*tree, kFields, "struct Pair", where,
                            [&](std::size_t i, const Node& v) -> std::expected<void, std::string> {
                                if (v.kind != Node::Kind::String) {
                                    return std::unexpected("not a string");
                                }
                                taken += std::to_string(i) + "=" + v.text + " ";
                                return {};
                            });
    return read ? taken : read.error();
}

TEST(StrictJsonRecord, ObjectAndArrayFormsWithTheirErrors) {
    struct Case {
        const char* text;
        std::string_view where;
        const char* result;
    };
    // The callback runs in the order of the text, hence "1=b 0=a ", and the unknown key x is
    // skipped. An object may leave out the optional field, but an array must have both elements.
    const Case cases[] = {
        {R"({"second":"b","x":[1],"first":"a"})", "", "1=b 0=a "},
        {R"({"first":"a"})", "", "0=a "},
        {R"(["a","b"])", "", "0=a 1=b "},
        {R"(["a"])", "", "invalid length 1, expected struct Pair with 2 elements"},
        {R"({"second":"b"})", "", "missing field `first`"},
        {R"({"first":"a","first":"a"})", "", "duplicate field `first`"},
        {R"({"first":1})", "", "not a string"},
        {R"("a")", "", "invalid type: string, expected struct Pair"},
        {R"(true)", "the list", "invalid type: boolean, expected struct Pair for the list"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_pair(c.text, c.where), c.result) << c.text;
    }
    // A record nested deeper than the tree keeps is refused by its kind.
    static constexpr Field kOne[] = {{"only"}};
    auto tree = parse(R"([{"only":"x"}])", 1);
    ASSERT_TRUE(tree.has_value());
    auto read = read_record(tree->items[0], kOne, "struct One", "", [](std::size_t, const Node&) {
        return std::expected<void, std::string>{};
    });
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "invalid type: map, expected struct One");
    // One field is one element.
    tree = parse(R"([[],[]])", 1);
    read = read_record(*tree, kOne, "struct One", "",
                       [](std::size_t, const Node&) { return std::expected<void, std::string>{}; });
    // The noun follows the count expected, not the count found.
    EXPECT_EQ(read.error(), "invalid length 2, expected struct One with 1 element");
}

}  // namespace
}  // namespace tarmel::strict_json
