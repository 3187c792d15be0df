// The program with standard input and output redirected: every byte it
// writes, and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

// Every expected text is written out. Where an answer is not plain, it was
// worked out apart from the program, from the rules of the steps: each value
// exactly (Python's fractions, mpmath at 400 bits), rounded to the double
// stored at its step (ties to even), the quadrant additions done in doubles,
// and its number text by the five steps of the digit string done in exact
// rationals. No stored value lies within 0.01 of a unit in its last place
// of a rounding boundary, so neither the 64-bit intermediates nor the last
// bits of the library's functions can move one.
namespace vantrelo {
namespace {

using support::runProgram;

const std::string title = "Calculate a^(b,c) to polar and rectangular coordinates\r\n";

// What follows the three prompts when the evaluation succeeds: the echo line,
// the polar answer "( r angle t )" and the rectangular one "( x , y )".
std::string answer(const std::string& echo, const std::string& polar, const std::string& rectangular) {
    return echo + "\r\nanswer in polar coordinates\r\n" + polar + "\r\nanswer in rectangular coordinates\r\n" +
           rectangular + "\r\n\r\nPRESS ANY KEY TO CONTINUE\r\n";
}

std::string report(const char* message, const char* place) {
    return std::string("\r\n") + message + " in module VANTRELO at address " + place + "\r\n";
}

struct Case {
    const char* name;
    std::string input;
    std::string output;
    int status;
};

TEST(RedirectedRun, ByteForByte) {
    const std::string ordinary = title + "a? 2\r\nb? 3\r\nc? 0\r\n" +
                                 "a= 2  b= 3  c= 0 \r\n"
                                 "answer in polar coordinates\r\n( 8 angle 0 )\r\n"
                                 "answer in rectangular coordinates\r\n( 8 , 0 )\r\n"
                                 "\r\nPRESS ANY KEY TO CONTINUE\r\n";
    const std::string ones(252, '1');
    const Case cases[] = {
        {"ordinary", "2\r3\r0\r", ordinary, 0},
        {"a key ends the wait", "2\r3\r0\rx", ordinary, 0},
        {"CR LF lines: the line feed does nothing", "2\r\n3\r\n0\r\n", ordinary, 0},
        {"LF lines run together into one line", "2\n3\n0\n",
         title + "a? " + report("Input past end of file", "0D8C:0046"), 1},
        {"input ends at the third prompt", "2\r3\r", title + "a? 2\r\nb? 3\r\nc? " + report("Input past end of file", "0D8C:0078"), 1},
        {"refused line", "12abc\r2\r3\r0\r",
         title + "a? 12abc\r\n\r\nRedo from start\r\n" + ordinary.substr(title.size()), 0},
        {"overflow refused", "1E999\r2\r3\r0\r",
         title + "a? 1E999\r\n\r\nOverflow\r\nRedo from start\r\n" + ordinary.substr(title.size()), 0},
        {"type mismatch refused", "5.5%\r2\r3\r0\r",
         title + "a? 5.5%\r\n\r\nType mismatch\r\nRedo from start\r\n" + ordinary.substr(title.size()), 0},
        {"the bell goes to the output, outside the line", "\x0c" "2\r3\r0\r",
         title + "a? \x07" + ordinary.substr(title.size() + 3), 0},
        // The byte 0xFE is an extended key without a use, the byte 0 places the
        // character 0xFE: the line "\xFE" is refused.
        {"the bytes 0xFE and 0", std::string("\xFE\0\r", 3) + "2\r3\r0\r",
         title + "a? \x07\xFE\r\n\r\nRedo from start\r\n" + ordinary.substr(title.size()), 0},
        // Ctrl+C in the input is the break key: the line typed so far goes
        // with it, and no pause follows.
        {"the break key", "12\x03" "2\r", title + "a? *Break*", 130},
        {"a zero base fails before the echo line", "0\r1\r1\r",
         title + "a? 0\r\nb? 1\r\nc? 1\r\n" + report("Illegal function call", "0D8C:00A1"), 1},
        {"theta beyond the doubles", "10\r1\r7.9E307\r",
         title + "a? 10\r\nb? 1\r\nc? 7.9E307\r\n" + report("Overflow", "0D8C:00B0"), 1},
        {"a too large power", "2\r1024\r0\r", title + "a? 2\r\nb? 1024\r\nc? 0\r\n" + report("Overflow", "0D8C:00C6"), 1},
        {"a cosine too far out fails after the echo line", "10\r0\r1E9\r",
         title + "a? 10\r\nb? 0\r\nc? 1E9\r\na= 10  b= 0  c= 1000000000 \r\n" + report("Illegal function call", "0D8C:014B"), 1},
        {"a negative base: the principal value", "-2\r1\r0\r",
         title + "a? -2\r\nb? 1\r\nc? 0\r\n" + "a=-2  b= 1  c= 0 \r\n"
                 "answer in polar coordinates\r\n( 2 angle 3.141592653589793 )\r\n"
                 "answer in rectangular coordinates\r\n(-2 , 0 )\r\n\r\nPRESS ANY KEY TO CONTINUE\r\n", 0},
        {"the square of -1", "-1\r2\r0\r",
         title + "a? -1\r\nb? 2\r\nc? 0\r\n" + "a=-1  b= 2  c= 0 \r\n"
                 "answer in polar coordinates\r\n( 1 angle 0 )\r\n"
                 "answer in rectangular coordinates\r\n( 1 , 0 )\r\n\r\nPRESS ANY KEY TO CONTINUE\r\n", 0},
        // 2^(1+i) = e^(i ln 2) × 2 = 1.5384778027279442… + 1.2779225526272696…i.
        // atan(S / C) gives back theta, the double ln 2 = 0.69314718055994528623;
        // the first quadrant sends it to pi + theta and back, which ends one
        // double up, at 0.69314718055994539725: .6931471805599454, not …453.
        {"the round trip of the angle", "2\r1\r1\r",
         title + "a? 2\r\nb? 1\r\nc? 1\r\n" +
             answer("a= 2  b= 1  c= 1 ", "( 2 angle .6931471805599454 )", "( 1.538477802727944 , 1.27792255262727 )"),
         0},
        // ln a rounds to 1, so theta is c, just above pi/2: its cosine is
        // −3.8285686989269496…E-16, below 5E-16 in magnitude, so the angle is
        // half pi, and the second quadrant's pi + half pi − pi gives it back.
        {"e to half pi", "2.718281828459045\r0\r1.570796326794897\r",
         title + "a? 2.718281828459045\r\nb? 0\r\nc? 1.570796326794897\r\n" +
             answer("a= 2.718281828459045  b= 0  c= 1.570796326794897 ", "( 1 angle 1.570796326794897 )",
                    "(-3.828568698926949D-16 , 1 )"),
         0},
        // Groups of 16 from a redirected input: after 240 characters every
        // full group would pass 255 and is dropped with a beep; the last 12 fit.
        {"the 255-character limit", std::string(300, '1') + "\r0\r0\r",
         title + "a? \x07\x07\x07" + ones + "\r\nb? 0\r\nc? 0\r\n" +
             answer("a= 1.111111111111111D+251  b= 0  c= 0 ", "( 1 angle 0 )", "( 1 , 0 )"),
         0},
    };
    for (const Case& c : cases) {
        const auto run = runProgram(c.input);
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.exitStatus, c.status) << c.name;
    }
}

// The failures of the arithmetic, each at its step: before the echo line for
// the logarithm, the product and the power, after it for the cosine.
TEST(RedirectedRun, ArithmeticFailuresAtTheirSteps) {
    struct Failure {
        const char* a;
        const char* b;
        const char* c;
        std::string after;  // what follows the three prompts
        int status;
    };
    auto echo = [](const char* line) { return std::string(line) + "\r\n"; };
    const Failure cases[] = {
        {"0", "-1", "0", report("Illegal function call", "0D8C:00A1"), 1},
        {"-0", "2", "0", report("Illegal function call", "0D8C:00A1"), 1},
        {"10", "1", "7.8E307", echo("a= 10  b= 1  c= 7.8D+307 ") + report("Illegal function call", "0D8C:014B"), 1},
        // 2^1023 = 8.98846567431157953…E+307.
        {"2", "1023", "0",
         answer("a= 2  b= 1023  c= 0 ", "( 8.98846567431158D+307 angle 0 )", "( 8.98846567431158D+307 , 0 )"), 0},
        {"1E300", "20", "0", report("Overflow", "0D8C:00C6"), 1},
        {"2", "1E6", "0", report("Overflow", "0D8C:00C6"), 1},
        // The power 2^−2000 becomes 0, and with it both parts: the angle stays
        // theta = ln 2, the double 0.69314718055994528623, with no round trip.
        {"2", "-2000", "1", answer("a= 2  b=-2000  c= 1 ", "( 0 angle .6931471805599453 )", "( 0 , 0 )"), 0},
        // theta = ln 10 × 9E8 = 2072326583.6946414 (the stored double); its
        // cosine −0.9996422259159199… and sine 0.026747339416562307… put the
        // angle in the second quadrant: pi + atan(S / C) = 3.114842123881711.
        {"10", "0", "9E8",
         answer("a= 10  b= 0  c= 900000000 ", "( 1 angle 3.114842123881711 )",
                "(-.99964222591592 , 2.674733941656231D-02 )"),
         0},
        {"1", "1E308", "1E308", answer("a= 1  b= 1D+308  c= 1D+308 ", "( 1 angle 0 )", "( 1 , 0 )"), 0},
        {"10", "400", "1E9", report("Overflow", "0D8C:00C6"), 1},
        {"-2", "0", "-300", report("Overflow", "0D8C:00C6"), 1},
    };
    for (const Failure& f : cases) {
        const std::string input = std::string(f.a) + "\r" + f.b + "\r" + f.c + "\r";
        const auto run = runProgram(input);
        const std::string prompts = std::string("a? ") + f.a + "\r\nb? " + f.b + "\r\nc? " + f.c + "\r\n";
        EXPECT_EQ(run.output, title + prompts + f.after) << f.a << " " << f.b << " " << f.c;
        EXPECT_EQ(run.exitStatus, f.status) << f.a << " " << f.b << " " << f.c;
    }
}

// NO87: the first entry that begins with exactly "NO87=" counts; its value
// without leading blanks comes first, with CR LF.
TEST(RedirectedRun, TheValueOfNO87ComesFirst) {
    const std::string rest = "a? 2\r\nb? 3\r\nc? 0\r\n";
    struct EnvironmentCase {
        std::vector<std::string> environment;
        std::string before;
    } cases[] = {
        {{"NO87=  coprocessor ignored"}, "coprocessor ignored\r\n"},
        {{"NO87=   "}, ""},
        {{"NO87="}, ""},
        {{"no87=word"}, ""},
        {{"NO87x=word", "NO87= first"}, "first\r\n"},
        {{"NO87=\t tab stays"}, "\t tab stays\r\n"},
    };
    for (const auto& c : cases) {
        const auto run = runProgram("2\r3\r0\r", c.environment);
        EXPECT_EQ(run.output.substr(0, c.before.size() + title.size() + rest.size()), c.before + title + rest)
            << c.environment.front();
        EXPECT_EQ(run.exitStatus, 0);
    }
}

TEST(RedirectedRun, TheFirstOfTwoNO87EntriesCounts) {
    if (support::programRunsUnderEmulator()) {
        GTEST_SKIP() << "qemu-user keeps only the last of two environment entries with the same name";
    }
    const std::string before = "first\r\n", rest = "a? 2\r\nb? 3\r\nc? 0\r\n";
    const auto run = runProgram("2\r3\r0\r", {"NO87x=word", "NO87= first", "NO87=second"});
    EXPECT_EQ(run.output.substr(0, before.size() + title.size() + rest.size()), before + title + rest);
    EXPECT_EQ(run.exitStatus, 0);
}

// Output that standard output cannot take is named on standard error, and
// the run ends with status 1.
TEST(RedirectedRun, AWriteErrorIsReported) {
    const auto run = runProgram("2\r3\r0\r", {}, "/dev/full");
    EXPECT_EQ(run.errors, "vantrelo: write error on standard output: No space left on device\n");
    EXPECT_EQ(run.exitStatus, 1);
}

// Three numbers of 24 columns fill the echo line to exactly 80 columns: it
// ends with its line end and no empty line follows.
TEST(RedirectedRun, EchoLineOfEightyColumns) {
    const auto run = runProgram("-1.2345678901234567E-100\r-1.2345678901234567E-100\r-1.2345678901234567E-100\r");
    const std::string echo =
        "a=-1.234567890123457D-100  b=-1.234567890123457D-100  c=-1.234567890123457D-100 \r\n";
    ASSERT_EQ(echo.size(), 82u);
    EXPECT_NE(run.output.find("c? -1.2345678901234567E-100\r\n" + echo + "answer in polar"), std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace vantrelo
