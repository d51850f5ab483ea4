/*
 * Reads JSON text into a tree of nodes and then matches a node against a list of record fields.
 * `parse` checks the raw text first, then lets the JSON library send its events to a builder that
 * keeps containers down to a given depth and reduces deeper ones to their kind. Doubled keys
 * survive in the tree, which is what lets `read_record` refuse them later. Failures come back as
 * error texts, and values reach the caller through its setter one at a time.
 */
#include "model/strict_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/fatal.h"

namespace tarmel::strict_json {

namespace {

using Json = nlohmann::json;

// Containers still being read sit on a stack, outermost first. A finished value is attached to the
// container on top, or becomes the root when the stack is empty. While `skip_depth_` is above
// zero, events inside the skipped container change nothing but that counter.
class TreeBuilder final : public nlohmann::json_sax<Json> {
  public:
    explicit TreeBuilder(int keep_depth) : keep_depth_(keep_depth) {}

    Node take_root() { return std::move(root_); }
    const std::string& error() const { return error_; }

    bool null() override { return scalar(Node{}); }
    bool boolean(bool value) override {
        Node n;
        n.kind = Node::Kind::Boolean;
        n.boolean = value;
        return scalar(std::move(n));
    }
    bool number_integer(number_integer_t value) override {
        return scalar(number(Node::Kind::Integer, static_cast<double>(value)));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return scalar(number(Node::Kind::Integer, static_cast<double>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override {
        return scalar(number(Node::Kind::Float, value));
    }
    bool string(string_t& value) override {
        // Returns before the text is moved into a node that `scalar` would drop anyway.
        if (skip_depth_ > 0) {
            return true;
        }
        Node n;
        n.kind = Node::Kind::String;
        n.text = std::move(value);
        return scalar(std::move(n));
    }
    bool binary(binary_t&) override { return scalar(of_kind(Node::Kind::Array)); }
    bool start_object(std::size_t) override { return open(Node::Kind::Object); }
    bool key(string_t& value) override {
        // A key arrives before its value, so it waits in the slot of the innermost open object
        // until `attach` takes it. Keys inside a skipped container must not overwrite that slot,
        // which still holds the skipped container's own key.
        if (skip_depth_ == 0) {
            keys_.back() = std::move(value);
        }
        return true;
    }
    bool end_object() override { return close(Node::Kind::Object); }
    bool start_array(std::size_t) override { return open(Node::Kind::Array); }
    bool end_array() override { return close(Node::Kind::Array); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        // Returning false stops the parser; `parse` picks up the stored text afterwards.
        return false;
    }

  private:
    static Node of_kind(Node::Kind kind) {
        Node n;
        n.kind = kind;
        return n;
    }
    static Node number(Node::Kind kind, double value) {
        Node n = of_kind(kind);
        n.number = value;
        return n;
    }

    bool scalar(Node n) {
        if (skip_depth_ == 0) {
            attach(std::move(n));
        }
        return true;
    }

    bool open(Node::Kind kind) {
        // With a keep depth of 1, the array in {"a": [1, [2]]} finds one container already open
        // and is skipped. The counter goes to 1, then 2 for the inner array, and back to 0 when
        // the outer one closes. A depth of 0 reduces even a root container to its kind.
        if (skip_depth_ > 0 || static_cast<int>(open_.size()) >= keep_depth_) {
            ++skip_depth_;
            return true;
        }
        open_.push_back(of_kind(kind));
        keys_.emplace_back();
        return true;
    }

    bool close(Node::Kind kind) {
        if (skip_depth_ > 0) {
            // Only the outermost skipped container leaves a node behind, empty and marked as not
            // kept; those nested inside it leave no trace.
            if (--skip_depth_ == 0) {
                Node n = of_kind(kind);
                n.kept = false;
                attach(std::move(n));
            }
            return true;
        }
        Node n = std::move(open_.back());
        // Both stacks must be popped before `attach`, so that it sees the parent and the parent's
        // waiting key rather than those of the container being closed.
        open_.pop_back();
        keys_.pop_back();
        attach(std::move(n));
        return true;
    }

    void attach(Node n) {
        if (open_.empty()) {
            root_ = std::move(n);
            return;
        }
        Node& parent = open_.back();
        if (parent.kind == Node::Kind::Array) {
            parent.items.push_back(std::move(n));
        } else {
            // Key and value are pushed together, which keeps `keys` and `items` at equal length,
            // as `read_record` relies on when it uses one index for both.
            parent.keys.push_back(std::move(keys_.back()));
            parent.items.push_back(std::move(n));
        }
    }

    int keep_depth_;
    int skip_depth_ = 0;
    std::vector<Node> open_;
    // Runs parallel to `open_`, one slot per open container; the slot of an array stays unused.
    std::vector<std::string> keys_;
    Node root_;
    std::string error_;
};

}  // namespace

std::expected<Node, std::string> parse(std::string_view text, int keep_depth) {
    // The JSON library would step over a byte-order mark silently; the files we read never carry
    // one, so its presence means the file is not ours.
    if (text.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected("expected value at line 1 column 1 (byte-order mark)");
    }
    // The JSON library takes a NUL byte for the end of the input and would accept whatever
    // follows it. Valid JSON never holds a raw NUL (inside strings it must be escaped), so one
    // anywhere means the text is not a single JSON value.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return std::unexpected(fmt::format("unexpected NUL byte at offset {}", nul));
    }
    TreeBuilder builder(keep_depth);
    bool ok = false;
    try {
        // The `true` makes the parser refuse text after the value, and the `false` makes it treat
        // comments as errors.
        ok = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, true,
                             false);
    } catch (const std::exception& ex) {
        return std::unexpected(std::string(ex.what()));
    }
    if (!ok) {
        return std::unexpected(builder.error().empty() ? std::string("invalid JSON")
                                                       : builder.error());
    }
    return builder.take_root();
}

std::string_view kind_name(Node::Kind kind) {
    switch (kind) {
        case Node::Kind::Null:
            return "null";
        case Node::Kind::Boolean:
            return "boolean";
        case Node::Kind::Integer:
            return "integer";
        case Node::Kind::Float:
            return "floating point";
        case Node::Kind::String:
            return "string";
        case Node::Kind::Array:
            return "sequence";
        case Node::Kind::Object:
            return "map";
    }
    fatal("Unexpected index");
}

std::expected<void, std::string> read_record(const Node& node, std::span<const Field> fields,
                                             std::string_view record, std::string_view where,
                                             const FieldSetter& set) {
    if (node.kind == Node::Kind::Array && node.kept) {
        // The array form has no names to tell which field is absent, so optional fields must be
        // present too: two items for three fields are refused.
        if (node.items.size() != fields.size()) {
            return std::unexpected(fmt::format("invalid length {}, expected {} with {} element{}",
                                               node.items.size(), record, fields.size(),
                                               fields.size() == 1 ? "" : "s"));
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (auto r = set(i, node.items[i]); !r) {
                return r;
            }
        }
        return {};
    }
    // A container that was not kept has lost its contents and cannot be read as a record, so the
    // keep depth given to `parse` must reach the record itself.
    if (node.kind != Node::Kind::Object || !node.kept) {
        return std::unexpected(fmt::format("invalid type: {}, expected {}{}{}",
                                           kind_name(node.kind), record,
                                           where.empty() ? "" : " for ", where));
    }
    std::vector<bool> seen(fields.size(), false);
    for (std::size_t m = 0; m < node.items.size(); ++m) {
        const std::string& key = node.keys[m];
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (key != fields[i].name) {
                continue;
            }
            // The check comes before the setter, so the second of two equal keys is refused
            // without its value being passed on.
            if (seen[i]) {
                return std::unexpected(fmt::format("duplicate field `{}`", key));
            }
            seen[i] = true;
            // In the object form the setter runs in the order of the text, not the declared order,
            // so it must not depend on earlier fields being set.
            if (auto r = set(i, node.items[m]); !r) {
                return r;
            }
        }
    }
    // Missing fields show up after the setter has run for those present, so on an error the
    // caller's target may already be partly filled.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && !fields[i].optional) {
            return std::unexpected(fmt::format("missing field `{}`", fields[i].name));
        }
    }
    return {};
}

}  // namespace tarmel::strict_json
