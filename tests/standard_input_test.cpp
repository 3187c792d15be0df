// Standard input as a byte stream: a read that fails is remembered and
// handed to the failure handler, and where the handler returns, the bytes
// end there, as at the end of the input.
#include "terminal/standard_streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace vantrelo {
namespace {

int failuresHandled = 0;
void countFailure() { ++failuresHandled; }

// A directory on standard input fails at the first read (EISDIR).
TEST(StandardInput, AFailedReadEndsTheBytesWhereTheHandlerReturns) {
    const int directory = ::open("/", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(::dup2(directory, STDIN_FILENO), STDIN_FILENO);
    ::close(directory);

    failuresHandled = 0;
    StandardInput input;
    input.onFailure(countFailure);
    const std::optional<std::uint8_t> first = input.nextByte();
    const std::optional<std::uint8_t> second = input.nextByte();

    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    EXPECT_EQ(first, std::nullopt) << "a byte after the failed read: " << static_cast<int>(first.value_or(0));
    EXPECT_EQ(second, std::nullopt);
    EXPECT_EQ(input.failure(), EISDIR);
    EXPECT_EQ(failuresHandled, 1);
    EXPECT_TRUE(input.atEnd());
    EXPECT_FALSE(input.bytesBuffered());
}

}  // namespace
}  // namespace vantrelo
