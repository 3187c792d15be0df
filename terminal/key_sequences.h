// What the sequences of the key grammar mean (the grammar, and the reading
// of the bytes, are key_decoder.cpp's): the numbers of a CSI or SS3 sequence
// and its final byte, turned into a key and its modifiers, and a key with its
// modifiers into the scan code of key_event.h. Pure tables, for the decoder.
//
// What a sequence means:
//
//   final letter   params: none, m, or 1;m (xterm's modifier m)
//     A B C D  Up Down Right Left        H Home   F End
//     P Q R S  F1 … F4                   Z Shift+Tab (CSI, no params)
//     CSI a b c d   rxvt's Shift + Up Down Right Left
//     SS3 a b c d   rxvt's Ctrl + Up Down Right Left
//     SS3 M j … y X   the application keypad: Enter, * + , - . / 0 … 9, =
//     CSI P, CSI J, CSI 4 h (no other params)   st's Del, Ctrl+End, Ins
//   final "~"      params n or n;m; "^" adds Ctrl, "$" adds Shift (rxvt)
//     n = 1, 7 Home   2 Ins   3 Del   4, 8 End   5 PgUp   6 PgDn
//         11 … 15 F1 … F5   17 … 21 F6 … F10   23 F11   24 F12
//         25 26 28 29 31 32 33 34  Shift + F3 … F10 (rxvt, Linux console)
//         200  a bracketed paste begins (see below)
//   m = 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta), from 2 to 16.
//
// A key with exactly one of Shift, Ctrl and Alt becomes the scan code the
// table of key_event.h gives it; a key that the table does not have with its
// modifiers (Shift+Left, Ctrl+Up, Ctrl+Shift+F1, …) is dropped. So is any
// sequence of the grammar without a meaning above: an unknown number or final,
// a private marker, an intermediate, more than four params, a cursor position
// report ESC [ r ; c R (but ESC [ 1 ; m R is xterm's modified F3). A dropped
// sequence is consumed whole: nothing of it becomes a key.
//
// ESC + a letter of either case, a digit, "-" or "=" is Alt + that key: the
// Alt scan codes go by keyboard row (Q … P, A … L, Z … M, then 1 … 0 - =).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vantrelo::keySequence {

inline constexpr int maxParameters = 4;
inline constexpr int parameterLimit = 9999;
inline constexpr int emptyParameter = -1;

// Modifiers, as xterm's parameter m − 1 has them (Meta beyond these).
inline constexpr unsigned shift = 1, alt = 2, ctrl = 4;

// The keys a sequence names, before modifiers.
enum Key : int { up, down, right, left, home, end, insert, deleteKey, pageUp, pageDown, tab, f1 };
// F1 … F12 are f1 + 0 … f1 + 11.

struct NamedKey {
    int key;
    unsigned modifiers;
};

// The numbers of a CSI or SS3 sequence, as far as they matter: at most
// maxParameters of them, each at most parameterLimit.
struct Parameters {
    int count = 0;
    std::array<int, maxParameters> values{};
    bool tooMany = false;

    void digit(int byte) {
        if (count == 0) start();
        if (tooMany) return;
        int& value = values[static_cast<std::size_t>(count - 1)];
        if (value == emptyParameter) value = 0;
        value = value * 10 + (byte - '0');
        if (value > parameterLimit) value = parameterLimit;
    }
    void separator() {
        if (count == 0) start();
        start();
    }
    int operator[](int index) const { return values[static_cast<std::size_t>(index)]; }

private:
    void start() {
        if (count == maxParameters) {
            tooMany = true;
            return;
        }
        values[static_cast<std::size_t>(count++)] = emptyParameter;
    }
};

// The scan code of a key with modifiers; none where the system has none.
std::optional<std::uint8_t> scanCodeOf(int key, unsigned modifiers);
// The Alt scan code of ESC + byte.
std::optional<std::uint8_t> altScanCode(int byte);
// The key of a letter final (CSI or SS3).
std::optional<int> keyOfLetter(int final);
// The modifiers of a letter-final sequence: no params, m, or 1;m.
std::optional<unsigned> letterModifiers(const Parameters& parameters);
// The key of a whole CSI sequence: its params and final.
std::optional<NamedKey> csiKey(const Parameters& parameters, int final);
// The character of an application-keypad key, ESC O final.
std::optional<std::uint8_t> keypadCharacter(int final);
// ESC [ 2 0 0 ~: a bracketed paste begins.
bool isPasteBegin(const Parameters& parameters, int final);

}  // namespace vantrelo::keySequence
