// The bytes of a key. Where the terminal's description gives key strings
// (terminal_keys.h), they are matched first; the grammar below, as xterm and
// its descendants, VT220, rxvt, st, the Linux console, tmux and screen send
// keys, decodes whatever they do not list:
//
//   key      = ESC escaped | CSI csi | SS3 ss3 | UTF-8 sequence (when the locale is UTF-8) | byte
//   escaped  = "[" csi | "O" ss3 | ESC ("[" csi | "O" ss3)   (Alt + that key)
//            | ESC | TAB | alt-key | other byte | nothing
//   csi      = "[" F        Linux console F1 … F5, F = A … E
//            | [private] params [intermediates] final
//   ss3      = {digit | ";"} final
//   CSI, SS3 = the bytes 0x9B and 0x8F, the 8-bit forms of ESC [ and ESC O
//   private  = one of "<=>?" (only terminal reports use it)
//   params   = numbers separated by ";", each may be empty
//   intermediates = bytes 0x20 … 0x2F;  final = a byte 0x40 … 0x7E
//   "$" right after a lone number is a final too (rxvt's Shift + key)
//
// ESC with nothing after it within the escape timeout is the Esc key (27).
// ESC ESC with nothing after it is Esc twice; ESC ESC followed by a byte that
// starts no sequence is Esc, and that ESC and byte are decoded afresh. ESC TAB
// is Shift+Tab (the Linux console's). ESC + a letter of either case, a digit,
// "-" or "=" is Alt + that key. ESC + any other byte is Esc followed by that
// byte as a key of its own, so a fast Esc then typing loses nothing. "ESC O"
// with no SS3 byte after it is Alt+Shift+O, i.e. Alt+O.
//
// What the numbers and the final byte of a sequence mean is the table of
// key_sequences.h.
//
// Inside a sequence, each further byte is awaited for at most the escape
// timeout. A sequence that breaks off, by the timeout, the break key, the end
// of the input, or a byte outside the grammar (a control byte, DEL, 0x80 up),
// is dropped with what was read of it; the breaking byte is decoded afresh and
// a break key is still reported. A sequence longer than 32 bytes is consumed
// up to its final byte and dropped; it keeps nothing but a few numbers, so no
// flood can grow the memory.
//
// The terminal's key strings: a byte that begins one of them (and does not
// begin a character: printable ASCII never does, nor in a UTF-8 locale a
// UTF-8 lead byte, nor in another locale a byte from 0xA0 up) is matched
// against them, each further byte awaited as in a sequence, for as long as a
// longer string could still follow; the longest string matched gives its key
// (or is dropped whole, for a key without one), and the bytes read past it
// are decoded afresh. Where no string is matched, the bytes go to the grammar,
// but a key string broken off part way, once two of its bytes are read, is
// dropped whole: by a timeout, the break key or the end of the input always;
// by another byte when the string does not begin with ESC, CSI or SS3 (those
// the grammar reads on: ESC [ 2 ~ is Ins where ESC [ 2 2 4 z is the string).
//
// Single bytes: the erase character is Backspace (8), before any key string;
// so is 0x08; DEL (0x7F) that is not the erase character is Del; 0x00 is
// Ctrl+2 (extended 0x03); every other byte below 0x80 is the character of its
// code. A byte 0x80 … 0x9F outside a sequence is a C1 control in every
// locale (in UTF-8 it cannot begin a character; the 8-bit locales in use,
// ISO 8859 and its kin, keep these codes for the C1 controls): CSI and SS3
// begin a sequence, the others begin no key and are dropped. In a UTF-8
// locale a byte from 0xA0 up starts a UTF-8 character, which becomes its
// code-page-437 code; a malformed sequence or a character without a code is
// dropped. Otherwise such a byte is the character of that code. The one code
// no character gives is 0xFD (emitTyped says why). A meta key sent
// as an 8-bit character (Alt+a as 0xE1, xterm's default) cannot be told from
// the character typed, so it stays that character; Alt as an ESC prefix is
// what the terminal is asked for at take-over.
//
// A bracketed paste: ESC [ 2 0 0 ~ gives pasteBegin; every byte after it up
// to ESC [ 2 0 1 ~ (or CSI 2 0 1 ~) is a character event, decoded as a typed
// character (UTF-8 to code page 437) or, for a control byte, the character of
// its code; nothing else is decoded as a key. Then pasteEnd, which the end of
// the input gives as well. Each byte becomes its event as it comes, so a paste
// of any length takes no memory here.
// A paste whose end marker never comes (the terminal or the link gave out
// half way) ends all the same, with pasteEnd: at the break key (then given
// after it); at Ctrl+C (0x03, then given as that character: no terminal
// pastes it, xterm and VTE take the C0 controls but tab and the line ends out
// of a paste, so it is the user's key); and after 2 seconds without a byte
// (or the escape timeout, where ESCDELAY sets a longer one), while the
// decoder waits for a key. The terminal writes a paste at once, as fast as
// the program reads it: a gap inside it is the link's, and a link that is
// silent for that long also breaks every key's sequence apart.
#include "terminal/key_decoder.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "terminal/key_sequences.h"
#include "terminal/utf8.h"

namespace vantrelo {
namespace {

using namespace keySequence;

constexpr int esc = control::escape, csi8 = 0x9B, ss3_8 = 0x8F, del = 0x7F;
constexpr int maxSequenceLength = 32;

bool isFinal(int byte) { return byte >= 0x40 && byte <= 0x7E; }
// A byte came, and it is a final byte.
bool isFinal(ByteRead read) { return read.isByte() && isFinal(read.value); }

}  // namespace

int escapeTimeoutFrom(const char* escDelay) {
    constexpr int fallback = DecoderSettings::defaultEscapeTimeoutMilliseconds;
    if (escDelay == nullptr || *escDelay == '\0') return fallback;
    int value = 0;
    for (const char* digit = escDelay; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') return fallback;
        value = value * 10 + (*digit - '0');
        if (value > DecoderSettings::maxEscapeTimeoutMilliseconds) return fallback;
    }
    return value;
}

KeyDecoder::KeyDecoder(KeyByteSource& source, DecoderSettings settings) : source_(source), settings_(settings) {}

std::optional<KeyEvent> KeyDecoder::next(bool wait) {
    for (;;) {
        if (!ready_.empty()) {
            const KeyEvent event = ready_.front();
            ready_.pop_front();
            return event;
        }
        const bool fromSource = pending_.empty();  // not the timeout of a look-ahead, met again
        const ByteRead read = readByte(!wait ? 0 : pasting_ ? pasteSilenceMilliseconds() : -1);
        switch (read.kind) {
            case ByteRead::Kind::breakKey:
                if (!pasting_) return KeyEvent::breakKey();
                pasting_ = false;
                ready_.push_back(KeyEvent::breakKey());
                return KeyEvent::pasteEnd();
            case ByteRead::Kind::terminalChanged:
                return KeyEvent::terminalChanged();
            case ByteRead::Kind::endOfInput:
                if (!pasting_) return std::nullopt;
                pasting_ = false;  // a paste cut off by the end of the input ends with it
                return KeyEvent::pasteEnd();
            case ByteRead::Kind::none:
                if (wait && pasting_ && fromSource) {
                    pasting_ = false;  // the rest of the paste is not coming
                    return KeyEvent::pasteEnd();
                }
                if (wait) continue;  // a wake-up without a byte: go on waiting
                return std::nullopt;
            case ByteRead::Kind::byte:
                if (pasting_) decodePasted(read.value);
                else decodeByte(read.value);
                break;
        }
    }
}

bool KeyDecoder::endOfInput() const { return sourceEnded_ && pending_.empty() && ready_.empty() && !pasting_; }

void KeyDecoder::pushBack(std::string_view bytes) {
    for (const char byte : bytes) pending_.push_back(ByteRead::of(static_cast<std::uint8_t>(byte)));
}

bool KeyDecoder::hasPendingBytes() const {
    return !ready_.empty() || std::any_of(pending_.begin(), pending_.end(), [](ByteRead read) { return read.isByte(); });
}

ByteRead KeyDecoder::readByte(int timeoutMilliseconds) {
    if (!pending_.empty()) {
        const ByteRead read = pending_.front();
        pending_.pop_front();
        return read;
    }
    if (sourceEnded_) return ByteRead::endOfInput();
    const ByteRead read = source_.nextByte(timeoutMilliseconds);
    if (read.kind == ByteRead::Kind::endOfInput) sourceEnded_ = true;
    return read;
}

ByteRead KeyDecoder::readInSequence() { return readByte(settings_.escapeTimeoutMilliseconds); }

void KeyDecoder::unread(ByteRead read) { pending_.push_front(read); }

// Gives back `bytes` and then `then`: a byte, or the timeout or break key
// that ended a look-ahead (the end of the input is kept by readByte).
void KeyDecoder::unread(std::string_view bytes, ByteRead then) {
    if (then.isByte() || then.kind == ByteRead::Kind::none || then.kind == ByteRead::Kind::breakKey) unread(then);
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) unread(ByteRead::of(static_cast<std::uint8_t>(*byte)));
}

void KeyDecoder::emit(KeyEvent event) { ready_.push_back(event); }

// The one code a typed or pasted character never gives at a terminal: 0xFD
// (², in code page 437). The keyboard keeps it back, so that no key can put
// it into a line: a key or a pasted character that would give it gives
// nothing. Every code from 0x80 up, typed or pasted, passes here; a byte
// below 0x80 is never 0xFD. (0xFE, which redirected input reads as an
// extended key, is a rule of standard input's keys: console/standard_input_keys.h.)
void KeyDecoder::emitTyped(std::uint8_t code) {
    constexpr std::uint8_t keptBack = 0xFD;
    if (code != keptBack) emit(KeyEvent::character(code));
}

void KeyDecoder::emitKey(int key, unsigned modifiers) {
    if (const std::optional<std::uint8_t> code = scanCodeOf(key, modifiers)) emit(KeyEvent::extended(*code));
}

// A sequence was ended by no byte: a timeout, the end of the input (already
// noted by readByte), or the break key, which is still reported.
void KeyDecoder::endedBy(ByteRead end) {
    if (end.kind == ByteRead::Kind::breakKey) emit(KeyEvent::breakKey());
}

// A sequence broke off at `next`: a byte that is decoded afresh, or a signal.
void KeyDecoder::brokeOffBy(ByteRead next) {
    if (next.isByte()) unread(next);
    else endedBy(next);
}

void KeyDecoder::decodeByte(std::uint8_t byte) {
    if (byte != 0 && byte == settings_.eraseCharacter) return emit(KeyEvent::character(control::backspace));
    const bool beginsCharacter =
        (byte >= 0x20 && byte < 0x7F) || (settings_.utf8 ? utf8::isLeadByte(byte) : byte >= 0xA0);
    if (settings_.keys && !beginsCharacter && settings_.keys->begins(byte) && decodeKeyString(byte)) return;
    if (byte == esc) return decodeEscape();
    if (byte == csi8) return decodeCsi(false);
    if (byte == ss3_8) return decodeSs3(false, true);
    if (byte == 0) return emit(KeyEvent::extended(scan::ctrl2));
    if (byte == control::backspace) return emit(KeyEvent::character(control::backspace));
    if (byte == del) return emit(KeyEvent::extended(scan::del));
    if (byte < 0x80) return emit(KeyEvent::character(byte));
    if (byte <= 0x9F) return;  // a C1 control that begins no key
    if (settings_.utf8) return decodeUtf8(byte);
    emitTyped(byte);
}

// Matches the bytes from `first` on against the terminal's key strings.
// False when none matched and the grammar is to decode them from `first` on
// (the bytes after it given back).
bool KeyDecoder::decodeKeyString(std::uint8_t first) {
    const KeyTable& table = *settings_.keys;
    std::string read(1, static_cast<char>(first));
    KeyTable::Match match = table.find(read);
    const KeyString* longest = match.exact;
    std::size_t longestLength = 1;
    ByteRead stop = ByteRead::none();
    bool stoppedByByte = false, stoppedBySignal = false;
    while (match.longer) {
        stop = readInSequence();
        if (!stop.isByte()) {
            stoppedBySignal = true;
            break;
        }
        read.push_back(static_cast<char>(stop.value));
        match = table.find(read);
        if (!match.exact && !match.longer) {
            read.pop_back();
            stoppedByByte = true;
            break;
        }
        if (match.exact) {
            longest = match.exact;
            longestLength = read.size();
        }
    }
    const ByteRead then = stoppedByByte || stoppedBySignal ? stop : ByteRead::endOfInput();  // endOfInput: nothing
    if (longest != nullptr) {
        unread(std::string_view(read).substr(longestLength), then);
        if (longest->event) emit(*longest->event);
        return true;
    }
    // No string matched: the look-ahead broke off.
    const bool escapeLed = first == esc || first == csi8 || first == ss3_8;
    const bool grammarReadsOn = read.size() == 1 || (escapeLed && stoppedByByte);
    if (grammarReadsOn) {
        unread(std::string_view(read).substr(1), then);
        return false;
    }
    if (stoppedByByte) unread(stop);
    else endedBy(stop);
    return true;
}

int KeyDecoder::pasteSilenceMilliseconds() const {
    return std::max(DecoderSettings::pasteSilenceLimitMilliseconds, settings_.escapeTimeoutMilliseconds);
}

void KeyDecoder::decodePasted(std::uint8_t byte) {
    if (byte == control::ctrlC) {
        pasting_ = false;
        emit(KeyEvent::pasteEnd());
        return emit(KeyEvent::character(byte));
    }
    if (byte == esc || byte == csi8) {
        // The end marker, or else the bytes read for it given back as pasted.
        const std::string_view marker = byte == esc ? "[201~" : "201~";
        std::string read;
        for (const char expected : marker) {
            const ByteRead next = readInSequence();
            if (!next.is(static_cast<unsigned char>(expected))) {
                unread(read, next);
                break;
            }
            read.push_back(expected);
        }
        if (read.size() == marker.size()) {
            pasting_ = false;
            return emit(KeyEvent::pasteEnd());
        }
    }
    if (byte < 0x80) return emit(KeyEvent::character(byte));
    if (settings_.utf8) return decodeUtf8(byte);
    emitTyped(byte);
}

void KeyDecoder::decodeEscape() {
    const ByteRead second = readInSequence();
    if (second.is('[')) return decodeCsi(false);
    if (second.is('O')) return decodeSs3(false);
    if (!second.isByte()) {
        emit(KeyEvent::character(esc));
        return endedBy(second);
    }
    if (second.is(esc)) {
        const ByteRead third = readInSequence();
        if (third.is('[')) return decodeCsi(true);
        if (third.is('O')) return decodeSs3(true);
        emit(KeyEvent::character(esc));
        if (third.isByte()) {
            unread(third);
            unread(ByteRead::of(esc));
        } else {
            emit(KeyEvent::character(esc));
            endedBy(third);
        }
        return;
    }
    if (second.is('\t')) return emit(KeyEvent::extended(scan::shiftTab));
    if (const std::optional<std::uint8_t> code = altScanCode(second.value)) return emit(KeyEvent::extended(*code));
    emit(KeyEvent::character(esc));
    unread(second);
}

void KeyDecoder::decodeCsi(bool escapePrefixed) {
    const unsigned prefixModifiers = escapePrefixed ? alt : 0;
    ByteRead read = readInSequence();
    if (!read.isByte() || read.value < 0x20 || read.value > 0x7E) {
        // ESC [ alone: Alt+[ has no scan code.
        if (escapePrefixed) emit(KeyEvent::character(esc));
        return brokeOffBy(read);
    }
    if (read.is('[')) {
        const ByteRead final = readInSequence();
        if (!isFinal(final)) return brokeOffBy(final);
        if (final.value >= 'A' && final.value <= 'E') emitKey(f1 + (final.value - 'A'), prefixModifiers);
        return;
    }
    Parameters parameters;
    bool privateMarker = false, intermediate = false, malformed = false;
    int byte = 0;
    for (int length = 3;; ++length, read = readInSequence()) {
        if (!read.isByte()) return endedBy(read);
        byte = read.value;
        if (length > maxSequenceLength) malformed = true;
        if (byte >= '0' && byte <= '9' && !intermediate) {
            parameters.digit(byte);
        } else if (byte == ';' && !intermediate) {
            parameters.separator();
        } else if (byte >= 0x3C && byte <= 0x3F && length == 3) {
            privateMarker = true;
        } else if (byte >= 0x30 && byte <= 0x3F) {
            malformed = true;  // a ':' sub-parameter, or a parameter byte out of place
        } else if (byte == '$' && !intermediate && !privateMarker && parameters.count == 1) {
            break;  // rxvt's Shift + key
        } else if (byte >= 0x20 && byte <= 0x2F) {
            intermediate = true;
        } else if (isFinal(byte)) {
            break;
        } else {
            return brokeOffBy(read);
        }
    }
    if (malformed || privateMarker || intermediate) return;
    if (!escapePrefixed && isPasteBegin(parameters, byte)) {
        pasting_ = true;
        return emit(KeyEvent::pasteBegin());
    }
    if (const std::optional<NamedKey> named = csiKey(parameters, byte)) emitKey(named->key, named->modifiers | prefixModifiers);
}

void KeyDecoder::decodeSs3(bool escapePrefixed, bool eightBit) {
    const unsigned prefixModifiers = escapePrefixed ? alt : 0;
    ByteRead read = readInSequence();
    if (!read.isByte() || !(isFinal(read) || (read.value >= '0' && read.value <= '9') || read.is(';'))) {
        // ESC O with nothing of a sequence after it: Alt + Shift + O (a lone
        // SS3 byte is nothing).
        if (escapePrefixed) emit(KeyEvent::character(esc));
        if (!eightBit) emit(KeyEvent::extended(*altScanCode('O')));
        return brokeOffBy(read);
    }
    Parameters parameters;
    bool malformed = false;
    // As in a CSI, `length` is the place of the byte read, ESC O being the
    // first two: the final byte counts towards the limit too.
    for (int length = 3;; ++length, read = readInSequence()) {
        if (!read.isByte()) return endedBy(read);
        if (length > maxSequenceLength) malformed = true;
        if (isFinal(read)) break;
        if (read.value >= '0' && read.value <= '9') parameters.digit(read.value);
        else if (read.is(';')) parameters.separator();
        else return brokeOffBy(read);
    }
    const int byte = read.value;
    if (malformed) return;
    if (parameters.count == 0 && !escapePrefixed) {
        if (const std::optional<std::uint8_t> character = keypadCharacter(byte)) return emit(KeyEvent::character(*character));
        if (byte >= 'a' && byte <= 'd') return emitKey(up + (byte - 'a'), ctrl);
    }
    const std::optional<int> key = keyOfLetter(byte);
    const std::optional<unsigned> modifiers = letterModifiers(parameters);
    if (key && modifiers) emitKey(*key, *modifiers | prefixModifiers);
}

void KeyDecoder::decodeUtf8(std::uint8_t lead) {
    std::optional<utf8::CharacterInProgress> character = utf8::CharacterInProgress::startedBy(lead);
    if (!character) return;  // a continuation byte without its lead, or a byte that starts nothing
    while (!character->complete()) {
        const ByteRead read = readInSequence();
        if (!read.isByte() || !character->take(read.value)) return brokeOffBy(read);
    }
    if (settings_.fromUnicode == nullptr) return;
    const std::optional<std::uint8_t> code = settings_.fromUnicode(character->codePoint());
    if (code) emitTyped(*code);
}

}  // namespace vantrelo
