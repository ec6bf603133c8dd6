#pragma once
// Why a listing cannot be rendered, as the canvas lists it in place of the
// frames: one entry per reason, sentences that differ only in the names of
// the listing's frames, captures and devices counted as one, each with the
// listing's frames it speaks of, so one can be chosen for the inspector.

#include <QString>

#include <string>
#include <vector>

namespace veltrix::ui {

class TemplateEditorModel;

struct RenderProblems {
    struct Reason {
        std::string sentence;             // the first that gives it
        int count = 1;                    // how many give it
        std::vector<std::string> frames;  // the listing's frames they name, as first named
        bool operator==(const Reason&) const = default;
    };

    // `frames` can be chosen; `names` are the other names that may stand in a sentence.
    static std::vector<Reason> of(const std::vector<std::string>& sentences, const std::vector<std::string>& frames,
                                  const std::vector<std::string>& names);
    // The preview's failure (its problems one by one, else its sentence) for
    // the shown listing: its frames on the shown device, the set's captures
    // and device slots.
    static std::vector<Reason> of(const TemplateEditorModel& model);
    // "149 more like it.", nothing for a reason given once.
    static QString more(const Reason& reason);
};

}  // namespace veltrix::ui
