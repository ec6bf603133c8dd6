#pragma once
// `veltrix reference save|list|compare|review`: release references of a
// capture set and the review decisions recorded against them.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct ReleaseComparison;
struct ReleaseReference;

class ReferenceCommand final : public CommandGroup {
public:
    CommandInfo info() const override;
    std::vector<std::unique_ptr<Command>> subcommands() override;

    // "<id>  <name>  <n> captures"
    static std::string referenceLine(const ReleaseReference& reference);
    // The text report: one line per capture (and its problem), then the summary.
    static std::vector<std::string> compareLines(const std::vector<ReleaseComparison>& rows);
    // The --json report: pretty, sorted keys, dates in whole seconds.
    static std::string compareJSON(const std::vector<ReleaseComparison>& rows);
};

class ReferenceSaveCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::optional<std::string> set;
    std::string name;
};

class ReferenceListCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::optional<std::string> set;
};

class ReferenceCompareCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::string reference;
    std::optional<std::string> set;
    bool json = false;
};

class ReferenceReviewCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::string reference;
    std::optional<std::string> set;
    std::string capture;
    std::string token;
    bool needsReview = false;
};

std::unique_ptr<Command> makeReferenceCommand();

}  // namespace veltrix
