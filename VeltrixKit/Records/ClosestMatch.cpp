#include "VeltrixKit/Records/ClosestMatch.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/OptionalFields.h"
#include "VeltrixKit/Project/RawValueTable.h"
#include "VeltrixKit/Records/AccessibilityText.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <set>

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(differenceFieldRawValues), "every difference field has its raw value, in order");

using Field = ClosestMatch::Difference::Field;

std::string_view rawValue(Field field) { return rawValueIn(differenceFieldRawValues, field); }

std::string ClosestMatch::Difference::explanation() const {
    const std::string name = field == Field::labelContains ? "label" : std::string(rawValue(field));
    if (!actual) return "Has no " + name;
    const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    switch (field) {
    case Field::labelContains: return "Label is " + quoted(*actual) + ", which doesn't contain " + quoted(expected);
    case Field::type: return "Type is " + *actual + ", not " + expected;
    case Field::identifier:
    case Field::label:
    case Field::value: {
        std::string capitalised = name;
        capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
        return capitalised + " is " + quoted(*actual) + ", not " + quoted(expected);
    }
    }
    return {};
}

std::string ClosestMatch::title() const { return AccessibilityText::line(type, label, value, identifier); }

std::string ClosestMatch::explanation() const {
    if (differences.empty()) return "Still on screen";
    return text::joined(differences, ". ", [](const Difference& difference) { return difference.explanation(); });
}

void decode(const json::Value& value, ClosestMatch::Difference& difference) {
    difference.field = decodeRawValue(value.required("field"), differenceFieldRawValues, "difference field");
    difference.expected = value.required("expected").string();
    difference.actual = optionalString(value, "actual");
}

json::Node encode(const ClosestMatch::Difference& difference) {
    json::Node node = json::Node::object();
    node.set("field", rawValue(difference.field));
    node.set("expected", difference.expected);
    json::encodeOptional(node, "actual", difference.actual);
    return node;
}

void decode(const json::Value& value, ClosestMatch& match) {
    match.type = optionalString(value, "type");
    match.label = optionalString(value, "label");
    match.value = optionalString(value, "value");
    match.identifier = optionalString(value, "identifier");
    match.matchedFields = value.required("matchedFields").intValue();
    match.differences = json::decodeArray<ClosestMatch::Difference>(value.required("differences"));
    match.treeIndex = value.required("treeIndex").intValue();
}

json::Node encode(const ClosestMatch& match) {
    json::Node node = json::Node::object();
    json::encodeOptional(node, "type", match.type);
    json::encodeOptional(node, "label", match.label);
    json::encodeOptional(node, "value", match.value);
    json::encodeOptional(node, "identifier", match.identifier);
    node.set("matchedFields", match.matchedFields);
    json::Node differences = json::Node::array();
    for (const auto& difference : match.differences) differences.push(encode(difference));
    node.set("differences", std::move(differences));
    node.set("treeIndex", match.treeIndex);
    return node;
}

namespace {

// User-perceived characters.
std::vector<QString> graphemes(const QString& text) {
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start) out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

int editDistance(const std::vector<QString>& a, const std::vector<QString>& b) {
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diagonal : 1 + std::min({above, diagonal, row[j - 1]});
            diagonal = above;
        }
    }
    return row.back();
}

int nearness(const std::string& query, const std::optional<std::string>& element) {
    if (!element || element->empty() || query.empty()) return 0;
    const QString a = QString::fromStdString(query).toLower();
    const QString b = QString::fromStdString(*element).toLower();
    if (a == b) return 6;
    const std::vector<QString> ca = graphemes(a), cb = graphemes(b);
    if (ca.size() >= 3 && cb.size() >= 3 && (a.contains(b) || b.contains(a))) return 4;
    if (ca.size() > 80 || cb.size() > 80) return 0;
    const int d = editDistance(ca, cb);
    return 0.3 * static_cast<double>(std::max(ca.size(), cb.size())) >= d ? 2 : 0;
}

struct Closeness {
    int score = 0;
    int matched = 0;
    std::vector<ClosestMatch::Difference> differences;
};

std::optional<Closeness> closeness(const ElementQuery& query, const AccessibilityElement& element) {
    struct Rule {
        Field field;
        const std::optional<std::string>& expected;
        const std::optional<std::string>& same;
        const std::optional<std::string>& other1;
        const std::optional<std::string>& other2;
    };
    const Rule rules[] = {
        {Field::identifier, query.identifier, element.identifier, element.label, element.value},
        {Field::label, query.label, element.label, element.identifier, element.value},
        {Field::labelContains, query.labelContains, element.label, element.identifier, element.value},
        {Field::value, query.value, element.value, element.label, element.identifier},
    };
    Closeness out;
    bool candidate = false;
    for (const Rule& rule : rules) {
        if (!rule.expected) continue;
        const bool met = rule.field == Field::labelContains
                             ? rule.same && rule.same->find(*rule.expected) != std::string::npos
                             : rule.same == rule.expected;
        if (met) {
            out.score += 8;
            out.matched += 1;
            candidate = true;
            continue;
        }
        out.differences.push_back({rule.field, *rule.expected, rule.same});
        const int n = std::max({nearness(*rule.expected, rule.same), nearness(*rule.expected, rule.other1) - 1,
                                nearness(*rule.expected, rule.other2) - 1});
        if (n > 0) {
            out.score += n;
            candidate = true;
        }
    }
    if (!candidate) return std::nullopt;
    if (query.type) {
        if (element.type == query.type) {
            out.score += 8;
            out.matched += 1;
        } else {
            out.differences.push_back({Field::type, *query.type, element.type});
        }
    }
    return out;
}

ClosestMatch matchOf(const AccessibilityElement& element, int matched,
                     std::vector<ClosestMatch::Difference> differences, int index) {
    return {element.type, element.label, element.value, element.identifier, matched, std::move(differences), index};
}

}  // namespace

std::vector<ClosestMatch> closestMatches(const ElementQuery& query, const std::vector<AccessibilityElement>& elements,
                                         int limit) {
    std::vector<ClosestMatch> out;
    const std::size_t wanted = static_cast<std::size_t>(std::max(limit, 0));
    if (query.absent) {
        const int set = int(query.identifier.has_value()) + int(query.label.has_value()) +
                        int(query.labelContains.has_value()) + int(query.value.has_value()) +
                        int(query.type.has_value());
        for (std::size_t i = 0; i < elements.size() && out.size() < wanted; ++i)
            if (query.matches(elements[i])) out.push_back(matchOf(elements[i], set, {}, static_cast<int>(i)));
        return out;
    }
    std::vector<std::pair<int, ClosestMatch>> scored;
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (auto c = closeness(query, elements[i]))
            scored.emplace_back(c->score,
                                matchOf(elements[i], c->matched, std::move(c->differences), static_cast<int>(i)));
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        if (a.second.matchedFields != b.second.matchedFields) return a.second.matchedFields > b.second.matchedFields;
        if (a.first != b.first) return a.first > b.first;
        return a.second.treeIndex < b.second.treeIndex;
    });
    std::set<std::string> lines;
    for (auto& [score, match] : scored) {
        if (out.size() >= wanted) break;
        if (lines.insert(match.title()).second) out.push_back(std::move(match));
    }
    return out;
}

}  // namespace veltrix
