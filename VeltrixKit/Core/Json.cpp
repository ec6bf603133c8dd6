/*
 * Turns JSON text into values that carry their coding path, and turns nodes or streamed calls back
 * into text. Parsing rests on QJsonDocument, whose errors become a DecodingError with a byte
 * offset that placed() can turn into a line and column. Typed reads fail with the value's own
 * path, so a mismatch deep in a document names its place. Writer walks a finished Node tree while
 * TextWriter emits as it is called; both go through the same string and line-break helpers, which
 * keeps their layout alike.
 */
#include "VeltrixKit/Core/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <stdexcept>

namespace veltrix::json {

namespace {

// Member steps add a dot and their name, index steps a bracketed number: sets, store, frames, 2
// builds ".sets.store.frames[2]" before the leading dot is cut.
std::string pathText(const CodingPath& path) {
    std::string text;
    for (const CodingKey& key : path) {
        if (key.isIndex()) {
            text += "[" + std::to_string(std::get<int>(key.key)) + "]";
        } else {
            text += "." + std::get<std::string>(key.key);
        }
    }
    // A path that starts with an index has no dot to lose and keeps its "[0]". An empty path gives
    // empty text, which DecodingError takes as having no location to show.
    const auto firstKept = text.find_first_not_of('.');
    return firstKept == std::string::npos ? std::string() : text.substr(firstKept);
}

// How the reader names what it found, for mismatch messages.
std::string foundText(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool: return "a boolean";
        case QJsonValue::Double: return "a number";
        case QJsonValue::String: return "a string";
        case QJsonValue::Array: return "an array";
        case QJsonValue::Object: return "an object";
        case QJsonValue::Null:
        case QJsonValue::Undefined: break;
    }
    return "null";
}

const std::string kNotJson = "The given data was not valid JSON.";

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Qt refuses a well-formed number it cannot hold (1e400) with the same code as
// a malformed one; name the number when it is well-formed so the user can find it.
std::string illegalNumberText(const QByteArray& bytes, int offset) {
    // The offset may fall inside the number, so the scan runs right to the token's end and then
    // left to its start. In "[1e400]" with offset 3, end moves to 6 and begin back to 1, which
    // gives "1e400".
    int end = std::clamp(offset, 0, static_cast<int>(bytes.size()));
    while (end < bytes.size() && isNumberChar(bytes[end])) ++end;
    int begin = std::min(end, offset);
    while (begin > 0 && isNumberChar(bytes[begin - 1])) --begin;
    const std::string token = bytes.mid(begin, end - begin).toStdString();
    // JSON's own number grammar: no plus sign in front, no leading zeros, digits on both sides of
    // a point. Tokens such as "01" or "1." fail it and keep the general message, since their
    // trouble is form and not size.
    static const std::regex number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
    if (token.empty() || token.size() > 64 || !std::regex_match(token, number)) return kNotJson;
    return "The given data was not valid JSON: the number " + token + " is out of range.";
}

// `offsetShift`: bytes in front of `bytes` in the text Qt read; `skipped`: bytes of the input in front of `bytes`.
[[noreturn]] void throwCorrupted(const QJsonParseError& error, const QByteArray& bytes, int offsetShift, int skipped) {
    std::string description = kNotJson;
    switch (error.error) {
        case QJsonParseError::DeepNesting:
            description = "The given data was not valid JSON: it is nested too deeply.";
            break;
        case QJsonParseError::IllegalUTF8String:
            description = "The given data was not valid JSON: it is not UTF-8 text.";
            break;
        case QJsonParseError::IllegalNumber:
            description = illegalNumberText(bytes, error.offset - offsetShift);
            break;
        default:
            break;
    }
    // Taking off the shift gives a position within bytes; the bracket added at the end can put
    // Qt's offset past the last byte, hence the clamp. Adding skipped then counts from the start
    // of the caller's input: a Qt offset of 5 with a shift of 1 and a 3-byte mark becomes 7.
    const int offset = std::clamp(error.offset - offsetShift, 0, static_cast<int>(bytes.size()));
    throw DecodingError(DecodingError::Kind::DataCorrupted, {}, description).at(offset + skipped);
}

}  // namespace

DecodingError::DecodingError(Kind kind, CodingPath path, std::string description, std::string missingKey)
    : kind_(kind), path_(std::move(path)), description_(std::move(description)), missingKey_(std::move(missingKey)) {
    // Read from path_, because the parameter was moved from above. The whole message is put
    // together here since what() must not throw and hands out a pointer into it.
    const std::string location = pathText(path_);
    what_ = location.empty() ? description_ : location + ": " + description_;
}

DecodingError placed(const DecodingError& error, const std::string& file, const QByteArray& bytes) {
    if (!error.offset() || error.kind() != DecodingError::Kind::DataCorrupted || !error.codingPath().empty()) return error;
    std::int64_t line = 1, column = 1;
    for (std::int64_t i = 0; i < *error.offset() && i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(static_cast<qsizetype>(i)));
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;  // a continuation byte belongs to the character before it
        }
    }
    DecodingError out(error.kind(), {},
                      file + ", line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                          error.description());
    // Place an error only once: the result still has an offset and an empty path, so a second call
    // would put another place in front.
    return out.at(*error.offset());
}

// ---- Reading

Value Value::parse(const QByteArray& input) {
    // Some editors start UTF-8 files with a byte-order mark; it carries no meaning.
    const int skipped = input.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArray bytes = input.mid(skipped);
    QJsonParseError error{};
    const qsizetype start = std::find_if(bytes.begin(), bytes.end(), [](char c) {
                                return c != ' ' && c != '\t' && c != '\n' && c != '\r';
                            }) - bytes.begin();
    const bool container = start < bytes.size() && (bytes[start] == '[' || bytes[start] == '{');
    // A container is parsed as it stands, which saves the copy with added brackets and leaves Qt's
    // offsets unshifted.
    if (container) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError) throwCorrupted(error, bytes, 0, skipped);
        return Value(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), {});
    }
    // QJsonDocument only takes arrays and objects at the top; a lone scalar is
    // still a JSON text, so read it as the one element of an array.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    // The shift of 1 stands for the opening bracket added in front of the text.
    if (error.error != QJsonParseError::NoError) throwCorrupted(error, bytes, 1, skipped);
    // Text such as "1, 2" also parses between the added brackets, as two elements, so the count
    // has to be exactly one.
    const QJsonArray wrapped = doc.array();
    // Nothing but blanks: reading stopped at the end.
    if (wrapped.size() != 1) throw DecodingError(DecodingError::Kind::DataCorrupted, {}, kNotJson).at(skipped + bytes.size());
    return Value(wrapped.at(0), {});
}

// Undefined counts as null, so callers have a single empty case to test.
bool Value::isNull() const { return value_.isNull() || value_.isUndefined(); }

namespace {

// Typed reads call this once their type test has failed, and need no else branch because it never
// returns. Null is tested first, or it would be reported as a wrong type.
[[noreturn]] void mismatch(const Value& v, std::string_view expected) {
    if (v.isNull()) {
        v.fail(DecodingError::Kind::ValueNotFound,
               "Expected " + std::string(expected) + " value but found null instead.");
    }
    v.fail(DecodingError::Kind::TypeMismatch,
           "Expected to decode " + std::string(expected) + " but found " + foundText(v.raw()) + " instead.");
}

}  // namespace

std::string Value::string() const { return qstring().toStdString(); }

QString Value::qstring() const {
    if (!value_.isString()) mismatch(*this, "String");
    return value_.toString();
}

double Value::number() const {
    if (!value_.isDouble()) mismatch(*this, "Double");
    return value_.toDouble();
}

std::int64_t Value::integer() const {
    if (!value_.isDouble()) mismatch(*this, "Int");
    const double d = value_.toDouble();
    // toInteger keeps the exact digits Qt read for whole numbers within 64 bits.
    constexpr std::int64_t sentinel = INT64_MIN;
    // The sentinel comes back both for numbers that have no 64-bit integer and for a real -2^63,
    // so the double has to settle which one it was.
    const std::int64_t i = value_.toInteger(sentinel);
    const bool whole = std::isfinite(d) && std::trunc(d) == d;
    // 1.5 fails the whole test. 1e300 is whole but yields the sentinel while d is not -2^63, so it
    // is refused too; -9223372036854775808 yields the sentinel with a matching d and passes.
    if (!whole || (i == sentinel && d != -9223372036854775808.0)) {
        fail(DecodingError::Kind::TypeMismatch, "Parsed JSON number <" + formatNumber(d) + "> does not fit in Int.");
    }
    return i;
}

int Value::intValue() const {
    // Fractions and numbers beyond 64 bits already throw here, which leaves only the narrower
    // range to test.
    const std::int64_t i = integer();
    if (i < INT32_MIN || i > INT32_MAX) {
        fail(DecodingError::Kind::TypeMismatch, "Parsed JSON number <" + std::to_string(i) + "> does not fit in Int.");
    }
    return static_cast<int>(i);
}

bool Value::boolean() const {
    if (!value_.isBool()) mismatch(*this, "Bool");
    return value_.toBool();
}

namespace {

// `path` and one more step, allocated once.
CodingPath jsonPathJoined(const CodingPath& path, CodingKey step) {
    CodingPath p;
    // Copying the path and then pushing could allocate twice, as a copy need not have spare room.
    // This runs for each array element read, so it adds up.
    p.reserve(path.size() + 1);
    p.assign(path.begin(), path.end());
    p.push_back(std::move(step));
    return p;
}

}  // namespace

std::vector<Value> Value::array() const {
    if (!value_.isArray()) mismatch(*this, "Array");
    const QJsonArray a = value_.toArray();
    std::vector<Value> out;
    out.reserve(static_cast<std::size_t>(a.size()));
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Element 2 of an array at sets.store.frames gets the path sets.store.frames[2], and its
        // own failed reads then report that place.
        out.emplace_back(a.at(i), jsonPathJoined(path_, CodingKey::index(static_cast<int>(i))));
    }
    return out;
}

std::vector<std::pair<std::string, Value>> Value::members() const {
    expectObject();
    const QJsonObject o = value_.toObject();
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(static_cast<std::size_t>(o.size()));
    for (auto it = o.begin(); it != o.end(); ++it) {
        std::string key = it.key().toStdString();
        CodingPath p = path_;
        // The path takes its own copy of the key before the key is moved into the pair.
        p.push_back(CodingKey::member(key));
        out.emplace_back(std::move(key), Value(it.value(), std::move(p)));
    }
    // Comparing std::string goes by unsigned bytes. That differs from QString's UTF-16 order
    // beyond U+FFFF: U+1F600 starts with D83D and sorts before U+FB01 there, but in UTF-8 it
    // starts with F0 and sorts after EF.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void Value::expectObject() const {
    if (!value_.isObject()) mismatch(*this, "Object");
}

namespace {

// The member under `key`, found once; the record keys are plain ASCII, read without a copy.
std::optional<QJsonValue> member(const QJsonObject& object, std::string_view key) {
    // Latin-1 and UTF-8 agree only below 0x80. A Latin-1 view of a two-byte "é" would look for two
    // characters and miss the key.
    const bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const auto found = ascii ? object.constFind(QLatin1StringView(key.data(), static_cast<qsizetype>(key.size())))
                             : object.constFind(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    // No result means the key is absent. A key set to null still returns a value, which contains()
    // counts as present and optional() treats as nothing.
    if (found == object.constEnd()) return std::nullopt;
    return found.value();
}

}  // namespace

bool Value::contains(std::string_view key) const {
    expectObject();
    return member(value_.toObject(), key).has_value();
}

Value Value::required(std::string_view key) const {
    expectObject();
    std::optional<QJsonValue> v = member(value_.toObject(), key);
    if (!v) {
        // The error is placed at the object that lacks the key, with the key's name carried
        // separately. It is thrown directly because fail() has no way to pass that name.
        throw DecodingError(DecodingError::Kind::KeyNotFound, path_,
                            "No value associated with key \"" + std::string(key) + "\".", std::string(key));
    }
    return Value(std::move(*v), jsonPathJoined(path_, CodingKey::member(std::string(key))));
}

std::optional<Value> Value::optional(std::string_view key) const {
    expectObject();
    std::optional<QJsonValue> v = member(value_.toObject(), key);
    if (!v || v->isNull() || v->isUndefined()) return std::nullopt;
    return Value(std::move(*v), jsonPathJoined(path_, CodingKey::member(std::string(key))));
}

void Value::fail(DecodingError::Kind kind, std::string description) const {
    throw DecodingError(kind, path_, std::move(description));
}

// ---- Building

Node Node::array() {
    Node n;
    n.type_ = Type::Array;
    return n;
}

Node Node::object() {
    Node n;
    n.type_ = Type::Object;
    return n;
}

Node& Node::push(Node item) {
    // A null node becomes an array on its first push, so a default Node can be filled directly. A
    // list that may stay empty must start from Node::array(), or it is written as null.
    if (type_ == Type::Null) type_ = Type::Array;
    if (type_ != Type::Array) throw std::logic_error("json::Node::push on a value that is not an array");
    items_.push_back(std::move(item));
    return *this;
}

Node& Node::set(std::string key, Node value) {
    // As with push, a null node takes its type from first use; an object that may stay empty must
    // start from Node::object().
    if (type_ == Type::Null) type_ = Type::Object;
    if (type_ != Type::Object) throw std::logic_error("json::Node::set on a value that is not an object");
    // A repeated key keeps its position and takes the new value. This is what keeps keys unique in
    // members_; the writer does not look for duplicates.
    for (auto& member : members_) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    // Records have a dozen members or so; growing one by one moves every member each time.
    if (members_.empty()) members_.reserve(8);
    members_.emplace_back(std::move(key), std::move(value));
    return *this;
}

bool Node::contains(std::string_view key) const {
    // A node that is not an object has no members and gives false, where Value::contains would
    // throw.
    return std::any_of(members_.begin(), members_.end(), [&](const auto& m) { return m.first == key; });
}

// ---- Writing

std::string formatNumber(double value) {
    // JSON has no notation for infinity or NaN, so there is no text to fall back on.
    if (!std::isfinite(value)) throw EncodingError("JSON cannot hold the number " + std::to_string(value) + ".");
    constexpr double wholeLimit = 9007199254740992.0;  // 2^53: every whole double up to here is exact
    // The limit also keeps the cast to a 64-bit integer below within range.
    if (std::trunc(value) == value && std::fabs(value) <= wholeLimit) {
        // Negative zero equals 0 and would lose its sign in the integer cast, so it is written by
        // hand.
        if (value == 0) return std::signbit(value) ? "-0" : "0";
        return std::to_string(static_cast<std::int64_t>(value));
    }
    // The shortest digits that read back as the same double, laid out the way
    // JSON texts usually show numbers: plain decimals from 1e-6 up to 1e21,
    // an exponent outside that ("1e-7", "1e+21").
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back the same, whatever
    // the locale: 1234.5 becomes "1.2345e+03". The buffer is ample for that form, so the result
    // code is not looked at.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string sci(buffer, result.ptr);
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (sci[i] >= '0' && sci[i] <= '9') digits += sci[i];
    }
    const bool negative = sci[0] == '-';
    const int exponent = std::stoi(sci.substr(e + 1));
    const int k = static_cast<int>(digits.size());
    // For 0.0002 the text is "2e-04": digits "2", exponent -4, so n is -3 and three zeros go
    // between the point and the digit.
    const int n = exponent + 1;  // position of the decimal point after the first digit
    std::string out = negative ? "-" : "";
    // All digits stand before the point, and zeros fill up to it: 1e20 has k 1 and n 21, so 20
    // zeros follow the 1. 1e21 has n 22 and falls through to the exponent form.
    if (k <= n && n <= 21) {
        out += digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        // The sign is written apart from the size, and to_string pads nothing, so "e-07" from
        // to_chars comes out as "e-7".
        out += (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
    }
    return out;
}

namespace {

// Appends `s` as a JSON string. Throws EncodingError for text that is not UTF-8.
void appendJsonString(std::string& out, std::string_view s, const WriteOptions& options);

void appendJsonNewline(std::string& out, const WriteOptions& options, int depth) {
    // Compact output gets nothing here, so callers can ask for a break without testing the option
    // themselves.
    if (!options.pretty) return;
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

// Walks a finished node tree and appends its text to a string the caller owns. The options and the
// string are held by reference, so both must outlive the writer; write() and TextWriter::value
// make one for a single call.
class Writer {
public:
    Writer(const WriteOptions& options, std::string& out) : options_(options), out_(out) {}

    // The depth is the level the value itself sits at: its items are indented one level further,
    // and its closing bracket comes back to it. Each level of nesting is one more round of
    // recursion.
    void write(const Node& node, int depth) {
        switch (node.type_) {
            case Node::Type::Null: out_ += "null"; break;
            case Node::Type::Bool: out_ += node.bool_ ? "true" : "false"; break;
            case Node::Type::Integer: out_ += std::to_string(node.int_); break;
            case Node::Type::Double: out_ += formatNumber(node.double_); break;
            case Node::Type::String: appendJsonString(out_, node.string_, options_); break;
            case Node::Type::Array: writeArray(node, depth); break;
            case Node::Type::Object: writeObject(node, depth); break;
        }
    }

private:
    void newline(int depth) { appendJsonNewline(out_, options_, depth); }

    void writeArray(const Node& node, int depth) {
        // An empty array stays on one line even in pretty output; the breaks below would split its
        // brackets.
        if (node.items_.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const Node& item : node.items_) {
            if (!first) out_ += ',';
            first = false;
            newline(depth + 1);
            write(item, depth + 1);
        }
        newline(depth);
        out_ += ']';
    }

    void writeObject(const Node& node, int depth) {
        if (node.members_.empty()) {
            out_ += "{}";
            return;
        }
        // std::string compares as unsigned bytes, which is UTF-8 byte order.
        const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        out_ += '{';
        // Records build their members in key order already; only others need an order of their own.
        if (!options_.sortKeys || std::is_sorted(node.members_.begin(), node.members_.end(), byKey)) {
            for (const auto& m : node.members_) writeMember(m, depth, &m == &node.members_.front());
        } else {
            // Sorting pointers leaves the const node untouched and copies no subtree.
            std::vector<const std::pair<std::string, Node>*> order;
            order.reserve(node.members_.size());
            for (const auto& m : node.members_) order.push_back(&m);
            std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return byKey(*a, *b); });
            // The first member in sorted order need not be the first in the node, so the comma
            // test goes by the front of this list.
            for (const auto* m : order) writeMember(*m, depth, m == order.front());
        }
        newline(depth);
        out_ += '}';
    }

    void writeMember(const std::pair<std::string, Node>& member, int depth, bool first) {
        if (!first) out_ += ',';
        newline(depth + 1);
        appendJsonString(out_, member.first, options_);
        out_ += options_.pretty ? ": " : ":";
        write(member.second, depth + 1);
    }

    const WriteOptions& options_;
    std::string& out_;
};

namespace {

void appendJsonString(std::string& out, std::string_view s, const WriteOptions& options) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Runs of ASCII characters that need no escape go in at once; each
    // other character is checked as it comes.
    const auto plain = [&](unsigned char c) {
        // A slash leaves the fast run only when it has to be escaped.
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && (c != '/' || !options.escapeSlashes);
    };
    for (std::size_t i = 0; i < s.size();) {
        std::size_t run = i;
        while (run < s.size() && plain(static_cast<unsigned char>(s[run]))) ++run;
        out.append(s, i, run - i);
        if (run == s.size()) break;
        // The next round starts behind the character handled now. For the text ab"c, "ab" goes in
        // whole, then the escaped quote, then "c".
        i = run + 1;
        const char ch = s[run];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            const std::optional<Utf8Char> character = utf8CharAt(s.substr(run));
            // By now part of the string is already in out, so whoever catches this should drop the
            // output.
            if (!character) throw EncodingError("A text to write is not valid UTF-8.");
            out.append(s, run, static_cast<std::size_t>(character->length));
            i = run + static_cast<std::size_t>(character->length);
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '/':
                out += options.escapeSlashes ? "\\/" : "/";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

}  // namespace

std::optional<Utf8Char> utf8CharAt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char c = p[0];
    int extra;
    std::uint32_t code;
    if (c < 0x80) {
        return Utf8Char{c, 1};
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        code = c & 0x07;
    } else {
        // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up cannot start a character.
        return std::nullopt;
    }
    // Tested before the loop reads p[i], so a sequence cut short at the end does not read past the
    // view.
    if (text.size() <= static_cast<std::size_t>(extra)) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // The smallest code point that needs each length, looked up by the number of extra bytes. C0
    // AF decodes to 0x2F, below 0x80, so this longer spelling of a slash is refused.
    static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return Utf8Char{code, extra + 1};
}

// ---- Writing as it goes

TextWriter::TextWriter(const WriteOptions& options) : options_(options) {}

// Runs before each key and each value and writes whatever must separate it from the text before. A
// value right after its key needs nothing, as key() has already put the colon; inside a container,
// a comma goes in front of all but the first item, then the line break.
void TextWriter::item() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (open_.empty()) return;
    if (open_.back()) out_ += ',';
    open_.back() = true;
    appendJsonNewline(out_, options_, static_cast<int>(open_.size()));
}

void TextWriter::begin(char bracket) {
    // Must come before the push: the new container is itself an item of the one around it, and the
    // comma and indentation belong to that outer level.
    item();
    out_ += bracket;
    open_.push_back(false);
}

void TextWriter::end(char bracket) {
    // Needs an open container, since back() and pop_back() on an empty vector are undefined. The
    // kind of bracket is not compared with the one that opened it.
    const bool any = open_.back();
    open_.pop_back();
    // The level is popped first, so the closing bracket lines up with the line that opened it.
    // With no items there is no break, which gives "{}" and "[]" as Writer does.
    if (any) appendJsonNewline(out_, options_, static_cast<int>(open_.size()));
    out_ += bracket;
}

void TextWriter::key(std::string_view name) {
    item();
    appendJsonString(out_, name, options_);
    out_ += options_.pretty ? ": " : ":";
    // Tells the next item() that it is this key's value and takes no comma or line break.
    afterKey_ = true;
}

void TextWriter::value(std::string_view text) {
    item();
    appendJsonString(out_, text, options_);
}

void TextWriter::value(std::int64_t number) {
    item();
    out_ += std::to_string(number);
}

void TextWriter::value(bool flag) {
    item();
    out_ += flag ? "true" : "false";
}

void TextWriter::value(const Node& node) {
    item();
    // The number of open containers is the depth of this value, so a nested node is indented to
    // fit. Its own keys are sorted if the options say so, unlike those given to key(), which stay
    // in call order.
    Writer(options_, out_).write(node, static_cast<int>(open_.size()));
}

QByteArray TextWriter::bytes() const {
    // The line feed goes on the copy and not on out_, so taking the bytes does not disturb later
    // writing.
    QByteArray text = QByteArray::fromStdString(out_);
    if (options_.trailingNewline) text += '\n';
    return text;
}

QByteArray write(const Node& node, const WriteOptions& options) {
    // Builds into a local string, so an EncodingError leaves the caller with no partial text.
    std::string text;
    Writer(options, text).write(node, 0);
    if (options.trailingNewline) text += '\n';
    return QByteArray::fromStdString(text);
}

}  // namespace veltrix::json
