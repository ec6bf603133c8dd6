/*
 * Turns argument lists and environment tables into one line of text and back. Writing passes each
 * word through quoted; reading goes through words, which resolves quotes and escapes and notes
 * where a separating equals sign stood, so that environment can part name and value afterwards.
 */
#include "VeltrixUI/Editors/LaunchFieldText.h"

#include "VeltrixKit/Core/Text.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <optional>

namespace veltrix::ui::LaunchFieldText {

namespace {

// One word read from a field: its text with quotes and escapes resolved, and
// where the first equals sign outside quotes stood in it (in bytes).
struct Word {
    std::string text;
    std::optional<std::size_t> equals;
};

// A character is whitespace by its first code point (White_Space: QChar::isSpace).
bool isWhitespace(const QString& character) { return QChar::isSpace(character.toUcs4().value(0)); }

bool needsQuotes(const QString& word) {
    for (const uint code : word.toUcs4())
        if (code == '"' || code == '\\' || code == '=' || QChar::isSpace(code)) return true;
    return false;
}

std::string quoted(const std::string& word, bool allowsEmpty) {
    // An empty argument needs its pair of quotes, or the reader would see only spaces. An empty
    // environment value needs none after its equals sign.
    if (word.empty()) return allowsEmpty ? std::string() : std::string("\"\"");
    const QString text = QString::fromStdString(word);
    if (!needsQuotes(text)) return word;
    std::string out = "\"";
    // Going by bytes is sound in UTF-8, where no byte of a longer character equals one of these
    // ASCII signs.
    for (const char c : word) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// The field's words, read one user-perceived character at a time.
std::vector<Word> words(const std::string& field) {
    const QString text = QString::fromStdString(field);
    std::vector<QString> characters;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end = boundaries.toNextBoundary(); end != -1;
         start = end, end = boundaries.toNextBoundary())
        characters.push_back(text.mid(start, end - start));

    std::vector<Word> result;
    Word word;
    bool inside = false;
    // Tells an empty quoted word, which counts, from no word at all, so runs of whitespace add
    // nothing.
    bool started = false;
    const auto finish = [&] {
        if (started) result.push_back(std::move(word));
        word = Word{};
        started = false;
    };
    for (std::size_t at = 0; at < characters.size(); ++at) {
        const QString& c = characters[at];
        // A quote does not end the word: A="b c" is the one word A=b c. A quote left open runs to
        // the end of the field.
        if (c == "\"") {
            inside = !inside;
            started = true;
        } else if (c == "\\" && inside) {
            started = true;
            if (at + 1 == characters.size()) {
                word.text += "\\";
                continue;
            }
            // The escaped character is consumed here, so an escaped quote does not close the
            // quoted part. An unknown escape keeps its backslash.
            const QString& next = characters[++at];
            if (next == "n")
                word.text += "\n";
            else if (next == "t")
                word.text += "\t";
            else if (next == "r")
                word.text += "\r";
            else if (next == "\"" || next == "\\")
                word.text += next.toStdString();
            else
                word.text += "\\" + next.toStdString();
        } else if (!inside && isWhitespace(c)) {
            finish();
        } else {
            // Only the first such sign counts, measured in the resolved text: A=b=c gives 1, hence
            // the name A and the value b=c.
            if (c == "=" && !inside && !word.equals) word.equals = word.text.size();
            word.text += c.toStdString();
            started = true;
        }
    }
    finish();
    return result;
}

}  // namespace

std::string text(const std::vector<std::string>& arguments) {
    return text::joined(arguments, " ", [](const std::string& argument) { return quoted(argument, false); });
}

std::string text(const std::map<std::string, std::string>& environment) {
    return text::joined(environment, " ", [](const auto& variable) {
        // This equals sign stands outside both quoted parts. A name A=B with the value c is
        // written "A=B"=c and read back with the split at 3.
        return quoted(variable.first, false) + "=" + quoted(variable.second, true);
    });
}

std::vector<std::string> arguments(const std::string& text) {
    std::vector<std::string> out;
    for (Word& word : words(text)) out.push_back(std::move(word.text));
    return out;
}

std::map<std::string, std::string> environment(const std::string& text) {
    std::map<std::string, std::string> out;
    for (const Word& word : words(text)) {
        // A word without a separating equals sign is a name with an empty value.
        const std::string name = word.equals ? word.text.substr(0, *word.equals) : word.text;
        const std::string value = word.equals ? word.text.substr(*word.equals + 1) : std::string();
        if (name.empty()) continue;
        out[name] = value;
    }
    return out;
}

}  // namespace veltrix::ui::LaunchFieldText
