// The command line: --help, --version, and every other argument refused with
// status 2 before anything is read or written.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/run_program.h"

namespace vantrelo {
namespace {

using support::runProgram;

TEST(CommandLine, HelpAndVersion) {
    for (const char* option : {"--help", "--he", "--h"}) {
        const auto run = runProgram("", {}, nullptr, {option});
        EXPECT_EQ(run.exitStatus, 0) << option;
        EXPECT_TRUE(run.output.starts_with("Usage: vantrelo [OPTION]\n")) << option;
        EXPECT_NE(run.output.find("man vantrelo"), std::string::npos);
        EXPECT_EQ(run.errors, "");
    }
    const auto version = runProgram("", {}, nullptr, {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_TRUE(std::regex_match(version.output, std::regex("vantrelo [0-9]+\\.[0-9]+\\.[0-9]+\n")));
    // A full disk is a failure, not a silent success.
    EXPECT_EQ(runProgram("", {}, "/dev/full", {"--help"}).exitStatus, 1);
}

TEST(CommandLine, OtherArgumentsAreRefused) {
    const struct {
        std::vector<std::string> arguments;
        std::string complaint;
    } cases[] = {
        {{"--frobnicate"}, "vantrelo: unrecognized option '--frobnicate'"},
        {{"--"
          "helpme"}, "vantrelo: unrecognized option '--helpme'"},
        {{"-x"}, "vantrelo: invalid option -- 'x'"},
        {{"2"}, "vantrelo: extra operand '2'"},
        {{"--help", "extra"}, "vantrelo: extra operand 'extra'"},
        {{"--", "--help"}, "vantrelo: extra operand '--help'"},
    };
    for (const auto& c : cases) {
        const auto run = runProgram("2\r3\r0\r", {}, nullptr, c.arguments);
        EXPECT_EQ(run.exitStatus, 2) << c.complaint;
        EXPECT_EQ(run.output, "") << c.complaint;
        EXPECT_EQ(run.errors, c.complaint + "\nTry 'vantrelo --help' for more information.\n");
    }
    // "--" alone ends the options and the calculator runs.
    const auto run = runProgram("2\r3\r0\r", {}, nullptr, {"--"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.output.starts_with("Calculate a^(b,c)"));
}

}  // namespace
}  // namespace vantrelo
