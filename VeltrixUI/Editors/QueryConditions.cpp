/*
 * Looks condition titles up in one fixed table of pointers to members, so showing, hiding, reading
 * and typing all work on the same five entries. Nothing is kept between calls: the query and the
 * added titles come in as arguments, and an edited query goes back as a new value.
 */
#include "VeltrixUI/Editors/QueryConditions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrix::ui::QueryConditions {

const std::vector<Field>& fields() {
    static const std::vector<Field> all{{"Identifier", &ElementQuery::identifier},
                                        {"Label", &ElementQuery::label},
                                        {"Label contains", &ElementQuery::labelContains},
                                        {"Value", &ElementQuery::value},
                                        {"Type", &ElementQuery::type}};
    return all;
}

namespace {

// The match is exact and case-sensitive. For an unknown title text() gives an empty string and
// typed() hands the query back unchanged.
const Field* field(const QString& title) {
    for (const Field& f : fields())
        if (f.title == title) return &f;
    return nullptr;
}

}  // namespace

std::vector<QString> shown(const ElementQuery& query, const std::set<QString>& added) {
    std::vector<QString> titles;
    // A condition holding an empty string still counts as used, because only has_value() is asked.
    // A query with a label, plus "Type" added, gives Label, Type.
    for (const Field& f : fields())
        if ((query.*f.member).has_value() || added.contains(f.title)) titles.push_back(f.title);
    return titles;
}

std::vector<QString> hidden(const ElementQuery& query, const std::set<QString>& added) {
    const auto visible = shown(query, added);
    std::vector<QString> titles;
    for (const Field& f : fields())
        if (std::find(visible.begin(), visible.end(), f.title) == visible.end()) titles.push_back(f.title);
    return titles;
}

QString text(const ElementQuery& query, const QString& title) {
    const Field* f = field(title);
    return f && (query.*f->member) ? QString::fromStdString(*(query.*f->member)) : QString();
}

ElementQuery typed(ElementQuery query, const QString& title, const QString& text) {
    if (const Field* f = field(title))
        query.*f->member = text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString());
    return query;
}

QString timeoutLabel(double timeout) {
    // Truncation goes toward zero, so 2.9 reads 2 and -2.9 reads -2. NaN and the infinities stay
    // non-finite and take the "?" text.
    const double whole = std::trunc(timeout);
    if (!std::isfinite(whole) || whole > double(std::numeric_limits<long long>::max()) ||
        whole < double(std::numeric_limits<long long>::min()))
        return "Give up after ? s";
    return QString("Give up after %1 s").arg(static_cast<long long>(whole));
}

QString waitLabel(double seconds) {
    if (!std::isfinite(seconds)) return "? seconds";
    // One decimal is written even for whole numbers: 2 gives "2.0 seconds".
    return QString::asprintf("%.1f seconds", seconds);
}

QString swipesLabel(int swipes) { return QString("Give up after %1 swipes").arg(swipes); }

}  // namespace veltrix::ui::QueryConditions
