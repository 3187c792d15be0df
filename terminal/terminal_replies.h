// The terminal's answers to the requests of measure (escape_sequences.h
// lists the requests), found among the bytes read from the terminal, where
// keys typed ahead may stand before, between and after them. Pure functions
// of the bytes: no reading, no waiting.
//
// A control sequence introducer is ESC [ or the single byte 0x9B (CSI), a
// device control string's ESC P or 0x90 (DCS), its terminator ESC \ or 0x9C
// (ST). A single byte from 0x80 up that follows another such byte continues
// a UTF-8 character typed ahead and is never taken for one of them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vantrelo {

// Where a reply stands among the bytes: from `start` up to `end`, exclusive.
struct ReplyPlace {
    std::size_t start;
    std::size_t end;
};

// The cursor-position report CSI row ; column R, each number one or more
// decimal digits of a value below 100000 (a larger one is no report). The
// first one found; none while it is incomplete. Row and column count from 1:
// a report with a column of 0 comes from a terminal that counts both from 0
// (dvtm), and is given counted from 1. A row of 0 alone is given as it came.
struct PositionReply : ReplyPlace {
    int row;
    int column;
};
std::optional<PositionReply> findPositionReply(std::string_view received);

// The answer to the cursor-shape request (DECRQSS), DCS 1 $ r n SP q ST:
// `shape` is n (0 to 9, as in ESC [ n SP q). Any other complete DCS … ST
// ("0 $ r": not understood) is an answer too, with no shape (−1). None while
// the first DCS has no ST yet.
struct ShapeReply : ReplyPlace {
    int shape;
};
std::optional<ShapeReply> findShapeReply(std::string_view received);

// The report of private mode `mode` (DECRQM), CSI ? mode ; s $ y, s one
// byte: the mode is set for s = 1 or 3 (set, permanently set); 2 and 4
// (reset) and 0 (not recognised) count as not set. None while incomplete.
struct ModeReply : ReplyPlace {
    bool set;
};
std::optional<ModeReply> findModeReply(std::string_view received, std::string_view mode);

}  // namespace vantrelo
