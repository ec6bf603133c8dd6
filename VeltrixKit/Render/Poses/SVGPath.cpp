/*
 * Turns a path text into a QPainterPath and the list of its segments' end points. The text is
 * first cut into letters and numbers, then one loop walks these tokens, letting the last command
 * letter stand until another replaces it. The current point stays in the text's own coordinates,
 * and points are transformed only as they are handed out. Malformed input throws, so a caller gets
 * a whole path or none; a text without tokens gives an empty one.
 */
#include "VeltrixKit/Render/Poses/SVGPath.h"

#include "VeltrixKit/Project/VeltrixError.h"

#include <QRegularExpression>
#include <QString>

#include <string>

namespace veltrix::SVGPath {

namespace {

[[noreturn]] void fail(const std::string& message) { throw VeltrixError::poseInvalid("path", message); }

}  // namespace

Parsed parse(std::string_view text, const std::function<QPointF(QPointF)>& transform) {
    // A minus sign also starts a new number, so "10-5" reads as 10 and -5.
    static const QRegularExpression tokenPattern(
        QStringLiteral("[MLHVCZmlhvcz]|-?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?"));
    const QString source = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const std::string quoted = "\"" + source.left(40).toStdString() + "…\"";
    std::vector<QString> tokens;
    for (auto it = tokenPattern.globalMatch(source); it.hasNext();) tokens.push_back(it.next().captured());

    auto map = [&](double x, double y) { return transform ? transform(QPointF(x, y)) : QPointF(x, y); };
    auto isLetter = [](const QString& t) { return t.size() == 1 && t[0].isLetter(); };

    Parsed out;
    std::size_t at = 0;
    QChar command = 'M';
    double cx = 0;
    double cy = 0;
    // Running out of tokens fails here too, so a command cut short never reads past the end.
    auto readNumber = [&]() {
        if (at >= tokens.size() || isLetter(tokens[at])) fail("expected a number in " + quoted);
        return tokens[at++].toDouble();
    };

    while (at < tokens.size()) {
        const QString& token = tokens[at];
        if (isLetter(token)) {
            command = token[0];
            ++at;
            if (!command.isUpper()) fail("relative commands (" + token.toStdString() + ") aren't supported");
            if (command == 'Z') {
                if (out.path.elementCount() > 0) out.path.closeSubpath();
                continue;
            }
        }
        if (command != 'M' && out.path.elementCount() == 0) fail(quoted + " has to start with M");
        switch (command.unicode()) {
        case 'M': {
            // Read in separate statements because C++ leaves the evaluation order of function
            // arguments open.
            const double x = readNumber();
            const double y = readNumber();
            out.path.moveTo(map(x, y));
            out.anchors.push_back(map(x, y));
            cx = x;
            cy = y;
            // Further pairs after a move are lines: "M 10 20 30 40 H 5" moves to (10,20), then
            // draws to (30,40) and (5,40), giving three anchors.
            command = 'L';
            continue;
        }
        case 'L': {
            cx = readNumber();
            cy = readNumber();
            out.path.lineTo(map(cx, cy));
            break;
        }
        case 'H':
            cx = readNumber();
            out.path.lineTo(map(cx, cy));
            break;
        case 'V':
            cy = readNumber();
            out.path.lineTo(map(cx, cy));
            break;
        case 'C': {
            const double x1 = readNumber();
            const double y1 = readNumber();
            const double x2 = readNumber();
            const double y2 = readNumber();
            cx = readNumber();
            cy = readNumber();
            out.path.cubicTo(map(x1, y1), map(x2, y2), map(cx, cy));
            break;
        }
        // Reached when a number follows Z, which takes none.
        default: fail("unexpected " + tokens[at].toStdString());
        }
        // Control points of a curve are left out, and Z adds no anchor.
        out.anchors.push_back(map(cx, cy));
    }
    return out;
}

}  // namespace veltrix::SVGPath
