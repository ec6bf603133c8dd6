#pragma once
// What a recording learned about one flow that project.json has no place
// for: sentences per recorded step, matched by the step's value, and the
// deep link it offers in place of the recorded taps. In memory only; the
// project store keeps one per flow name for its own life.

#include "VeltrixKit/Project/FlowStep.h"

#include <QObject>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace veltrix::ui {

class FlowNotes : public QObject {
    Q_OBJECT
public:
    struct Entry {
        FlowStep step;
        std::vector<std::string> notes;
        bool operator==(const Entry&) const = default;
    };
    struct LinkOffer {
        // The search found `link`; `steps` is the flow when it is used,
        // `replacing` the flow it would replace.
        struct Opens {
            std::string link;
            std::vector<FlowStep> steps;
            std::vector<FlowStep> replacing;
            bool wholeWay = true;
            bool operator==(const Opens&) const = default;
        };
        // A link to the app met the system's "Open in …?" first.
        struct AsksToOpen {
            bool operator==(const AsksToOpen&) const = default;
        };
        std::variant<Opens, AsksToOpen> value;
        bool operator==(const LinkOffer&) const = default;
    };

    explicit FlowNotes(QObject* parent = nullptr) : QObject(parent) {}

    // The notes of the first entry whose step equals `step`.
    std::vector<std::string> notesFor(const FlowStep& step) const;
    // Replaces the step's notes (moving its entry last); empty notes only clear.
    void note(const FlowStep& step, std::vector<std::string> notes);
    const std::vector<Entry>& notes() const { return notes_; }

    const std::optional<LinkOffer>& linkOffer() const { return linkOffer_; }
    void setLinkOffer(std::optional<LinkOffer> offer);

signals:
    void notesChanged();
    void linkOfferChanged();

private:
    std::vector<Entry> notes_;
    std::optional<LinkOffer> linkOffer_;
};

}  // namespace veltrix::ui
