// The command line, in the conventions of GNU tools: --help and --version
// (or any unambiguous abbreviation of them), "--" to end the options. Without
// arguments the calculator runs; any other argument is an error that names
// it, and nothing touches the terminal.
#pragma once

#include <string>

namespace vantrelo {

struct CommandLine {
    enum class Action { runCalculator, showHelp, showVersion, refuse };
    Action action = Action::runCalculator;
    std::string complaint;  // for refuse: the line for standard error, without its line end
};

CommandLine readCommandLine(int argumentCount, const char* const* arguments);

// The usage text for --help and the text for --version.
std::string usageText();
std::string versionText();

inline constexpr int exitBadUsage = 2;

}  // namespace vantrelo
