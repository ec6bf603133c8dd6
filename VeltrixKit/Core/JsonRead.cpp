// Reading JSON: parsing a document once, then typed reads that know the
// path of every value, and the decoding errors that name it.

#include "VeltrixKit/Core/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <regex>
#include <unordered_set>

namespace veltrix::json {

namespace {

std::string pathText(const CodingPath& path) {
    std::string text;
    for (const CodingKey& key : path) {
        if (key.isIndex()) {
            text += "[" + std::to_string(std::get<int>(key.key)) + "]";
        } else {
            text += "." + std::get<std::string>(key.key);
        }
    }
    const auto firstKept = text.find_first_not_of('.');
    return firstKept == std::string::npos ? std::string() : text.substr(firstKept);
}

const std::string kNotJson = "The given data was not valid JSON.";

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Qt refuses a well-formed number it cannot hold (1e400) with the same code as
// a malformed one; name the number when it is well-formed so the user can find it.
std::string illegalNumberText(const QByteArray& bytes, int offset) {
    int end = std::clamp(offset, 0, static_cast<int>(bytes.size()));
    while (end < bytes.size() && isNumberChar(bytes[end])) ++end;
    int begin = std::min(end, offset);
    while (begin > 0 && isNumberChar(bytes[begin - 1])) --begin;
    const std::string token = bytes.mid(begin, end - begin).toStdString();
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
    case QJsonParseError::IllegalNumber: description = illegalNumberText(bytes, error.offset - offsetShift); break;
    default: break;
    }
    const int offset = std::clamp(error.offset - offsetShift, 0, static_cast<int>(bytes.size()));
    throw DecodingError(DecodingError::Kind::DataCorrupted, {}, description).at(offset + skipped);
}

}  // namespace

DecodingError::DecodingError(Kind kind, CodingPath path, std::string description, std::string missingKey)
    : kind_(kind), path_(std::move(path)), description_(std::move(description)), missingKey_(std::move(missingKey)) {
    const std::string location = pathText(path_);
    what_ = location.empty() ? description_ : location + ": " + description_;
}

namespace {
std::string newerSentence(const std::string& file, std::int64_t version, std::int64_t current) {
    return file + " was written by a newer Veltrix (schemaVersion " + std::to_string(version) + "; this one reads " +
           std::to_string(current) + ")";
}
}  // namespace

NewerSchemaError::NewerSchemaError(CodingPath path, std::string description, std::int64_t version, std::int64_t current)
    : DecodingError(Kind::DataCorrupted, std::move(path), std::move(description)),
      version_(version),
      current_(current) {}

NewerSchemaError::NewerSchemaError(std::int64_t version, std::int64_t current)
    : NewerSchemaError({CodingKey::member("schemaVersion")}, newerSentence("this file", version, current), version,
                       current) {}

NewerSchemaError NewerSchemaError::inFile(const std::string& file) const {
    return NewerSchemaError({}, newerSentence(file, version_, current_), version_, current_);
}

void NewerSchemaError::check(std::int64_t version, std::int64_t current) {
    if (version > current) throw NewerSchemaError(version, current);
}

DecodingError placed(const DecodingError& error, const std::string& file, const QByteArray& bytes) {
    if (!error.offset() || error.kind() != DecodingError::Kind::DataCorrupted || !error.codingPath().empty())
        return error;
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
    DecodingError out(
        error.kind(), {},
        file + ", line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + error.description());
    return out.at(*error.offset());
}

// The parsed document: the text, kept as it was read, and one item per value
// and member name, in document order. Strings and numbers are read from the
// text when asked for, so a document costs little more than its bytes.
struct Document {
    using Kind = ValueKind;
    struct Item {
        Kind kind;
        bool escaped;          // a string with backslash escapes
        std::uint32_t start;   // scalars: where the text starts (inside the quotes for strings)
        std::uint32_t extent;  // scalars: the text's length; containers: the index after their last item
    };
    QByteArray text;
    std::vector<Item> items;

    std::string_view span(const Item& item) const {
        return std::string_view(text.constData() + item.start, item.extent);
    }
    std::uint32_t after(std::uint32_t at) const {
        const Item& item = items[at];
        return item.kind == Kind::array || item.kind == Kind::object ? item.extent : at + 1;
    }
    std::string stringAt(std::uint32_t at) const;
};

namespace {

using Kind = ValueKind;

constexpr int deepestNesting = 1024;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A strict reader of JSON texts: whatever it is unsure of (and every error)
// it leaves to Qt's reader, which then either names the fault or reads the
// text in a form this one takes. So it takes a part of what Qt takes, and
// reads it the same: numbers are doubles unless they are whole and fit 64
// bits. A key given twice in one object, which Qt takes (the last wins), it
// refuses at the second one: a reader of the file would see another value.
class StrictReader {
public:
    StrictReader(const QByteArray& text, std::size_t start, Document& doc)
        : p_(text.constData()), begin_(text.constData()), end_(text.constData() + text.size()), doc_(doc) {
        p_ += start;
    }

    bool read() {
        blanks();
        if (!value(0)) return false;
        blanks();
        return p_ == end_;
    }
    // A fault that Qt's reader would let through, found on the way.
    const std::optional<DecodingError>& fault() const { return fault_; }

private:
    void blanks() {
        while (p_ < end_ && isBlank(*p_)) ++p_;
    }
    std::uint32_t offset() const { return static_cast<std::uint32_t>(p_ - begin_); }
    std::uint32_t push(Kind kind, std::uint32_t start, std::uint32_t extent, bool escaped = false) {
        doc_.items.push_back({kind, escaped, start, extent});
        return static_cast<std::uint32_t>(doc_.items.size() - 1);
    }
    bool literal(std::string_view word, Kind kind) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        push(kind, offset(), static_cast<std::uint32_t>(word.size()));
        p_ += word.size();
        return true;
    }

    bool value(int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': return string();
        case 't': return literal("true", Kind::trueValue);
        case 'f': return literal("false", Kind::falseValue);
        case 'n': return literal("null", Kind::null);
        default: return number();
        }
    }

    bool array(int depth) { return container(depth, Kind::array, ']'); }
    bool object(int depth) { return container(depth, Kind::object, '}'); }

    // An array's values, or an object's members: a name, a colon and a value.
    bool container(int depth, Kind kind, char closing) {
        if (depth > deepestNesting) return false;
        const std::uint32_t at = push(kind, offset(), 0);
        const std::size_t firstName = names_.size();
        std::unordered_set<std::string> manyNames;  // an object of many members: its names so far
        ++p_;
        blanks();
        if (p_ < end_ && *p_ == closing) {
            ++p_;
        } else {
            for (;;) {
                if (kind == Kind::object) {
                    const std::uint32_t nameAt = offset();
                    if (p_ == end_ || *p_ != '"' || !string()) return false;
                    if (givenBefore(firstName, manyNames))
                        return fail(nameAt, "the key \"" + lastName() + "\" is given twice");
                    names_.push_back(static_cast<std::uint32_t>(doc_.items.size() - 1));
                    blanks();
                    if (p_ == end_ || *p_ != ':') return false;
                    ++p_;
                    blanks();
                }
                if (!value(depth)) return false;
                blanks();
                if (p_ == end_) return false;
                if (*p_ == closing) {
                    ++p_;
                    break;
                }
                if (*p_ != ',') return false;
                ++p_;
                blanks();
            }
        }
        doc_.items[at].extent = static_cast<std::uint32_t>(doc_.items.size());
        names_.resize(firstName);
        return true;
    }

    std::string lastName() const { return doc_.stringAt(static_cast<std::uint32_t>(doc_.items.size() - 1)); }

    // Whether the name just read repeats one of this object's names before it:
    // compared one by one in a small object, through a set in a large one.
    bool givenBefore(std::size_t firstName, std::unordered_set<std::string>& manyNames) const {
        const auto latest = static_cast<std::uint32_t>(doc_.items.size() - 1);
        constexpr std::size_t fewNames = 16;
        if (names_.size() - firstName >= fewNames) {
            if (manyNames.empty())
                for (std::size_t i = firstName; i < names_.size(); ++i) manyNames.insert(doc_.stringAt(names_[i]));
            return !manyNames.insert(doc_.stringAt(latest)).second;
        }
        const Document::Item& name = doc_.items[latest];
        std::optional<std::string> text;  // decoded once, if escapes make the bytes differ
        for (std::size_t i = firstName; i < names_.size(); ++i) {
            const Document::Item& earlier = doc_.items[names_[i]];
            if (!name.escaped && !earlier.escaped) {
                if (doc_.span(name) == doc_.span(earlier)) return true;
                continue;
            }
            if (!text) text = doc_.stringAt(latest);
            if (*text == doc_.stringAt(names_[i])) return true;
        }
        return false;
    }

    bool fail(std::uint32_t at, const std::string& what) {
        fault_ =
            DecodingError(DecodingError::Kind::DataCorrupted, {}, "The given data was not valid JSON: " + what + ".");
        fault_->at(at);
        return false;
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Plain printable ASCII, valid UTF-8 and the escapes JSON defines; a
    // control character goes to Qt's reader.
    bool string() {
        ++p_;
        const std::uint32_t start = offset();
        bool escaped = false;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                push(Kind::string, start, offset() - start, escaped);
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                escaped = true;
                if (end_ - p_ < 2) return false;
                const char e = p_[1];
                if (e == 'u') {
                    const std::optional<std::uint32_t> unit = hexUnit(p_ + 2);
                    if (!unit) return false;
                    // Half of a surrogate pair alone stands for no character; the text would differ between readers.
                    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                        const std::optional<std::uint32_t> low =
                            end_ - p_ >= 12 && p_[6] == '\\' && p_[7] == 'u' ? hexUnit(p_ + 8) : std::nullopt;
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
                        p_ += 6;
                    } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                        return false;
                    }
                    p_ += 6;
                    continue;
                }
                if (!escapedCharacter(e)) return false;
                p_ += 2;
                continue;
            }
            if (c < 0x80) {
                ++p_;
                continue;
            }
            const std::optional<Utf8Char> character =
                utf8CharAt(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
            if (!character) return false;
            p_ += character->length;
        }
        return false;
    }

    std::optional<std::uint32_t> hexUnit(const char* at) const {
        if (end_ - at < 4) return std::nullopt;
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(at[i]);
            if (digit < 0) return std::nullopt;
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        return unit;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, within a double's range.
    bool number() {
        const char* start = p_;
        const auto digits = [&] {
            const char* from = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            return p_ > from;
        };
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        bool whole = true;
        if (p_ < end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (!digits()) return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        if (!whole || p_ - start > 18) {
            double d = 0;
            const auto [end, error] = std::from_chars(start, p_, d);
            if (error != std::errc() || end != p_ || !std::isfinite(d)) return false;
        }
        push(Kind::number, static_cast<std::uint32_t>(start - begin_), static_cast<std::uint32_t>(p_ - start));
        return true;
    }

    const char* p_;
    const char* begin_;
    const char* end_;
    Document& doc_;
    std::vector<std::uint32_t> names_;  // the member names of the objects open now, outermost first
    std::optional<DecodingError> fault_;
};

// What Qt's reader takes but this system refuses, in a text the strict reader
// left to it: a NUL byte or half a surrogate pair inside a string; and how
// many member names the text gives, to tell whether Qt merged a repeated key.
struct LenientScan {
    std::optional<DecodingError> fault;
    std::size_t names = 0;
};

LenientScan scanLeniently(const QByteArray& text, int skipped) {
    LenientScan scan;
    const auto refuse = [&](qsizetype at, const std::string& what) {
        scan.fault =
            DecodingError(DecodingError::Kind::DataCorrupted, {}, "The given data was not valid JSON: " + what + ".");
        scan.fault->at(at);
        return scan;
    };
    const auto unitAt = [&](qsizetype at) -> std::optional<std::uint32_t> {
        if (at + 4 > text.size()) return std::nullopt;
        std::uint32_t unit = 0;
        for (qsizetype i = at; i < at + 4; ++i) {
            const char c = text[i];
            const bool hex = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
            if (!hex) return std::nullopt;
            unit = unit * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return unit;
    };
    // The names of each open object as written; an array's set stays empty.
    std::vector<std::unordered_set<std::string_view>> open;
    qsizetype lastString = -1, lastStringEnd = -1;
    bool inString = false;
    for (qsizetype i = skipped; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            if (c == '"') {
                inString = true;
                lastString = i;
            } else if (c == '{' || c == '[') {
                open.emplace_back();
            } else if ((c == '}' || c == ']') && !open.empty()) {
                open.pop_back();
            } else if (c == ':') {
                ++scan.names;
                if (open.empty() || lastString < 0 || lastStringEnd < lastString) continue;
                const std::string_view name(text.constData() + lastString + 1,
                                            static_cast<std::size_t>(lastStringEnd - lastString - 1));
                if (!open.back().insert(name).second)
                    return refuse(lastString, "the key \"" + std::string(name) + "\" is given twice");
            }
            continue;
        }
        if (c == '"') {
            inString = false;
            lastStringEnd = i;
        } else if (c == '\0') {
            return refuse(i, "a NUL character inside a string");
        } else if (c == '\\' && i + 1 < text.size()) {
            if (text[i + 1] != 'u') {
                ++i;
                continue;
            }
            const std::optional<std::uint32_t> unit = unitAt(i + 2);
            if (!unit) continue;  // Qt's reader names it
            const bool high = *unit >= 0xD800 && *unit <= 0xDBFF;
            if (high) {
                const bool paired = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u';
                const std::optional<std::uint32_t> low = paired ? unitAt(i + 8) : std::nullopt;
                if (!low || *low < 0xDC00 || *low > 0xDFFF)
                    return refuse(i, "a \\u escape gives half a surrogate pair");
                i += 6;
            } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                return refuse(i, "a \\u escape gives half a surrogate pair");
            }
            i += 5;
        }
    }
    return scan;
}

std::uint32_t hexAt(std::string_view text, std::size_t at) {
    std::uint32_t unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        unit = unit * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return unit;
}

// An upper bound of the items a text holds: every value and member name
// follows an opening bracket, a comma, a colon or the start.
std::size_t itemsAtMost(const QByteArray& text) {
    std::size_t count = 1;
    for (const char c : text) count += c == '[' || c == '{' || c == ',' || c == ':';
    return count;
}

}  // namespace

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::optional<char> escapedCharacter(char letter) {
    switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return std::nullopt;
    }
}

std::string Document::stringAt(std::uint32_t at) const {
    const Item& item = items[at];
    const std::string_view text = span(item);
    if (!item.escaped) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'u': {
            std::uint32_t code = hexAt(text, i + 1);
            i += 4;
            const bool high = code >= 0xD800 && code <= 0xDBFF;
            if (high && i + 6 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u') {
                if (const std::uint32_t low = hexAt(text, i + 3); low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
            }
            // Half a pair alone reads as Qt's text of it reads.
            if (code >= 0xD800 && code <= 0xDFFF) {
                out += '?';
            } else {
                appendUtf8(out, code);
            }
            break;
        }
        default: out += *escapedCharacter(e);  // the reader let only JSON's escapes through
        }
    }
    return out;
}

Value::Value(std::shared_ptr<const Document> doc, std::uint32_t at, CodingPath path)
    : doc_(std::move(doc)), at_(at), path_(std::move(path)) {}

Value Value::parse(const QByteArray& input) {
    // Some editors start UTF-8 files with a byte-order mark; it carries no meaning.
    const int skipped = input.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    auto doc = std::make_shared<Document>();
    doc->text = input;  // shared, not copied
    if (input.size() < std::numeric_limits<std::uint32_t>::max()) {
        doc->items.reserve(itemsAtMost(input));
        StrictReader reader(doc->text, static_cast<std::size_t>(skipped), *doc);
        if (reader.read()) return Value(std::move(doc), 0, {});
        if (reader.fault()) throw *reader.fault();
    }
    // Qt's reader names the fault, or reads what this one left to it; its
    // plain rewriting then reads here.
    const LenientScan scan = scanLeniently(input, skipped);
    if (scan.fault) throw *scan.fault;
    const QByteArray bytes = input.mid(skipped);
    QJsonParseError error{};
    const qsizetype start =
        std::find_if(bytes.begin(), bytes.end(), [](char c) { return !isBlank(c); }) - bytes.begin();
    const bool container = start < bytes.size() && (bytes[start] == '[' || bytes[start] == '{');
    QByteArray plain;
    if (container) {
        const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError) throwCorrupted(error, bytes, 0, skipped);
        plain = parsed.toJson(QJsonDocument::Compact);
    } else {
        // QJsonDocument only takes arrays and objects at the top; a lone scalar is
        // still a JSON text, so read it as the one element of an array.
        const QJsonDocument parsed = QJsonDocument::fromJson("[" + bytes + "]", &error);
        if (error.error != QJsonParseError::NoError) throwCorrupted(error, bytes, 1, skipped);
        // Nothing but blanks: reading stopped at the end.
        if (parsed.array().size() != 1)
            throw DecodingError(DecodingError::Kind::DataCorrupted, {}, kNotJson).at(skipped + bytes.size());
        plain = parsed.toJson(QJsonDocument::Compact);
    }
    auto rewritten = std::make_shared<Document>();
    rewritten->text = plain;
    if (!StrictReader(rewritten->text, 0, *rewritten).read())
        throw DecodingError(DecodingError::Kind::DataCorrupted, {}, kNotJson).at(skipped);
    // Fewer names than the text gives: Qt kept one of a key given twice.
    if (scanLeniently(plain, 0).names != scan.names)
        throw DecodingError(DecodingError::Kind::DataCorrupted, {},
                            "The given data was not valid JSON: an object gives a key twice.");
    // A scalar is the wrapping array's one element.
    return Value(std::move(rewritten), container ? 0 : 1, {});
}

ValueKind Value::kind() const { return doc_ ? doc_->items[at_].kind : Kind::null; }

bool Value::isNull() const { return kind() == Kind::null; }
bool Value::isString() const { return kind() == Kind::string; }
bool Value::isNumber() const { return kind() == Kind::number; }
bool Value::isBool() const { return kind() == Kind::trueValue || kind() == Kind::falseValue; }
bool Value::isArray() const { return kind() == Kind::array; }
bool Value::isObject() const { return kind() == Kind::object; }

QJsonValue Value::raw() const {
    switch (kind()) {
    case Kind::null: return QJsonValue(QJsonValue::Null);
    case Kind::falseValue: return false;
    case Kind::trueValue: return true;
    case Kind::number: {
        if (const std::optional<std::int64_t> whole = exactInteger()) return static_cast<qint64>(*whole);
        return numberValue();
    }
    case Kind::string: return qstring();
    case Kind::array: {
        QJsonArray out;
        for (const Value& item : array()) out.append(item.raw());
        return out;
    }
    case Kind::object: {
        QJsonObject out;
        for (const auto& [key, item] : members()) out.insert(QString::fromStdString(key), item.raw());
        return out;
    }
    }
    return {};
}

namespace {

// How the reader names what it found, for mismatch messages.
std::string foundText(Kind kind) {
    switch (kind) {
    case Kind::falseValue:
    case Kind::trueValue: return "a boolean";
    case Kind::number: return "a number";
    case Kind::string: return "a string";
    case Kind::array: return "an array";
    case Kind::object: return "an object";
    case Kind::null: break;
    }
    return "null";
}

[[noreturn]] void mismatch(const Value& v, Kind found, std::string_view expected) {
    if (found == Kind::null) {
        v.fail(DecodingError::Kind::ValueNotFound,
               "Expected " + std::string(expected) + " value but found null instead.");
    }
    v.fail(DecodingError::Kind::TypeMismatch,
           "Expected to decode " + std::string(expected) + " but found " + foundText(found) + " instead.");
}

}  // namespace

std::string Value::string() const {
    if (kind() != Kind::string) mismatch(*this, kind(), "String");
    return doc_->stringAt(at_);
}

QString Value::qstring() const {
    const std::string text = string();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A literal without fraction or exponent that fits 64 bits, exactly.
std::optional<std::int64_t> Value::exactInteger() const {
    const std::string_view text = doc_->span(doc_->items[at_]);
    if (text.find_first_of(".eE") != std::string_view::npos) return std::nullopt;
    std::int64_t i = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), i);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return i;
}

double Value::numberValue() const {
    if (const std::optional<std::int64_t> whole = exactInteger()) return static_cast<double>(*whole);
    const std::string_view text = doc_->span(doc_->items[at_]);
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

double Value::number() const {
    if (kind() != Kind::number) mismatch(*this, kind(), "Double");
    return numberValue();
}

std::int64_t Value::integer() const {
    if (kind() != Kind::number) mismatch(*this, kind(), "Int");
    if (const std::optional<std::int64_t> whole = exactInteger()) return *whole;
    const double d = numberValue();
    // A whole double within 64 bits, as Qt's reader gives it.
    const bool fits =
        std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
    if (!fits)
        fail(DecodingError::Kind::TypeMismatch, "Parsed JSON number <" + formatNumber(d) + "> does not fit in Int.");
    return static_cast<std::int64_t>(d);
}

int Value::intValue() const {
    const std::int64_t i = integer();
    if (i < INT32_MIN || i > INT32_MAX) {
        fail(DecodingError::Kind::TypeMismatch, "Parsed JSON number <" + std::to_string(i) + "> does not fit in Int.");
    }
    return static_cast<int>(i);
}

bool Value::boolean() const {
    if (!isBool()) mismatch(*this, kind(), "Bool");
    return kind() == Kind::trueValue;
}

namespace {

// `path` and one more step, allocated once.
CodingPath jsonPathJoined(const CodingPath& path, CodingKey step) {
    CodingPath p;
    p.reserve(path.size() + 1);
    p.assign(path.begin(), path.end());
    p.push_back(std::move(step));
    return p;
}

}  // namespace

std::vector<Value> Value::array() const {
    if (kind() != Kind::array) mismatch(*this, kind(), "Array");
    std::vector<Value> out;
    const std::uint32_t end = doc_->items[at_].extent;
    int i = 0;
    for (std::uint32_t item = at_ + 1; item < end; item = doc_->after(item), ++i) {
        out.push_back(Value(doc_, item, jsonPathJoined(path_, CodingKey::index(i))));
    }
    return out;
}

std::vector<std::pair<std::string, Value>> Value::members() const {
    std::vector<std::pair<std::string, Value>> out;
    eachMember([&](std::string key, const Value& value) { out.emplace_back(std::move(key), value); });
    return out;
}

void Value::eachMember(const std::function<void(std::string key, const Value& value)>& visit) const {
    expectObject();
    // Keys are looked at in the text; only one with escapes is written out.
    struct Member {
        std::string_view key;
        std::uint32_t value;
    };
    std::deque<std::string> unescaped;
    std::vector<Member> found;
    const std::uint32_t end = doc_->items[at_].extent;
    std::size_t count = 0;
    for (std::uint32_t key = at_ + 1; key < end; key = doc_->after(key + 1)) ++count;
    found.reserve(count);
    for (std::uint32_t key = at_ + 1; key < end; key = doc_->after(key + 1)) {
        const Document::Item& name = doc_->items[key];
        found.push_back(
            {name.escaped ? std::string_view(unescaped.emplace_back(doc_->stringAt(key))) : doc_->span(name), key + 1});
    }
    // Ordered by key; of a key given twice the last value counts, as in Qt's reader.
    std::stable_sort(found.begin(), found.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i + 1 < found.size() && found[i + 1].key == found[i].key) continue;
        std::string key(found[i].key);
        visit(key, Value(doc_, found[i].value, jsonPathJoined(path_, CodingKey::member(key))));
    }
}

void Value::expectObject() const {
    if (kind() != Kind::object) mismatch(*this, kind(), "Object");
}

// The value of the last member under `key`, or none.
std::optional<std::uint32_t> Value::memberAt(std::string_view key) const {
    expectObject();
    std::optional<std::uint32_t> found;
    const std::uint32_t end = doc_->items[at_].extent;
    for (std::uint32_t item = at_ + 1; item < end; item = doc_->after(item + 1)) {
        const Document::Item& name = doc_->items[item];
        // The record keys are plain ASCII: compared in the text, without a copy.
        if (name.escaped ? doc_->stringAt(item) == key : doc_->span(name) == key) found = item + 1;
    }
    return found;
}

bool Value::contains(std::string_view key) const { return memberAt(key).has_value(); }

Value Value::required(std::string_view key) const {
    const std::optional<std::uint32_t> at = memberAt(key);
    if (!at) {
        throw DecodingError(DecodingError::Kind::KeyNotFound, path_,
                            "No value associated with key \"" + std::string(key) + "\".", std::string(key));
    }
    return Value(doc_, *at, jsonPathJoined(path_, CodingKey::member(std::string(key))));
}

std::optional<Value> Value::optional(std::string_view key) const {
    const std::optional<std::uint32_t> at = memberAt(key);
    if (!at || doc_->items[*at].kind == Kind::null) return std::nullopt;
    return Value(doc_, *at, jsonPathJoined(path_, CodingKey::member(std::string(key))));
}

void Value::fail(DecodingError::Kind kind, std::string description) const {
    throw DecodingError(kind, path_, std::move(description));
}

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
        return std::nullopt;
    }
    if (text.size() <= static_cast<std::size_t>(extra)) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (p[i] & 0x3F);
    }
    static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return Utf8Char{code, extra + 1};
}

}  // namespace veltrix::json
