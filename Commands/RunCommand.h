#pragma once
// `veltrix run`: captures a set, or the cells its filters keep, and reports
// the outcome on standard error; status 0 only when every cell was captured.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"
#include "VeltrixKit/Capture/RunSummary.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

class RunCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    // Checks this machine for what the cells need and logs each problem;
    // throws CLIError when no device of the run can run.
    static void preflight(const ProjectBundle& bundle, const std::vector<Cell>& cells, CommandIO& io);
    // "Capturing 3 screens of set s into /out".
    static std::string capturingLine(std::size_t count, const std::string& set, const std::string& outputRoot);
    // What a run a signal stopped had made of its `cells`, from the records it finished.
    static std::string stoppedLine(const RunSummary& finished, std::size_t cells);

    ProjectOption projectOption;
    std::optional<std::string> set;
    std::vector<std::string> frames;
    std::vector<std::string> locales;
    std::vector<std::string> devices;
    std::vector<std::string> appearances;
    bool retryClock = false;
};

std::unique_ptr<Command> makeRunCommand();

}  // namespace veltrix
