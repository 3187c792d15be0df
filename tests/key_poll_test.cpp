// The calculator's key poll on redirected input: each byte of standard input
// is one key, given as its text; the byte 0xFE stands for an extended key and
// is given as one, the character 0 and its scan code.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "console/calculator_input.h"
#include "console/standard_input_keys.h"
#include "tests/support/grid_screen.h"

namespace vantrelo {
namespace {

// Standard input read from a pipe that holds `bytes` and is then closed,
// for as long as the object lives.
class InputFromPipe {
public:
    explicit InputFromPipe(const std::string& bytes) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(ends[1]);
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
    }
    ~InputFromPipe() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    InputFromPipe(const InputFromPipe&) = delete;
    InputFromPipe& operator=(const InputFromPipe&) = delete;

private:
    int saved_ = -1;
};

TEST(KeyPoll, GivesEachRedirectedByteAsAKeysText) {
    const struct {
        const char* name;
        bool fromDumbTerminal;
        std::string bytes;
        std::string texts[2];
    } rows[] = {
        {"characters", false, "x\xFD", {"x", "\xFD"}},
        {"0xFE an extended key", false, "\xFE\xFE", {std::string("\0\xFE", 2), std::string("\0\xFE", 2)}},
        {"the byte 0", false, std::string("\0\xFF", 2), {std::string(1, '\0'), "\xFF"}},
        {"a dumb terminal's LF is Enter", true, "\n\r", {"\r", "\r"}},
        {"LF elsewhere is itself", false, "\n\r", {"\n", "\r"}},
    };
    for (const auto& row : rows) {
        const InputFromPipe pipe(row.bytes);
        StandardInput standardInput;
        StandardInputKeys keys(standardInput, row.fromDumbTerminal);
        support::CollectedStream stream;
        ConsoleOutput output(nullptr, stream, true);
        CalculatorInput input(output, keys);
        for (const std::string& text : row.texts) EXPECT_EQ(input.pollKey(), text) << row.name;
        EXPECT_EQ(stream.bytes, "") << row.name;
    }
}

}  // namespace
}  // namespace vantrelo
