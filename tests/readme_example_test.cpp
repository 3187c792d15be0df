// The README's piped example is what the program really writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/run_program.h"

namespace vantrelo {
namespace {

TEST(Readme, PipedExampleIsTheRealOutput) {
    std::ifstream file(VANTRELO_SOURCE_DIR "/README.md");
    ASSERT_TRUE(file) << "README.md not found";
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string readme = contents.str();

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

    std::string input;  // printf's argument, with its \r escapes
    const std::string argument = readme.substr(argumentStart, argumentEnd - argumentStart);
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument.compare(i, 2, "\\r") == 0) {
            input += '\r';
            ++i;
        } else {
            input += argument[i];
        }
    }
    std::string output = support::runProgram(input).output;
    std::erase(output, '\r');  // the README shows the lines without their CR
    EXPECT_EQ(output, readme.substr(outputStart, outputEnd - outputStart));
}

}  // namespace
}  // namespace vantrelo
