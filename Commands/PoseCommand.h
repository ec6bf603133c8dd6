#pragma once
// `veltrix pose list|import|add`: the poses a project can use, device mockups
// imported as poses, and library poses copied into a project.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct PoseCandidate;

class PoseCommand final : public CommandGroup {
public:
    CommandInfo info() const override;
    std::vector<std::unique_ptr<Command>> subcommands() override;
};

class PoseListCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
};

struct PoseImporter;

class PoseImportCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void validate() override;
    void run(CommandIO& io) override;

    // Four x,y points separated by spaces or semicolons; a usage error otherwise.
    static Points parseCorners(const std::string& text);
    static void describe(const PoseCandidate& candidate, bool brief, CommandIO& io);

    std::optional<std::string> project;
    bool library = false;
    std::vector<std::string> sources;
    std::optional<std::string> name;
    bool replace = false;
    bool acceptDoubts = false;
    std::optional<std::string> corners;
    std::optional<std::string> preview;

private:
    // The scan and the installs; what went in is added to `imported` as it does.
    void importAll(PoseImporter& importer, const std::vector<std::filesystem::path>& urls,
                   const std::filesystem::path& destination, std::vector<std::string>& imported, CommandIO& io);
};

class PoseAddCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::vector<std::string> names;
};

// Clears what interrupted imports left in the project's poses and the user's library.
void recoverPoseFolders(const std::filesystem::path& projectRoot);

std::unique_ptr<Command> makePoseCommand();

}  // namespace veltrix
