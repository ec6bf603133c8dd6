#pragma once
// `veltrix export`: writes one appearance of a set's plain or framed images
// into a folder in the fastlane or Copperleaf layout, after the App Store,
// freshness and preflight checks.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"
#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Export/ExportWriter.h"

#include <filesystem>
#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

class ExportCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    // "Exported 6 screenshots (de-DE, en-US; iphone-6.9) to /x", with the
    // Copperleaf folders when the items carry them.
    static std::string resultLine(const std::vector<std::string>& locales, const std::vector<std::string>& devices,
                                  const std::vector<std::string>& copperleafFolders, std::size_t written,
                                  const std::string& destination);

    ProjectOption projectOption;
    std::optional<std::string> set;
    std::optional<std::string> templateName;
    std::optional<std::string> appearance;
    std::string destination;
    std::string format = "fastlane";
    bool ignorePreflight = false;
    // Given the writer and the export's token before it writes: where a test
    // stands in for its file steps.
    std::function<void(ExportWriter&, const Cancellation&)> adjustWriter{};

private:
    ExportWriter::Summary write(CommandIO& io, const std::filesystem::path& folder, const Cancellation& cancellation);
};

std::unique_ptr<Command> makeExportCommand();

}  // namespace veltrix
