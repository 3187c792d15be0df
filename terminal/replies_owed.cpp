/*
 * Two flags hold what is awaited: asked sets them, arrived clears them in the order of asking, and
 * passedAsKey watches key bytes for a reply that slipped through.
 */
#include "terminal/replies_owed.h"

#include "terminal/terminal_replies.h"

namespace vantrelo {

void RepliesOwed::asked(bool farCorner) {
    positionOwed_ = true;
    farCornerOwed_ = farCorner;
    passedAsKeys_.clear();
}

std::optional<RepliesOwed::Reply> RepliesOwed::first() const {
    if (positionOwed_) return Reply::position;
    if (farCornerOwed_) return Reply::farCorner;
    return std::nullopt;
}

std::optional<RepliesOwed::Reply> RepliesOwed::arrived() {
    const std::optional<Reply> answered = first();
    // With nothing owed, the else branch clears a flag that is already false.
    if (answered == Reply::position) positionOwed_ = false;
    else farCornerOwed_ = false;
    return answered;
}

void RepliesOwed::giveUp() {
    // The watched bytes may stay: passedAsKey adds none while nothing is owed, and asked clears
    // them.
    positionOwed_ = false;
    farCornerOwed_ = false;
}

std::optional<RepliesOwed::Reply> RepliesOwed::passedAsKey(std::uint8_t byte) {
    if (!any()) return std::nullopt;
    passedAsKeys_ += static_cast<char>(byte);
    // A 17th byte pushes out the oldest, so long typing cannot grow the string.
    if (passedAsKeys_.size() > longestReply) passedAsKeys_.erase(0, passedAsKeys_.size() - longestReply);
    const std::optional<PositionReply> reply = findPositionReply(passedAsKeys_);
    if (!reply || reply->end != passedAsKeys_.size()) return std::nullopt;
    passedAsKeys_.clear();
    return arrived();
}

}  // namespace vantrelo
