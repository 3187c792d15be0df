// The console output on a modelled screen: what the first character written
// does to the cursor the shell left shown.
#include <gtest/gtest.h>

#include "console/console_output.h"
#include "tests/support/grid_screen.h"

namespace vantrelo {
namespace {

using support::CollectedStream;
using support::GridScreen;

// The cursor stays hidden while the output is written: the first character
// hides it, and it is shown again only where input is read.
TEST(ConsoleOutput, TheFirstCharacterHidesTheCursor) {
    GridScreen screen(80, 25);
    CollectedStream stream;
    ConsoleOutput output(&screen, stream, false);
    output.initConsoleOutput({80, 25, 3, 1});
    screen.showCursor(3, 1, CursorShape::underline);
    output.writeTextLine("title");
    EXPECT_FALSE(screen.cursorVisible);
    EXPECT_EQ(screen.row(3), "title");
    EXPECT_EQ(output.row(), 4);
    EXPECT_EQ(stream.bytes, "");
}

}  // namespace
}  // namespace vantrelo
