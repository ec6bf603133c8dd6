#pragma once
// The engine's JSON module: a reader that knows where each value sits in the
// document (so errors can say "sets.store.frames[2]: ..."), and a writer with
// the byte-exact options the system's files need. Reading and writing
// records with it is in JsonCoding.h.

#include "VeltrixKit/Core/JsonFwd.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace veltrix::json {

// One step of a coding path: a member name or an array position.
struct CodingKey {
    std::variant<std::string, int> key;

    static CodingKey member(std::string name) { return {std::move(name)}; }
    static CodingKey index(int position) { return {position}; }
    bool isIndex() const { return std::holds_alternative<int>(key); }
    bool operator==(const CodingKey&) const = default;
};
using CodingPath = std::vector<CodingKey>;

class DecodingError : public std::exception {
public:
    enum class Kind { KeyNotFound, TypeMismatch, ValueNotFound, DataCorrupted };

    DecodingError(Kind kind, CodingPath path, std::string description, std::string missingKey = {});

    Kind kind() const { return kind_; }
    const CodingPath& codingPath() const { return path_; }
    // The reader's own description of the problem (not including the location).
    const std::string& description() const { return description_; }
    // For KeyNotFound: the key that was missing.
    const std::string& missingKey() const { return missingKey_; }
    // For text that isn't JSON: the byte of the input where reading stopped, when known.
    const std::optional<std::int64_t>& offset() const { return offset_; }
    DecodingError& at(std::int64_t offset) {
        offset_ = offset;
        return *this;
    }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    CodingPath path_;
    std::string description_;
    std::string missingKey_;
    std::string what_;
    std::optional<std::int64_t> offset_;
};

// A file of a newer schemaVersion than this build reads: its fields may mean
// what this build doesn't know, so it is refused, never read as this build's.
// Callers that set an unreadable file aside leave this one where it is.
class NewerSchemaError : public DecodingError {
public:
    // Located at the file's schemaVersion.
    NewerSchemaError(std::int64_t version, std::int64_t current);
    // The same, naming the file in place of the location.
    NewerSchemaError inFile(const std::string& file) const;
    // Throws when `version` is above `current`.
    static void check(std::int64_t version, std::int64_t current);

private:
    NewerSchemaError(CodingPath path, std::string description, std::int64_t version, std::int64_t current);
    std::int64_t version_;
    std::int64_t current_;
};

// Text that isn't JSON, placed in its file: "<file>, line 3, column 7: " and
// the reader's description, lines and columns counting characters. Other
// errors, and errors without an offset, come back as they are.
DecodingError placed(const DecodingError& error, const std::string& file, const QByteArray& bytes);

struct Document;
// What a parsed value is.
enum class ValueKind : std::uint8_t { null, falseValue, trueValue, number, string, array, object };

// A read-only view of one parsed value together with its coding path.
class Value {
public:
    // Parses a whole document (a lone scalar too; a leading byte-order mark is
    // skipped). Malformed bytes, or nesting deeper than the reader allows (1024
    // levels), throw DataCorrupted with an empty path. The document keeps the
    // bytes (shared, not copied) and a small index of where each value is.
    static Value parse(const QByteArray& bytes);

    Value() = default;

    const CodingPath& path() const { return path_; }
    // The value as Qt holds it, made anew on each call.
    QJsonValue raw() const;

    bool isNull() const;
    bool isString() const;
    bool isNumber() const;
    bool isBool() const;
    bool isArray() const;
    bool isObject() const;

    // Typed reads. A null value throws ValueNotFound, another type TypeMismatch,
    // both at this value's path.
    std::string string() const;
    QString qstring() const;
    double number() const;
    std::int64_t integer() const;  // a whole number within range, else TypeMismatch
    int intValue() const;          // likewise, within int's range
    bool boolean() const;
    std::vector<Value> array() const;
    // Object members, ordered by the UTF-8 bytes of their keys (the order of
    // members in a file carries no meaning); of a key given twice, the last.
    std::vector<std::pair<std::string, Value>> members() const;
    // The same members one at a time, each value made only when its turn
    // comes: an object of many members costs no list of them all.
    void eachMember(const std::function<void(std::string key, const Value& value)>& visit) const;

    // Object access; this value must be an object (else TypeMismatch).
    bool contains(std::string_view key) const;   // present, even if null
    Value required(std::string_view key) const;  // absent: KeyNotFound; reading a null result throws ValueNotFound
    std::optional<Value> optional(std::string_view key) const;  // absent or null: nothing

    // For record decoders that reject a value they understand the type of
    // (an unknown enumeration raw value, say).
    [[noreturn]] void fail(DecodingError::Kind kind, std::string description) const;

private:
    Value(std::shared_ptr<const Document> doc, std::uint32_t at, CodingPath path);
    ValueKind kind() const;
    void expectObject() const;
    std::optional<std::uint32_t> memberAt(std::string_view key) const;
    std::optional<std::int64_t> exactInteger() const;
    double numberValue() const;

    std::shared_ptr<const Document> doc_;  // none: null
    std::uint32_t at_ = 0;
    CodingPath path_;
};

class EncodingError : public std::exception {
public:
    explicit EncodingError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// An ordered JSON value to write. Objects keep insertion order; the writer
// sorts keys when asked to.
class Node {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };

    Node() = default;
    Node(std::nullptr_t) {}
    Node(bool b) : type_(Type::Bool), bool_(b) {}
    Node(int i) : type_(Type::Integer), int_(i) {}
    Node(std::int64_t i) : type_(Type::Integer), int_(i) {}
    Node(double d) : type_(Type::Double), double_(d) {}
    // Other integer types (qint64, std::size_t) would otherwise be ambiguous.
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
                                            !std::is_same_v<I, int> && !std::is_same_v<I, std::int64_t>,
                                        int> = 0>
    Node(I i) : type_(Type::Integer), int_(static_cast<std::int64_t>(i)) {}
    Node(const char* s) : type_(Type::String), string_(s) {}
    Node(std::string_view s) : type_(Type::String), string_(s) {}
    Node(std::string s) : type_(Type::String), string_(std::move(s)) {}
    Node(const QString& s) : type_(Type::String), string_(s.toStdString()) {}

    static Node array();
    static Node object();

    Type type() const { return type_; }
    Node& push(Node item);                   // arrays
    Node& set(std::string key, Node value);  // objects: replaces an existing key in place
    bool contains(std::string_view key) const;
    const std::vector<Node>& items() const { return items_; }
    const std::vector<std::pair<std::string, Node>>& members() const { return members_; }
    bool operator==(const Node&) const = default;

private:
    friend class Writer;
    // Where each key of a large object stands, so building an object of many
    // thousand members (a project's flows) is not quadratic. Made once the
    // object outgrows a scan; a copy of the node makes its own.
    class KeyIndex {
    public:
        KeyIndex() = default;
        KeyIndex(const KeyIndex& other)
            : at_(other.at_ ? std::make_unique<std::unordered_map<std::string, std::size_t>>(*other.at_) : nullptr) {}
        KeyIndex(KeyIndex&&) noexcept = default;
        KeyIndex& operator=(const KeyIndex& other) {
            if (this != &other) *this = KeyIndex(other);
            return *this;
        }
        KeyIndex& operator=(KeyIndex&&) noexcept = default;
        bool operator==(const KeyIndex&) const { return true; }  // a cache: never part of the value
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> at_;
    };
    std::optional<std::size_t> find(std::string_view key) const;

    Type type_ = Type::Null;
    bool bool_ = false;
    std::int64_t int_ = 0;
    double double_ = 0;
    std::string string_;
    std::vector<Node> items_;
    std::vector<std::pair<std::string, Node>> members_;
    KeyIndex index_;
};

struct WriteOptions {
    bool pretty = true;            // two-space indentation, one member per line
    bool sortKeys = true;          // by the UTF-8 bytes of the keys
    bool escapeSlashes = false;    // write "/" as "\/"
    bool trailingNewline = false;  // end with one line feed
};

// Writes a node. Non-finite numbers and texts that are not UTF-8 throw
// EncodingError. Numbers are written locale-free, shortest round-trip; a double
// holding a whole number within 2^53 is written without a fraction ("15", not
// "15.0"); others are plain decimals from 1e-6 up to 1e21 ("0.0002") and take
// an exponent outside that ("1e-7", "1e+21").
QByteArray write(const Node& node, const WriteOptions& options = {});

// One character of UTF-8 text: its code point and its length in bytes.
struct Utf8Char {
    std::uint32_t code;
    int length;
};
// The character `text` starts with; nothing for a malformed or overlong
// sequence, a surrogate or a code point beyond U+10FFFF.
std::optional<Utf8Char> utf8CharAt(std::string_view text);
// Appends a code point (at most U+10FFFF, no surrogate) as UTF-8.
void appendUtf8(std::string& out, std::uint32_t code);
// The character a one-letter escape of a JSON string stands for ('n' for a
// line feed, '/' for itself); none for 'u' and letters JSON doesn't define.
std::optional<char> escapedCharacter(char letter);

// Writes a document as it goes, in the same bytes write() gives the same
// values, without building nodes first: for files of thousands of records.
// The caller writes each object's keys in the order write() would (sorted
// when the options sort), and every begin has its end.
class TextWriter {
public:
    explicit TextWriter(const WriteOptions& options);

    void beginObject() { begin('{'); }
    void endObject() { end('}'); }
    void beginArray() { begin('['); }
    void endArray() { end(']'); }
    void key(std::string_view name);  // in an object, before its value
    void value(std::string_view text);
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(const char* text) { value(std::string_view(text)); }
    void value(std::int64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(bool flag);
    void value(const Node& node);  // a built value, laid out at this depth

    // One member: what Node::set does for a node.
    template <class T>
    void set(std::string_view name, const T& item) {
        key(name);
        value(item);
    }

    QByteArray bytes() const;

private:
    void item();
    void begin(char bracket);
    void end(char bracket);

    const WriteOptions options_;
    std::string out_;
    std::vector<bool> open_;  // per open container: whether it has an item yet
    bool afterKey_ = false;
};

// The number text the writer uses, for callers that show numbers as the files do.
std::string formatNumber(double value);

}  // namespace veltrix::json
