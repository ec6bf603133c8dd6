/*
 * Groups failure sentences that differ only in the names they mention. The model overload gathers
 * the sentences, the frames that can be chosen and the other known names, then passes them to the
 * general overload. There read() swaps each known name for a placeholder, and sentences left with
 * equal text become one reason. Names are only recognised when passed in, so a name left out of
 * the lists splits a group.
 */
#include "VeltrixUI/TemplateDesign/RenderProblems.h"

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <algorithm>
#include <set>

namespace veltrix::ui {

namespace {

bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == '-' || c == '_'; }

// Where a name ends: the sentence's end, or a character no name ends at (a
// dot followed by a space or the end is the sentence's, not the name's).
bool endsName(const QString& text, qsizetype at) {
    if (at >= text.size()) return true;
    const QChar c = text[at];
    // In "home.png" the dot is followed by a letter, so "home" does not end there; in "home. Add
    // one" it does.
    if (c == '.') return at + 1 >= text.size() || text[at + 1].isSpace();
    return !isNameCharacter(c);
}

struct Read {
    QString key;                     // the sentence with every known name blanked
    std::vector<std::string> named;  // the known names in it, in order
};

// Longest names first, so "home-2" is not read as "home".
Read read(const std::string& sentence, const std::vector<QString>& names) {
    QString text = QString::fromStdString(sentence);
    // Drops the Unicode marks that isolate text direction, which would otherwise stay in the key
    // and in the sentence being matched.
    text.remove(QChar(0x2068)).remove(QChar(0x2069));
    Read out;
    for (qsizetype i = 0; i < text.size();) {
        // A name must also start cleanly: "home" is not found inside "myhome" or "my-home".
        const bool starts = i == 0 || !isNameCharacter(text[i - 1]);
        const QString* found = nullptr;
        if (starts)
            for (const QString& name : names)
                if (text.mid(i, name.size()) == name && endsName(text, i + name.size())) {
                    found = &name;
                    break;
                }
        if (!found) {
            out.key += text[i++];
            continue;
        }
        // Every name leaves the same placeholder, so with "home" and "search" known, "home has no
        // title" and "search has no title" share one key.
        out.key += QChar(0x1);
        out.named.push_back(found->toStdString());
        i += found->size();
    }
    return out;
}

}  // namespace

std::vector<RenderProblems::Reason> RenderProblems::of(const std::vector<std::string>& sentences,
                                                       const std::vector<std::string>& frames,
                                                       const std::vector<std::string>& names) {
    // Frames and other names are all blanked alike, but only the frames may end up in a reason's
    // list.
    std::set<std::string> choosable(frames.begin(), frames.end());
    std::set<QString> unique;
    for (const auto& name : frames) unique.insert(QString::fromStdString(name));
    for (const auto& name : names) unique.insert(QString::fromStdString(name));
    // An empty name could match without moving read() forward, and its loop would not end.
    unique.erase(QString());
    std::vector<QString> known(unique.begin(), unique.end());
    // read() takes the first match, so "home screen" has to come before "home", which would also
    // end at the space. Names of equal length keep their sorted order.
    std::stable_sort(known.begin(), known.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });

    std::vector<Reason> reasons;
    std::vector<QString> keys;
    for (const std::string& sentence : sentences) {
        const Read shape = read(sentence, known);
        // keys and reasons grow together, so a key's index is also the index of its reason.
        const auto same = std::find(keys.begin(), keys.end(), shape.key);
        Reason* reason = nullptr;
        if (same == keys.end()) {
            keys.push_back(shape.key);
            reasons.push_back({sentence, 1, {}});
            // The pointer is good for this pass only, as a later push_back may move the entries.
            reason = &reasons.back();
        } else {
            reason = &reasons[std::size_t(same - keys.begin())];
            ++reason->count;
        }
        // Each frame is listed once: sentences naming "home", "search" and "home" again give a
        // count of 3 and two frames.
        for (const std::string& name : shape.named)
            if (choosable.contains(name) &&
                std::find(reason->frames.begin(), reason->frames.end(), name) == reason->frames.end())
                reason->frames.push_back(name);
    }
    return reasons;
}

std::vector<RenderProblems::Reason> RenderProblems::of(const TemplateEditorModel& model) {
    const PreviewController& preview = model.preview();
    if (!preview.error()) return {};
    std::vector<std::string> sentences = preview.problems();
    // A failure without separate problems is treated as a single sentence.
    if (sentences.empty()) sentences.push_back(*preview.error());
    std::vector<std::string> frames;
    std::vector<std::string> names;
    const CaptureSet* set = nullptr;
    // The pointer refers into the project's own map, so the project must stay in place until the
    // names are gathered. If the set is not found, both lists stay empty and only identical
    // sentences are grouped.
    if (const auto& project = model.files().project())
        if (const auto found = project->sets.find(model.setName()); found != project->sets.end()) set = &found->second;
    if (set) {
        const std::vector<std::string> captures = set->frameNames();
        names = captures;
        names.insert(names.end(), set->devices.begin(), set->devices.end());
        if (const TemplateDocument* document = model.document()) {
            const Template& content = document->content();
            // Only outputs on the shown device can be chosen; those of the set's other devices are
            // added as names, to be blanked but not offered.
            frames = content.outputs(captures, model.device());
            for (const std::string& device : set->devices)
                for (std::string& other : content.outputs(captures, device)) names.push_back(other);
            // The names its settings are kept under, also where the set has none of them.
            for (const auto& [frame, style] : content.frames) names.push_back(frame);
            for (const auto& [device, overrides] : content.devices) {
                names.push_back(device);
                if (overrides.frames)
                    for (const auto& [frame, style] : *overrides.frames) names.push_back(frame);
            }
        }
    }
    return of(sentences, frames, names);
}

QString RenderProblems::more(const Reason& reason) {
    if (reason.count < 2) return {};
    // The count includes the sentence already shown, so a count of 3 reads "2 more like it."
    return QString::number(reason.count - 1) + " more like it.";
}

}  // namespace veltrix::ui
