#include "Commands/ReferenceCommand.h"

#include "Commands/SignalCancellation.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/VeltrixError.h"

namespace veltrix {

CommandInfo ReferenceCommand::info() const {
    return {"reference", "Save raw release captures and record explicit review decisions.", ""};
}

std::vector<std::unique_ptr<Command>> ReferenceCommand::subcommands() {
    std::vector<std::unique_ptr<Command>> out;
    out.push_back(std::make_unique<ReferenceSaveCommand>());
    out.push_back(std::make_unique<ReferenceListCommand>());
    out.push_back(std::make_unique<ReferenceCompareCommand>());
    out.push_back(std::make_unique<ReferenceReviewCommand>());
    return out;
}

std::string ReferenceCommand::referenceLine(const ReleaseReference& reference) {
    return reference.id + "  " + reference.name + "  " + std::to_string(reference.entries.size()) + " captures";
}

std::vector<std::string> ReferenceCommand::compareLines(const std::vector<ReleaseComparison>& rows) {
    std::vector<std::string> lines;
    int reviewed = 0;
    for (const ReleaseComparison& row : rows) {
        if (row.reviewedAt) ++reviewed;
        lines.push_back(std::string(row.reviewedAt ? "reviewed" : "needs review") + "  " +
                        std::string(rawValue(row.change)) + "  " + row.key.frame + " \u00B7 " + row.key.device +
                        " \u00B7 " + row.key.locale + " \u00B7 " + std::string(rawValue(row.key.appearance)));
        if (row.problem) lines.push_back("    " + *row.problem);
    }
    lines.push_back(std::to_string(reviewed) + " of " + std::to_string(rows.size()) +
                    " reviewed. Human review is separate from preflight and export validation.");
    return lines;
}

std::string ReferenceCommand::compareJSON(const std::vector<ReleaseComparison>& rows) {
    json::Node array = json::Node::array();
    for (const ReleaseComparison& row : rows) {
        json::Node object = json::Node::object();
        object.set("id", row.id());
        object.set("key", encode(row.key));
        object.set("change", std::string(rawValue(row.change)));
        object.set("token", row.token);
        if (row.reviewedAt) object.set("reviewedAt", row.reviewedAt->toUTC().toString(Qt::ISODate));
        if (row.problem) object.set("problem", *row.problem);
        array.push(object);
    }
    return json::write(array, {true, true, false, false}).toStdString();
}

CommandInfo ReferenceSaveCommand::info() const {
    return {"save", "Copy a complete successful capture set into an immutable reference.", ""};
}

void ReferenceSaveCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("--set", set);
    app.add_option("--name", name, "A human release label, not a file path.")->required();
}

void ReferenceSaveCommand::run(CommandIO& io) {
    const ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    const std::string chosen = setName(set, bundle.project);
    // Ctrl-C and SIGTERM stop the copying, whose staging folder goes with it.
    const SignalCancellation interrupts;
    ReleaseReferenceStore store(bundle);
    store.cancellation = interrupts.cancellation();
    std::optional<ReleaseReference> saved;
    try {
        saved = store.save(chosen, name);
    } catch (const Cancelled&) {
        throw interrupts.stopped("no reference was saved, and the set's earlier references are as they were.");
    }
    io.print(ReferenceCommand::referenceLine(*saved));
    if (interrupts.signalled())
        throw interrupts.stopped("the reference was being put in place, so it was saved whole.");
}

CommandInfo ReferenceListCommand::info() const { return {"list", "List a set's saved references, newest first.", ""}; }

void ReferenceListCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("--set", set);
}

void ReferenceListCommand::run(CommandIO& io) {
    const ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    const std::string chosen = setName(set, bundle.project);
    const std::vector<ReleaseReference> references = ReleaseReferenceStore(bundle).references(chosen);
    // A set the project no longer has may still have references to list.
    if (references.empty() && !bundle.project.sets.contains(chosen)) throw VeltrixError::unknownName("set", chosen);
    for (const ReleaseReference& reference : references) io.print(ReferenceCommand::referenceLine(reference));
}

CommandInfo ReferenceCompareCommand::info() const {
    return {"compare", "Compare current captures with a saved reference. Equality does not approve images.", ""};
}

void ReferenceCompareCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("--reference", reference, "A saved reference UUID.")->required();
    app.add_option("--set", set, "Compare with this current capture set, for example after renaming it.");
    app.add_flag("--json", json, "Include per-capture IDs and exact review tokens as JSON.");
}

void ReferenceCompareCommand::run(CommandIO& io) {
    const ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    const std::vector<ReleaseComparison> rows = ReleaseReferenceStore(bundle).compare(reference, set);
    if (json) {
        io.print(ReferenceCommand::compareJSON(rows));
        return;
    }
    for (const std::string& line : ReferenceCommand::compareLines(rows)) io.print(line);
}

CommandInfo ReferenceReviewCommand::info() const {
    return {"review", "Record an explicit inspection, or clear it. Changed captures reject old tokens.", ""};
}

void ReferenceReviewCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("--reference", reference)->required();
    app.add_option("--set", set, "The same current set passed to compare, when different from the reference's source.");
    app.add_option("--capture", capture, "The exact id from reference compare --json.")->required();
    app.add_option("--token", token, "The exact token from the comparison you inspected.")->required();
    app.add_flag("--needs-review", needsReview, "Clear a review decision instead of marking it reviewed.");
}

void ReferenceReviewCommand::run(CommandIO& io) {
    const ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    ReleaseReferenceStore(bundle).setReviewed(!needsReview, reference, capture, token, set);
    io.print(needsReview ? "Marked needs review." : "Marked reviewed.");
}

std::unique_ptr<Command> makeReferenceCommand() { return std::make_unique<ReferenceCommand>(); }

}  // namespace veltrix
