// The replies the terminal owes: asked for, answered in order wherever a
// reply is met (at its wait, or gone by as keys), given up. Each row: what
// was asked, what happened, each reply answered on the way, and what is still
// owed at the end.
#include "terminal/replies_owed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrelo {
namespace {

using Reply = RepliesOwed::Reply;

// What happens: a reply arrives, bytes go out as keys, the rest is given
// up, or the requests are sent again.
struct Event {
    enum Kind { arrived, keys, giveUp, askedAgain } kind;
    std::string bytes;  // for keys
    bool farCorner = false;  // for askedAgain
};

Event arrived() { return {Event::arrived, {}}; }
Event keys(std::string bytes) { return {Event::keys, std::move(bytes)}; }
Event giveUp() { return {Event::giveUp, {}}; }
Event askedAgain(bool farCorner) { return {Event::askedAgain, {}, farCorner}; }

const char* nameOf(std::optional<Reply> reply) {
    if (!reply) return "none";
    return *reply == Reply::position ? "position" : "far corner";
}

struct Row {
    const char* what;
    std::optional<bool> askedFarCorner;  // none: nothing asked
    std::vector<Event> events;
    std::vector<std::string> answered;  // by each reply met, in order ("none" for a reply nothing was owed for)
    const char* stillOwed;
};

TEST(RepliesOwed, AreAnsweredInOrderWhereverAReplyIsMet) {
    const std::string reply = "\x1b[12;40R";
    const Row rows[] = {
        {"the position, answered", false, {arrived()}, {"position"}, "none"},
        {"the position, not yet answered", false, {}, {}, "position"},
        {"the far corner after the position", true, {arrived()}, {"position"}, "far corner"},
        {"both answered", true, {arrived(), arrived()}, {"position", "far corner"}, "none"},
        {"a reply that nothing was asked for", std::nullopt, {arrived()}, {"none"}, "none"},
        {"a reply after both came", true, {arrived(), arrived(), arrived()}, {"position", "far corner", "none"}, "none"},
        {"given up with both owed", true, {giveUp()}, {}, "none"},
        {"given up after the position", true, {arrived(), giveUp()}, {"position"}, "none"},
        {"a reply gone by as keys", false, {keys("ab" + reply + "c")}, {"position"}, "none"},
        {"in its 8-bit form", false, {keys("\x9b" "5;3R")}, {"position"}, "none"},
        {"both gone by as keys", true, {keys(reply + "x" + reply)}, {"position", "far corner"}, "none"},
        {"gone by as keys after many keys", false, {keys(std::string(100, 'x') + reply)}, {"position"}, "none"},
        {"gone by in two parts", false, {keys("\x1b[12;"), keys("40R")}, {"position"}, "none"},
        {"cut short as keys", false, {keys("\x1b[12;40")}, {}, "position"},
        {"the longest taken as one, as keys", false, {keys("\x1b[00001;0000001R")}, {"position"}, "none"},
        {"one byte longer: no reply", false, {keys("\x1b[000001;0000001R")}, {}, "position"},
        {"as keys after the position came", true, {arrived(), keys(reply)}, {"position", "far corner"}, "none"},
        {"as keys once nothing is owed", false, {arrived(), keys(reply)}, {"position"}, "none"},
        {"as keys once given up", true, {giveUp(), keys(reply)}, {}, "none"},
        {"asked again: the far corner owed no more", true, {askedAgain(false), arrived()}, {"position"}, "none"},
        {"asked again: the far corner owed now", false, {askedAgain(true), arrived()}, {"position"}, "far corner"},
        {"asked again: the keys before it are not part of a reply", false,
         {keys("\x1b[12;"), askedAgain(false), keys("40R")}, {}, "position"},
    };
    for (const Row& row : rows) {
        RepliesOwed owed;
        if (row.askedFarCorner) owed.asked(*row.askedFarCorner);
        std::vector<std::string> answered;
        for (const Event& event : row.events) {
            switch (event.kind) {
                case Event::arrived: answered.push_back(nameOf(owed.arrived())); break;
                case Event::keys:
                    for (const char byte : event.bytes) {
                        if (const auto reply = owed.passedAsKey(static_cast<std::uint8_t>(byte))) {
                            answered.push_back(nameOf(reply));
                        }
                    }
                    break;
                case Event::giveUp: owed.giveUp(); break;
                case Event::askedAgain: owed.asked(event.farCorner); break;
            }
        }
        EXPECT_EQ(answered, row.answered) << row.what;
        EXPECT_STREQ(nameOf(owed.first()), row.stillOwed) << row.what;
    }
}

}  // namespace
}  // namespace vantrelo
