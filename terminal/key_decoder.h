// Turning the bytes a terminal sends for the keys into key events.
//
// Pure logic: the decoder pulls bytes from a KeyByteSource, which the terminal
// layer feeds from read(2) and poll(2) and a test feeds from a script. The
// grammar of the bytes it reads is at the head of key_decoder.cpp, what the
// sequences mean in key_sequences.h; the key strings of the terminal's own
// description (terminal_keys.h) come first.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "terminal/key_byte_source.h"
#include "terminal/key_event.h"
#include "terminal/key_table.h"

namespace vantrelo {

// What decides the meaning of a terminal's bytes; for the terminal of the
// run they are put together once, by decoderSettingsOf (terminal_keys.h).
struct DecoderSettings {
    // The terminal's erase character (VERASE); it and 0x08 both give
    // Backspace. 0 stands for "none" (POSIX's disabled control character).
    std::uint8_t eraseCharacter = 0x7F;
    // The locale is UTF-8: bytes from 0x80 up are UTF-8 sequences. When clear,
    // such a byte is the character of that code.
    bool utf8 = true;
    // How long to wait for each further byte of a sequence; after a lone ESC
    // this long, the ESC is the Esc key.
    int escapeTimeoutMilliseconds = defaultEscapeTimeoutMilliseconds;
    // The code-page-437 code of a Unicode character, or none. nullptr: no
    // mapping, every non-ASCII character is dropped.
    std::optional<std::uint8_t> (*fromUnicode)(char32_t) = nullptr;
    // The key strings of the terminal's description, matched before the
    // built-in grammar; nullptr: the grammar alone.
    std::shared_ptr<const KeyTable> keys;

    // Long enough for a key's bytes that a slow or busy link (ssh at about
    // 100 ms) delivers apart, short enough for a lone Esc to act at once.
    static constexpr int defaultEscapeTimeoutMilliseconds = 200;
    static constexpr int maxEscapeTimeoutMilliseconds = 10000;
    // A paste without a byte for this long (or the escape timeout, if longer)
    // has ended: key_decoder.cpp says why.
    static constexpr int pasteSilenceLimitMilliseconds = 2000;
};

// The escape timeout that the ESCDELAY environment variable asks for (as
// curses programs read it): a whole number of milliseconds from 0 to 10000,
// in decimal digits alone. Unset, empty or anything else: the default.
int escapeTimeoutFrom(const char* escDelay);

class KeyDecoder {
public:
    KeyDecoder(KeyByteSource& source, DecoderSettings settings);

    // The next key. wait: block until there is one (std::nullopt then only at
    // the end of the input). !wait: std::nullopt as soon as no byte is
    // waiting; only inside a sequence is there a wait, of at most the escape
    // timeout for each byte.
    std::optional<KeyEvent> next(bool wait);

    // The source has ended and everything read before its end has been
    // handed out.
    bool endOfInput() const;

    // Gives bytes back to be decoded before anything more is read from the
    // source, after any bytes already waiting here; e.g. the keys typed ahead
    // of a cursor-position reply, read by the terminal layer at start-up.
    void pushBack(std::string_view bytes);

    // Bytes or already decoded keys are waiting here: next() has something
    // without reading the source.
    bool hasPendingBytes() const;

private:
    ByteRead readByte(int timeoutMilliseconds);
    ByteRead readInSequence();
    void unread(ByteRead read);
    void unread(std::string_view bytes, ByteRead then);
    void emit(KeyEvent event);
    void emitTyped(std::uint8_t code);
    void emitKey(int key, unsigned modifiers);
    void endedBy(ByteRead end);
    void brokeOffBy(ByteRead next);

    void decodeByte(std::uint8_t byte);
    bool decodeKeyString(std::uint8_t first);
    void decodePasted(std::uint8_t byte);
    int pasteSilenceMilliseconds() const;
    void decodeEscape();
    void decodeCsi(bool escapePrefixed);
    void decodeSs3(bool escapePrefixed, bool eightBit = false);
    void decodeUtf8(std::uint8_t lead);

    KeyByteSource& source_;
    DecoderSettings settings_;
    // Read ahead or given back, not yet decoded: bytes, and where a look-ahead
    // ended by a timeout or the break key, that end (none, breakKey), so that
    // it is met again at the same place and not waited for twice.
    std::deque<ByteRead> pending_;
    std::deque<KeyEvent> ready_;  // decoded, not yet handed out
    bool sourceEnded_ = false;
    bool pasting_ = false;  // inside a bracketed paste
};

}  // namespace vantrelo
