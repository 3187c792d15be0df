// The replies the terminal still owes to the requests of a measure: the
// cursor position and, where the size had to be asked, the position of the
// far corner after it (escape_sequences.h has the requests, terminal_replies.h
// finds their answers among the bytes read). A terminal answers in order, so
// a position reply, wherever it is met, answers the first reply still owed.
// A reply given up is no longer awaited: should it come after all, it goes by
// as keys, and the key decoder drops it as a sequence it does not know.
//
// Pure bookkeeping: no reading, no waiting, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrelo {

class RepliesOwed {
public:
    enum class Reply : std::uint8_t {
        position,   // where the cursor stands
        farCorner,  // where a move to the far corner left it: the size
    };

    // The longest position reply taken as one: ESC [ and 14 bytes.
    static constexpr std::size_t longestReply = 16;

    // The requests were sent: the cursor position, and after it the far
    // corner's when `farCorner`. What was owed before is owed no more.
    void asked(bool farCorner);

    // The first reply still owed; none when every one came or was given up.
    std::optional<Reply> first() const;
    bool any() const { return first().has_value(); }

    // A position reply came: it answers the first reply owed, which is
    // given (none when nothing was owed).
    std::optional<Reply> arrived();

    // Nothing more is awaited.
    void giveUp();

    // A byte went out as a key while a reply is owed. A late reply whose
    // bytes came too far apart to be taken as one goes out as keys: the bytes
    // given out are watched, and a reply among them has arrived. Gives the
    // reply that this byte completed, if any.
    std::optional<Reply> passedAsKey(std::uint8_t byte);

private:
    bool positionOwed_ = false;
    bool farCornerOwed_ = false;
    std::string passedAsKeys_;  // the last bytes given out while a reply is owed
};

}  // namespace vantrelo
