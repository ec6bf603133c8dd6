#pragma once
// `veltrix preflight`: checks a set's saved captures and reports as text,
// JSON or ignore entries; exits 1 while a problem is left unignored.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"
#include "VeltrixKit/Preflight/PreflightReport.h"

#include <memory>
#include <optional>
#include <string>

namespace veltrix {

class PreflightCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    static std::string jsonReport(const std::string& set, const PreflightReport& report);
    // The problems' entries, one copy of equal ones, as a JSON array.
    static std::string ignoreEntries(const PreflightReport& report);
    // The count line, and the line on unchecked captures when there are any.
    static std::string summary(const PreflightReport& report);

    ProjectOption projectOption;
    std::optional<std::string> set;
    bool json = false;
    bool ignoreEntriesOnly = false;
};

std::unique_ptr<Command> makePreflightCommand();

}  // namespace veltrix
