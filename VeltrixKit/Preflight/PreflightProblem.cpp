/*
 * Gives a finding its id, its ignore entry and its JSON form, and decides whether an ignore entry
 * covers a finding. ignoreEntry picks the conditions that matches later weighs, so a change to one
 * has to be checked against the other. matches brings the texts of both sides to one Unicode form
 * first, while the id and the JSON take them as they stand.
 */
#include "VeltrixKit/Preflight/PreflightProblem.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixKit/Records/AccessibilityText.h"

#include <QString>

#include <tuple>

namespace veltrix {

namespace {

constexpr char unitSeparator = '\x1f';

// Both decode and encode walk this table, so a member added here is read and written alike.
// treeIndex is not optional and is handled by hand in both.
constexpr std::tuple elementMembers{
    json::OptionalMember{"type", &PreflightProblem::Element::type},
    json::OptionalMember{"label", &PreflightProblem::Element::label},
    json::OptionalMember{"value", &PreflightProblem::Element::value},
    json::OptionalMember{"identifier", &PreflightProblem::Element::identifier},
};

// Texts of ignore entries and problems compare under canonical equivalence.
std::string composed(const std::string& text) {
    // An é stored as one code point and an e followed by a combining accent come out equal;
    // differences of case remain.
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

std::optional<std::string> composed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return composed(*text);
}

// An absent condition holds for any field, but one that is present and empty holds only for an
// empty field.
bool holds(const std::optional<std::string>& condition, const std::string& field) {
    return !condition || composed(*condition) == composed(field);
}

}  // namespace

std::string PreflightProblem::Element::line() const { return AccessibilityText::line(type, label, value, identifier); }

// All three separators are written even when text or element is absent, so each part keeps its
// place. Absent and empty text give the same id; the tree index tells apart two elements that show
// the same text.
std::string PreflightProblem::id() const {
    std::string out(rawValue(check));
    out += unitSeparator;
    out += capture;
    out += unitSeparator;
    if (text) out += *text;
    out += unitSeparator;
    if (element) out += std::to_string(element->treeIndex);
    return out;
}

PreflightIgnore PreflightProblem::ignoreEntry() const {
    PreflightIgnore entry;
    entry.check = check;
    entry.frame = frame;
    entry.text = text;
    // A whole-screen finding is silenced for its own locale and device only. One on an element
    // leaves both open, so its entry reaches the same text in other locales and devices.
    // Appearance is not set either way, so light and dark are silenced together.
    if (!element) {
        entry.locale = locale;
        entry.device = device;
        return entry;
    }
    // With neither a non-empty identifier nor a type, no element condition is set and the entry
    // rests on check, frame and text.
    if (element->identifier && !element->identifier->empty())
        entry.element = PreflightElement{.identifier = element->identifier};
    else if (element->type)
        entry.element = PreflightElement{.type = element->type};
    return entry;
}

std::string PreflightProblem::shortText() const { return element && text ? *text : sentence; }

bool matches(const PreflightIgnore& entry, const PreflightProblem& problem) {
    // Without this, an entry with no conditions would pass every test below and silence
    // everything.
    if (entry.isEmpty()) return false;
    if (entry.check && *entry.check != problem.check) return false;
    if (!holds(entry.frame, problem.frame)) return false;
    if (!holds(entry.locale, problem.locale)) return false;
    if (!holds(entry.device, problem.device)) return false;
    if (entry.appearance && *entry.appearance != problem.appearance) return false;
    if (entry.text && !(problem.text && composed(*entry.text) == composed(*problem.text))) return false;
    if (entry.element) {
        if (!problem.element) return false;
        const PreflightElement& s = *entry.element;
        // Filled by position, so the order here must follow the members of PreflightElement.
        const PreflightElement selector{composed(s.identifier), composed(s.identifierPrefix), composed(s.label),
                                        composed(s.labelContains), composed(s.type)};
        const PreflightProblem::Element& e = *problem.element;
        if (!selector.matches(composed(e.type), composed(e.label), composed(e.identifier))) return false;
    }
    return true;
}

void decode(const json::Value& value, PreflightProblem::Element& element) {
    json::decodeMembers(value, element, elementMembers);
    element.treeIndex = value.required("treeIndex").intValue();
}

json::Node encode(const PreflightProblem::Element& element) {
    json::Node node = json::encodeMembers(element, elementMembers);
    node.set("treeIndex", element.treeIndex);
    return node;
}

void decode(const json::Value& value, PreflightProblem& problem) {
    decode(value.required("check"), problem.check);
    problem.capture = value.required("capture").string();
    problem.frame = value.required("frame").string();
    problem.locale = value.required("locale").string();
    problem.device = value.required("device").string();
    decode(value.required("appearance"), problem.appearance);
    json::decodeOptional(value, "text", problem.text);
    json::decodeOptional(value, "element", problem.element);
    problem.sentence = value.required("sentence").string();
}

json::Node encode(const PreflightProblem& problem) {
    json::Node node = json::Node::object();
    node.set("check", encode(problem.check));
    node.set("capture", problem.capture);
    node.set("frame", problem.frame);
    node.set("locale", problem.locale);
    node.set("device", problem.device);
    node.set("appearance", encode(problem.appearance));
    json::encodeOptional(node, "text", problem.text);
    // The key is left out for a whole-screen finding, which is why decode reads it as optional.
    if (problem.element) node.set("element", encode(*problem.element));
    node.set("sentence", problem.sentence);
    return node;
}

}  // namespace veltrix
