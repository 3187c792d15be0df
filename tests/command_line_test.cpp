// The command line: --help, --version, and every other argument refused with
// status 2 before anything is read or written.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace vantrelo {
namespace {

using support::runProgram;

TEST(CommandLine, HelpAndVersion) {
    std::vector<std::string> helpOptions = {"--help", "--he", "--h"};
#ifdef _WIN32
    helpOptions.push_back("/?");  // as the system's own commands take it
#endif
    for (const std::string& option : helpOptions) {
        const auto run = runProgram("", {}, nullptr, {option});
        EXPECT_EQ(run.exitStatus, 0) << option;
        EXPECT_TRUE(run.output.starts_with("Usage: vantrelo [OPTION]\n")) << option;
        // It ends with where bugs go and the home page.
        EXPECT_TRUE(run.output.ends_with("\nReport bugs to: developers@vantrelo.org\n"
                                         "Vantrelo home page: <https://vantrelo.org/>\n"))
            << run.output;
        EXPECT_EQ(run.errors, "");
        // The script example and the documentation are this system's own.
#ifdef _WIN32
        const std::vector<std::string> present = {"  C:\\> vantrelo < numbers.txt > answer.txt\n", "README.txt"},
                                       absent = {"printf", "man vantrelo"};
#else
        const std::vector<std::string> present = {"  printf '2\\r3\\r0\\r' | vantrelo\n", "\nFull documentation: man vantrelo\n"},
                                       absent = {"C:\\>", "README.txt"};
#endif
        for (const std::string& text : present) EXPECT_NE(run.output.find(text), std::string::npos) << text;
        for (const std::string& text : absent) EXPECT_EQ(run.output.find(text), std::string::npos) << text;
    }
    // The version, then the copyright and the licence, as the GNU tools give them.
    const auto version = runProgram("", {}, nullptr, {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_TRUE(std::regex_match(version.output, std::regex("vantrelo [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                                            "Copyright \\(C\\) 20[0-9][0-9] Vantrelo developers\n"
                                                            "License Expat \\(the MIT licence\\): <https://[^ ]+>\\.\n"
                                                            "This is free software: you are free to change and redistribute it\\.\n"
                                                            "There is NO WARRANTY, to the extent permitted by law\\.\n")))
        << version.output;
    // A full disk is a failure, not a silent success, named in the words the
    // calculator's own write error has.
    const auto calculator = runProgram("2\r3\r0\r", {}, "/dev/full");
    ASSERT_TRUE(calculator.errors.starts_with("vantrelo: write error on standard output: ")) << calculator.errors;
    for (const char* option : {"--help", "--version"}) {
        const auto run = runProgram("", {}, "/dev/full", {option});
        EXPECT_EQ(run.exitStatus, 1) << option;
        EXPECT_EQ(run.errors, calculator.errors) << option;
    }
}

TEST(CommandLine, OtherArgumentsAreRefused) {
    const struct {
        std::vector<std::string> arguments;
        std::string complaint;
        bool notUtf8 = false;  // bytes that no UTF-16 command line (Windows) can carry
    } cases[] = {
        {{"--frobnicate"}, "vantrelo: unrecognized option '--frobnicate'"},
        {{"--"
          "helpme"}, "vantrelo: unrecognized option '--helpme'"},
        {{"-x"}, "vantrelo: invalid option -- 'x'"},
        {{"2"}, "vantrelo: extra operand '2'"},
        {{"--help", "extra"}, "vantrelo: extra operand 'extra'"},
        {{"--", "--help"}, "vantrelo: extra operand '--help'"},
#ifndef _WIN32
        {{"/?"}, "vantrelo: extra operand '/?'"},  // a file name here: the usage is asked for on Windows only
#endif
        // A byte a terminal takes for a control never reaches it: it is
        // quoted as the shell reads it back.
        {{"x\033]2;T\007"}, R"(vantrelo: extra operand 'x'$'\033'']2;T'$'\a')"},
        {{"--\033[2J"}, R"(vantrelo: unrecognized option '--'$'\033''[2J')"},
        {{"-\033"}, R"(vantrelo: invalid option -- $'\033')"},
        {{"\t\n\r\177"}, R"(vantrelo: extra operand $'\t\n\r\177')"},
        {{"it's"}, R"(vantrelo: extra operand 'it'$'\'''s')"},
        {{""}, R"(vantrelo: extra operand '')"},
        // UTF-8 characters stay; a C1 control (U+009B, the 8-bit CSI), a
        // lone byte of 0x80 or more, an overlong form and a surrogate do not.
        {{"\xC3\xA9t\xC3\xA9"}, "vantrelo: extra operand '\xC3\xA9t\xC3\xA9'"},
        {{"a\xC2\x9B" "2J"}, R"(vantrelo: extra operand 'a'$'\302\233''2J')"},
        {{"\x9B" "2J\xFF"}, R"(vantrelo: extra operand $'\233''2J'$'\377')", true},
        {{"\xC0\xAF\xED\xA0\x80"}, R"(vantrelo: extra operand $'\300\257\355\240\200')", true},
        // An unknown short option is named by its whole character, as a
        // lone byte only where its bytes are no well-formed character.
        {{"-\xC3\xA9x"}, "vantrelo: invalid option -- '\xC3\xA9'"},
        {{"-\xF0\x9F\x98\x80"}, "vantrelo: invalid option -- '\xF0\x9F\x98\x80'"},
        {{"-\xC2\x9B"}, R"(vantrelo: invalid option -- $'\302\233')"},
        {{"-\xC3" "x"}, R"(vantrelo: invalid option -- $'\303')", true},
        // The edges: U+001F and U+009F quoted; the blank, U+00A0 and U+10FFFF kept.
        {{"\x1F \xC2\x9F\xC2\xA0~\xF4\x8F\xBF\xBF"},
         R"(vantrelo: extra operand $'\037'' '$'\302\237'')" "\xC2\xA0~\xF4\x8F\xBF\xBF'"},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        if (c.notUtf8) continue;
#endif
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
