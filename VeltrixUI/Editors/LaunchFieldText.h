#pragma once
// A launch step's arguments and environment as one line of editable text
// each, with shell-like quoting so that words may hold spaces, quotes, equals
// signs and line breaks; reading back what was written gives the same list
// or table. Pure; any thread.

#include <map>
#include <string>
#include <vector>

namespace veltrix::ui::LaunchFieldText {

// Each argument quoted as it needs, joined by single spaces.
std::string text(const std::vector<std::string>& arguments);
// NAME=value for each entry by name; an empty value writes "NAME=".
std::string text(const std::map<std::string, std::string>& environment);
std::vector<std::string> arguments(const std::string& text);
// The first equals sign outside quotes parts name and value; a later word
// of the same name wins; a word with an empty name is skipped.
std::map<std::string, std::string> environment(const std::string& text);

}  // namespace veltrix::ui::LaunchFieldText
