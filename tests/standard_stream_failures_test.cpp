// Standard streams that fail: a write that standard output cannot take ends
// the run there, and a read of standard input that fails is named, not taken
// for the end of the input. Each is one line on standard error and status 1.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace vantrelo {
namespace {

using support::RunSettings;
using support::runProgram;

const std::string title = "Calculate a^(b,c) to polar and rectangular coordinates\r\n";

// Input that never ends, as `yes` gives it, into an output that fails: the
// run ends at the first failed write instead of reading on.
TEST(StandardStreamFailures, AFailedWriteEndsTheRunThere) {
    struct Case {
        const char* name;
        RunSettings settings;
        std::string errors;
    };
    RunSettings fullDisk;
    fullDisk.input = "x\r";  // a line refused again and again
    fullDisk.inputRepeated = true;
    fullDisk.stdoutPath = "/dev/full";
    RunSettings closedPipe = fullDisk;
    closedPipe.stdoutPath = nullptr;
    closedPipe.outputTaken = 100;  // as `head -c 100` takes it
    const Case cases[] = {
        {"a full disk", fullDisk, "vantrelo: write error on standard output: No space left on device\n"},
        {"a pipe closed by its reader", closedPipe, "vantrelo: write error on standard output: Broken pipe\n"},
    };
    for (const Case& c : cases) {
        const auto run = runProgram(c.settings);
        EXPECT_EQ(run.exitStatus, 1) << c.name;
        EXPECT_EQ(run.errors, c.errors) << c.name;
    }
    // What the pipe took before it closed is the run's own output, whole.
    const auto run = runProgram(closedPipe);
    std::string refusals = title;
    while (refusals.size() < 100) refusals += "a? x\r\n\r\nRedo from start\r\n";
    EXPECT_EQ(run.output, refusals.substr(0, 100));
}

// A read that fails is not the end of the input: no "Input past end of
// file", but a line end on standard output, the failure on standard error,
// status 1. A directory fails at the first read; a connection reset by the
// other side fails the closing key wait, which the end of the input ends
// with status 0.
TEST(StandardStreamFailures, AFailedReadIsNamed) {
    RunSettings directory;
    directory.stdinPath = "/";
    const auto read = runProgram(directory);
    EXPECT_EQ(read.output, title + "a? \r\n");
    EXPECT_EQ(read.errors, "vantrelo: read error on standard input: Is a directory\n");
    EXPECT_EQ(read.exitStatus, 1);

    const std::string shown = title + "a? 2\r\nb? 3\r\nc? 0\r\n" + "a= 2  b= 3  c= 0 \r\n" +
                              "answer in polar coordinates\r\n( 8 angle 0 )\r\n" +
                              "answer in rectangular coordinates\r\n( 8 , 0 )\r\n" + "\r\nPRESS ANY KEY TO CONTINUE\r\n";
    const auto reset = support::runProgramOnAResetSocket("2\r3\r0\r", shown);
    EXPECT_EQ(reset.output, shown);
    // The line end after the failed read finds the connection gone too.
    EXPECT_EQ(reset.errors,
              "vantrelo: read error on standard input: Connection reset by peer\n"
              "vantrelo: write error on standard output: Broken pipe\n");
    EXPECT_EQ(reset.exitStatus, 1);
}

}  // namespace
}  // namespace vantrelo
