/*
 * Finds the terminal's replies in a run of bytes that may also hold typed keys. Each finder tries
 * every offset in turn as the start of a reply, asks introducerAt whether a control sequence
 * begins there, then checks what follows. The first match is returned with its half-open place.
 * Nothing is kept between calls, so a search that found nothing can be repeated over the same
 * bytes with more added.
 */
#include "terminal/terminal_replies.h"

#include <algorithm>

namespace vantrelo {
namespace {

// A single byte from 0x80 up that stands for ESC and a letter (CSI, DCS,
// ST): not where it continues a UTF-8 character.
bool eightBitControlAt(std::string_view bytes, std::size_t at, char control) {
    // In the pair 0xC2 0x9B the second byte is refused, because the byte before it is not below
    // 0x80. The cast matters there: where char is signed, the plain comparison would be true of
    // every byte.
    return bytes[at] == control && (at == 0 || static_cast<unsigned char>(bytes[at - 1]) < 0x80);
}

// The length of the introducer (ESC and `letter`, or the 8-bit `control`)
// at `at`; 0 where there is none.
std::size_t introducerAt(std::string_view bytes, std::size_t at, char letter, char control) {
    // An ESC that is the last byte received fails the bound check and ends as 0, so a sequence cut
    // off there is not yet an introducer.
    if (bytes[at] == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == letter) return 2;
    return eightBitControlAt(bytes, at, control) ? 1 : 0;
}

}  // namespace

std::optional<PositionReply> findPositionReply(std::string_view received) {
    for (std::size_t start = 0; start < received.size(); ++start) {
        const std::size_t introducer = introducerAt(received, start, '[', '\x9b');
        if (introducer == 0) continue;
        std::size_t at = start + introducer;
        int numbers[2] = {0, 0};
        int index = 0;
        bool digits = false;
        for (; at < received.size(); ++at) {
            const char c = received[at];
            // The limit is tested before the multiplication, so a value grows to 99999 at most and
            // cannot overflow. One more digit then ends the loop, and since that digit is not R
            // the candidate is dropped.
            if (c >= '0' && c <= '9' && numbers[index] < 10000) {
                numbers[index] = numbers[index] * 10 + (c - '0');
                digits = true;
            } else if (c == ';' && index == 0 && digits) {
                index = 1;
                digits = false;
            } else {
                break;
            }
        }
        // For ESC [ 5 ; 1 2 R the loop stops at offset 6 with row 5 and column 12, and the end
        // becomes 7. A failed candidate, such as an arrow key's ESC [ A, only moves the search on
        // by one byte.
        if (at < received.size() && received[at] == 'R' && index == 1 && digits) {
            PositionReply reply;
            reply.start = start;
            reply.end = at + 1;
            // A column of 0 cannot count from 1: the report counts from 0.
            const int zeroBased = numbers[1] == 0 ? 1 : 0;
            reply.row = numbers[0] + zeroBased;
            reply.column = numbers[1] + zeroBased;
            return reply;
        }
    }
    return std::nullopt;
}

std::optional<ShapeReply> findShapeReply(std::string_view received) {
    for (std::size_t start = 0; start < received.size(); ++start) {
        const std::size_t introducer = introducerAt(received, start, 'P', '\x90');
        if (introducer == 0) continue;
        const std::size_t at = start + introducer;
        std::size_t stop = std::string_view::npos, terminator = 0;
        // The terminator's length ends the loop, and `stop` is then the offset of its first byte,
        // which is also where the body ends.
        for (std::size_t i = at; i < received.size() && terminator == 0; ++i) {
            terminator = introducerAt(received, i, '\\', '\x9c');
            stop = i;
        }
        if (terminator == 0) return std::nullopt;
        const std::string_view body = received.substr(at, stop - at);
        ShapeReply reply;
        reply.start = start;
        reply.end = stop + terminator;
        reply.shape = -1;
        // The body "1$r2 q" gives shape 2. A two-digit shape makes the body seven bytes long, so
        // it keeps −1.
        if (body.size() == 6 && body.substr(0, 3) == "1$r" && body[3] >= '0' && body[3] <= '9' &&
            body.substr(4, 2) == " q") {
            reply.shape = body[3] - '0';
        }
        return reply;
    }
    return std::nullopt;
}

std::optional<ModeReply> findModeReply(std::string_view received, std::string_view mode) {
    for (std::size_t start = 0; start < received.size(); ++start) {
        const std::size_t introducer = introducerAt(received, start, '[', '\x9b');
        if (introducer == 0) continue;
        const std::size_t at = start + introducer;
        const std::string_view rest = received.substr(at);
        // ? mode ; s $ y
        if (rest.size() < mode.size() + 5 || rest[0] != '?' || rest.substr(1, mode.size()) != mode) continue;
        // The byte after the mode must be the semicolon, so a search for mode 25 does not accept a
        // report on 2500: there `tail` starts with 0. A report on another mode is passed over and
        // the search goes on.
        const std::string_view tail = rest.substr(1 + mode.size(), 4);
        if (tail[0] != ';' || tail.substr(2) != "$y") continue;
        ModeReply reply;
        reply.start = start;
        reply.end = at + 1 + mode.size() + 4;
        reply.set = tail[1] == '1' || tail[1] == '3';
        return reply;
    }
    return std::nullopt;
}

}  // namespace vantrelo
