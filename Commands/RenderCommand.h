#pragma once
// `veltrix render`: frames a set's captures with a template into
// "<output>/<set>.<template>", with that folder's manifest; exits 1 when any
// output failed.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

class RenderCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    // The warning for poses only the user's library holds; nothing for none.
    static std::optional<std::string> libraryOnlyWarning(const std::vector<std::string>& names,
                                                         const std::string& projectArgument);

    ProjectOption projectOption;
    std::optional<std::string> set;
    std::string templateName;
    std::vector<std::string> frames;
    std::vector<std::string> locales;
    std::vector<std::string> devices;
};

std::unique_ptr<Command> makeRenderCommand();

}  // namespace veltrix
