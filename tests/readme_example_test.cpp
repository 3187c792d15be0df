// The piped examples of the README and of the manual page are what the
// program really writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace vantrelo {
namespace {

std::string contentsOf(const char* path) {
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// printf's argument with its \r escapes made carriage returns.
std::string printfArgument(const std::string& argument) {
    std::string input;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument.compare(i, 2, "\\r") == 0) {
            input += '\r';
            ++i;
        } else {
            input += argument[i];
        }
    }
    return input;
}

TEST(Readme, PipedExampleIsTheRealOutput) {
    const std::string readme = contentsOf(VANTRELO_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty()) << "README.md not found";

    // ```console, then "$ printf '…' | vantrelo", then the output, then ```.
    const std::string opening = "```console\n$ printf '";
    const std::size_t start = readme.find(opening);
    ASSERT_NE(start, std::string::npos);
    const std::size_t argumentStart = start + opening.size();
    const std::size_t argumentEnd = readme.find("' | vantrelo\n", argumentStart);
    ASSERT_NE(argumentEnd, std::string::npos);
    const std::size_t outputStart = readme.find('\n', argumentEnd) + 1;
    const std::size_t outputEnd = readme.find("```", outputStart);
    ASSERT_NE(outputEnd, std::string::npos);

    const std::string input = printfArgument(readme.substr(argumentStart, argumentEnd - argumentStart));
    std::string output = support::runProgram(input).output;
    std::erase(output, '\r');  // the README shows the lines without their CR
    EXPECT_EQ(output, readme.substr(outputStart, outputEnd - outputStart));
}

// The manual's examples are its .nf blocks that begin with
// "$ printf '…' | vantrelo", then filters of the two the page uses
// (tr -d '\r', tail -n 1), then the lines the command writes. The page's
// source is roff: \e is a backslash, \- a minus and "\ " a blank.
std::string unescapedRoff(const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            text += next == 'e' ? '\\' : next;
        } else {
            text += line[i];
        }
    }
    return text;
}

TEST(Manual, PipedExamplesAreTheRealOutput) {
    std::istringstream page(contentsOf(VANTRELO_SOURCE_DIR "/doc/vantrelo.1.in"));
    int examples = 0;
    std::string line;
    while (std::getline(page, line)) {
        if (line != ".nf") continue;
        std::vector<std::string> block;
        while (std::getline(page, line) && line != ".fi") block.push_back(unescapedRoff(line));
        const std::string opening = "$ printf '";
        if (block.empty() || block[0].rfind(opening, 0) != 0) continue;
        const std::string& command = block[0];
        const std::size_t argumentEnd = command.find("' | vantrelo", opening.size());
        ASSERT_NE(argumentEnd, std::string::npos) << command;
        const std::string filter = command.substr(argumentEnd + std::string("' | vantrelo").size());
        std::string output = support::runProgram(printfArgument(command.substr(opening.size(), argumentEnd - opening.size()))).output;
        // Each filter in turn: " | tr -d '\r'", " | tail -n 1".
        for (std::size_t at = 0; at < filter.size();) {
            const std::size_t next = std::min(filter.find(" | ", at + 1), filter.size());
            const std::string step = filter.substr(at, next - at);
            if (step == " | tr -d '\\r'") {
                std::erase(output, '\r');
            } else if (step == " | tail -n 1" && !output.empty()) {
                output = output.substr(output.rfind('\n', output.size() - 2) + 1);
            } else {
                FAIL() << "a filter this test does not know: " << step;
            }
            at = next;
        }
        std::string expected;
        for (std::size_t i = 1; i < block.size(); ++i) expected += block[i] + "\n";
        EXPECT_EQ(output, expected) << command;
        ++examples;
    }
    EXPECT_EQ(examples, 2) << "the manual's piped examples were not all found";
}

}  // namespace
}  // namespace vantrelo
