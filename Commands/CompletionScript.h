#pragma once
// Shell completion scripts made from the parser's own tree, so they always
// list the commands, options and flags the tool really takes.

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace veltrix {

// The script for "bash", "zsh" or "fish"; an empty text for any other shell.
// It completes for the tool's two names, veltrix and lumeno.
std::string completionScript(const CLI::App& root, std::string_view shell);

}  // namespace veltrix
