// Key decoder tests' scripts of bytes, pauses and break keys: a source that
// gives them to the decoder, a pause passing only as fast as the decoder
// waits, so that no test sleeps; and the decoder run over a whole script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/key_decoder.h"
#include "tests/support/key_events.h"
#include "tests/support/visible_bytes.h"

namespace vantrelo::support {

// A step of a script: bytes, or a pause with no byte, or the break key.
struct Step {
    std::string bytes;
    int pauseMilliseconds = 0;
    bool breakSignal = false;
    bool wakeUp = false;  // nothing, however long the wait

    template <std::size_t N>
    Step(const char (&text)[N]) : bytes(text, N - 1) {}  // keeps a "\0"
    Step(std::string text) : bytes(std::move(text)) {}
};

inline Step pause(int milliseconds) {
    Step step("");
    step.pauseMilliseconds = milliseconds;
    return step;
}

inline Step wakeUp() {
    Step step("");
    step.wakeUp = true;
    return step;
}

inline Step breakSignal() {
    Step step("");
    step.breakSignal = true;
    return step;
}

class ScriptedSource : public KeyByteSource {
public:
    explicit ScriptedSource(const std::vector<Step>& script) {
        for (const Step& step : script) {
            if (step.breakSignal) items_.push_back({Item::breakSignal, 0});
            if (step.wakeUp) items_.push_back({Item::wakeUp, 0});
            if (step.pauseMilliseconds > 0) items_.push_back({Item::pause, step.pauseMilliseconds});
            for (const char byte : step.bytes) items_.push_back({Item::byte, static_cast<unsigned char>(byte)});
        }
    }

    ByteRead nextByte(int timeoutMilliseconds) override {
        timeoutsAsked.push_back(timeoutMilliseconds);
        while (!items_.empty()) {
            Item& item = items_.front();
            if (item.kind == Item::pause) {
                // A pause that ends within the wait lets what follows it through.
                if (timeoutMilliseconds < 0 || item.value <= timeoutMilliseconds) {
                    items_.pop_front();
                    continue;
                }
                item.value -= timeoutMilliseconds;
                return ByteRead::none();
            }
            const Item taken = item;
            items_.pop_front();
            if (taken.kind == Item::wakeUp) return ByteRead::none();
            if (taken.kind == Item::breakSignal) return ByteRead::breakKey();
            return ByteRead::of(static_cast<std::uint8_t>(taken.value));
        }
        return ByteRead::endOfInput();
    }

    std::vector<int> timeoutsAsked;

private:
    struct Item {
        enum Kind { byte, pause, breakSignal, wakeUp } kind;
        int value;
    };
    std::deque<Item> items_;
};

// A script with the key x after it, and keys with x after them: the x shows
// that what comes before it was consumed exactly, no byte more and none less.
inline std::vector<Step> thenX(std::vector<Step> script) {
    script.push_back("x");
    return script;
}

inline Keys thenX(Keys keys) {
    keys.push_back(ch('x'));
    return keys;
}

inline Keys decodeAll(const std::vector<Step>& script, DecoderSettings settings = {}) {
    ScriptedSource source(script);
    KeyDecoder decoder(source, settings);
    Keys keys;
    while (keys.size() < 100) {
        const std::optional<KeyEvent> key = decoder.next(true);
        if (!key) break;
        keys.push_back(*key);
    }
    EXPECT_TRUE(decoder.endOfInput());
    return keys;
}

}  // namespace vantrelo::support
