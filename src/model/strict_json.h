#pragma once

// Strict reading of the JSON the program takes in (the configuration, the release list, the
// header of a data file): doubled keys, wrong types, a byte-order mark, a NUL byte and trailing
// text are refused, where the JSON library on its own would merge, skip or stop early.

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarmel::strict_json {

// A JSON value read without merging doubled keys. Containers nested deeper than the reader was
// asked to keep are recorded by kind only (`kept` false), so hostile nesting costs no memory.
struct Node {
    enum class Kind { Null, Boolean, Integer, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool kept = true;
    bool boolean = false;
    // Integer and Float: the value (integers beyond 2^53 rounded to the nearest double).
    double number = 0.0;
    std::string text;
    // Array elements, or object values with their keys in `keys` at the same index (in the order
    // read, doubled keys included).
    std::vector<Node> items;
    std::vector<std::string> keys;
};

// Reads exactly one JSON value surrounded only by JSON whitespace, materialising containers up
// to `keep_depth` levels. A leading byte-order mark is refused.
std::expected<Node, std::string> parse(std::string_view text, int keep_depth);

// "string", "boolean", "map", ... for error texts.
std::string_view kind_name(Node::Kind kind);

// One field of a record, in the record's declared order.
struct Field {
    std::string_view name;
    bool optional = false;  // may be missing from the object form
};

// Takes the value of field `index`; an error text refuses it.
using FieldSetter = std::function<std::expected<void, std::string>(std::size_t index, const Node&)>;

// Reads a record in either of its JSON forms: an array of every field in declared order, or an
// object whose keys name the fields (unknown keys skipped, a doubled field or a missing required
// one refused). `record` names the record in error texts ("struct Config"); `where`, when not
// empty, says where it stood ("the release list").
std::expected<void, std::string> read_record(const Node& node, std::span<const Field> fields,
                                             std::string_view record, std::string_view where,
                                             const FieldSetter& set);

}  // namespace tarmel::strict_json
