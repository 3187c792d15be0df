#include "app/command_line.h"

#include <string_view>

#ifndef VANTRELO_VERSION
#error "VANTRELO_VERSION is set by the build"
#endif

namespace vantrelo {
namespace {

// A long option written in full or shortened to a prefix of at least "--h".
bool abbreviates(std::string_view argument, std::string_view option) {
    return argument.size() > 2 && argument.size() <= option.size() && option.starts_with(argument);
}

}  // namespace

CommandLine readCommandLine(int argumentCount, const char* const* arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argumentCount; ++i) {
        const std::string_view argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && abbreviates(argument, "--help")) {
            if (line.action == CommandLine::Action::runCalculator) line.action = CommandLine::Action::showHelp;
        } else if (!optionsEnded && abbreviates(argument, "--version")) {
            if (line.action == CommandLine::Action::runCalculator) line.action = CommandLine::Action::showVersion;
        } else if (!optionsEnded && argument.starts_with("--")) {
            return {CommandLine::Action::refuse, "vantrelo: unrecognized option '" + std::string(argument) + "'"};
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return {CommandLine::Action::refuse, "vantrelo: invalid option -- '" + std::string(argument.substr(1, 1)) + "'"};
        } else {
            return {CommandLine::Action::refuse, "vantrelo: extra operand '" + std::string(argument) + "'"};
        }
    }
    return line;
}

std::string usageText() {
    return "Usage: vantrelo [OPTION]\n"
           "Raise a real number a to a complex power b + c*i and show the result in\n"
           "polar form (modulus and angle) and in rectangular form (real and\n"
           "imaginary part).\n"
           "\n"
           "The calculator asks for a, b and c in turn and edits each line itself;\n"
           "a line that is not a number is refused with \"Redo from start\". It then\n"
           "shows the answer and waits for one key. A negative base gives the\n"
           "principal value.\n"
           "\n"
           "From a script, end each number with a carriage return; the output lines\n"
           "end with CR LF:\n"
           "  printf '2\\r3\\r0\\r' | vantrelo\n"
           "\n"
           "      --help     display this help and exit\n"
           "      --version  output version information and exit\n"
           "\n"
           "Exit status:\n"
           " 0    the normal end\n"
           " 1    a run-time error report, or a write error on standard output\n"
           " 2    a bad argument\n"
           " 130  the break key (Ctrl+C) while a number is typed\n"
           "\n"
           "Full documentation: man vantrelo\n";
}

std::string versionText() { return "vantrelo " VANTRELO_VERSION "\n"; }

}  // namespace vantrelo
