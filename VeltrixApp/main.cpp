// One executable, two front ends: the command line when the name or the first
// argument asks for it, otherwise the windowed application. Decided once.

#include "Commands/Veltrix.h"
#include "VeltrixApp/Application.h"
#include "VeltrixApp/CommandLine.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (veltrix::Veltrix::isCommandLine(arguments)) return veltrix::runCommandLine(argc, argv, arguments);
    return veltrix::VeltrixApplication::main(argc, argv);
}
