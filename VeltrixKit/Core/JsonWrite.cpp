// Writing JSON text: built nodes at once, or a document as it goes, in the
// byte-exact layout the system's files use.

#include "VeltrixKit/Core/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace veltrix::json {

std::string formatNumber(double value) {
    if (!std::isfinite(value)) throw EncodingError("JSON cannot hold the number " + std::to_string(value) + ".");
    constexpr double wholeLimit = 9007199254740992.0;  // 2^53: every whole double up to here is exact
    if (std::trunc(value) == value && std::fabs(value) <= wholeLimit) {
        if (value == 0) return std::signbit(value) ? "-0" : "0";
        return std::to_string(static_cast<std::int64_t>(value));
    }
    // The shortest digits that read back as the same double, laid out the way
    // JSON texts usually show numbers: plain decimals from 1e-6 up to 1e21,
    // an exponent outside that ("1e-7", "1e+21").
    char buffer[64];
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
    const int n = exponent + 1;  // position of the decimal point after the first digit
    std::string out = negative ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
    }
    return out;
}

namespace {

// Appends `s` as a JSON string. Throws EncodingError for text that is not UTF-8.
void appendJsonString(std::string& out, std::string_view s, const WriteOptions& options);

void appendJsonNewline(std::string& out, const WriteOptions& options, int depth) {
    if (!options.pretty) return;
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

class Writer {
public:
    Writer(const WriteOptions& options, std::string& out) : options_(options), out_(out) {}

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
            std::vector<const std::pair<std::string, Node>*> order;
            order.reserve(node.members_.size());
            for (const auto& m : node.members_) order.push_back(&m);
            std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return byKey(*a, *b); });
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
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && (c != '/' || !options.escapeSlashes);
    };
    for (std::size_t i = 0; i < s.size();) {
        std::size_t run = i;
        while (run < s.size() && plain(static_cast<unsigned char>(s[run]))) ++run;
        out.append(s, i, run - i);
        if (run == s.size()) break;
        i = run + 1;
        const char ch = s[run];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            const std::optional<Utf8Char> character = utf8CharAt(s.substr(run));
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
        case '/': out += options.escapeSlashes ? "\\/" : "/"; break;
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

// ---- Writing as it goes

TextWriter::TextWriter(const WriteOptions& options) : options_(options) {}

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
    item();
    out_ += bracket;
    open_.push_back(false);
}

void TextWriter::end(char bracket) {
    const bool any = open_.back();
    open_.pop_back();
    if (any) appendJsonNewline(out_, options_, static_cast<int>(open_.size()));
    out_ += bracket;
}

void TextWriter::key(std::string_view name) {
    item();
    appendJsonString(out_, name, options_);
    out_ += options_.pretty ? ": " : ":";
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
    Writer(options_, out_).write(node, static_cast<int>(open_.size()));
}

QByteArray TextWriter::bytes() const {
    QByteArray text = QByteArray::fromStdString(out_);
    if (options_.trailingNewline) text += '\n';
    return text;
}

QByteArray write(const Node& node, const WriteOptions& options) {
    std::string text;
    Writer(options, text).write(node, 0);
    if (options.trailingNewline) text += '\n';
    return QByteArray::fromStdString(text);
}

}  // namespace veltrix::json
