/*
 * Turns the parsed numbers and final byte of a terminal sequence into a key with modifiers, and
 * that pair into the scan code of an extended key. The two stages are separate: csiKey, or
 * keyOfLetter with letterModifiers for SS3, names the key, and scanCodeOf then decides whether the
 * combination has a code at all. An empty optional at either stage means that no key event
 * results. The functions keep no state, so the decoder alone settles the order in which they are
 * tried. ESC + byte bypasses the first stage through altScanCode, and application-keypad
 * characters bypass both.
 */
#include "terminal/key_sequences.h"

#include <string_view>

#include "terminal/key_event.h"

namespace vantrelo::keySequence {
namespace {

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
std::optional<unsigned> modifiersOf(int parameter) {
    // A parameter of 1 (no modifier) is refused like any other value out of range, so ESC [ 1 ; 1
    // A gives no key. 5 becomes 4, Ctrl.
    if (parameter < 2 || parameter > 16) return std::nullopt;
    return static_cast<unsigned>(parameter - 1);
}

// The key of ESC [ n ~, with the Shift that rxvt and the Linux console imply
// for their Shift + F3 … F10.
std::optional<NamedKey> keyOfNumber(int number) {
    // The numbers skip 16, 22, 27 and 30, so each run needs its own base: 17 is f1 + 5 (F6), 25 is
    // f1 + 2 (F3), 31 is f1 + 6 (F7).
    switch (number) {
        case 1: case 7: return NamedKey{home, 0};
        case 2: return NamedKey{insert, 0};
        case 3: return NamedKey{deleteKey, 0};
        case 4: case 8: return NamedKey{end, 0};
        case 5: return NamedKey{pageUp, 0};
        case 6: return NamedKey{pageDown, 0};
        case 11: case 12: case 13: case 14: case 15: return NamedKey{f1 + number - 11, 0};
        case 17: case 18: case 19: case 20: case 21: return NamedKey{f1 + 5 + number - 17, 0};
        case 23: return NamedKey{f1 + 10, 0};
        case 24: return NamedKey{f1 + 11, 0};
        case 25: case 26: return NamedKey{f1 + 2 + number - 25, shift};
        case 28: case 29: return NamedKey{f1 + 4 + number - 28, shift};
        case 31: case 32: case 33: case 34: return NamedKey{f1 + 6 + number - 31, shift};
        default: return std::nullopt;
    }
}

}  // namespace

// Modifiers are compared whole, not bit by bit, so a combination such as Ctrl+Shift has no code.
// Ctrl+F5 is index 4, giving 0x5E + 4 = 0x62.
std::optional<std::uint8_t> scanCodeOf(int key, unsigned modifiers) {
    if (key >= f1) {
        const int index = key - f1;
        if (index < 10) {
            const auto offset = static_cast<std::uint8_t>(index);
            switch (modifiers) {
                case 0: return static_cast<std::uint8_t>(scan::f1 + offset);
                case shift: return static_cast<std::uint8_t>(scan::shiftF1 + offset);
                case ctrl: return static_cast<std::uint8_t>(scan::ctrlF1 + offset);
                case alt: return static_cast<std::uint8_t>(scan::altF1 + offset);
                default: return std::nullopt;
            }
        }
        // Every index but 10 counts as F12 here, so a key must not lie beyond f1 + 11.
        const bool f11 = index == 10;
        switch (modifiers) {
            case 0: return f11 ? scan::f11 : scan::f12;
            case shift: return f11 ? scan::shiftF11 : scan::shiftF12;
            case ctrl: return f11 ? scan::ctrlF11 : scan::ctrlF12;
            case alt: return f11 ? scan::altF11 : scan::altF12;
            default: return std::nullopt;
        }
    }
    if (modifiers == 0) {
        // Indexed by the key's own number: the order here must stay that of the key constants,
        // with tab directly after the last of them.
        static constexpr std::array<std::uint8_t, 10> plain = {
            scan::up,     scan::down, scan::right,  scan::left,   scan::home,
            scan::end,    scan::insert, scan::del, scan::pageUp, scan::pageDown};
        if (key < tab) return plain[static_cast<std::size_t>(key)];
        return std::nullopt;
    }
    if (modifiers == shift && key == tab) return scan::shiftTab;
    if (modifiers == ctrl) {
        switch (key) {
            case left: return scan::ctrlLeft;
            case right: return scan::ctrlRight;
            case home: return scan::ctrlHome;
            case end: return scan::ctrlEnd;
            case pageUp: return scan::ctrlPageUp;
            case pageDown: return scan::ctrlPageDown;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// The Alt scan code of ESC + byte: letters by keyboard row, then the digit row.
std::optional<std::uint8_t> altScanCode(int byte) {
    // Folding the case lets ESC E and ESC e both give 0x12, place 2 in the first row. The decoder
    // dereferences the result for 'O' unchecked, so that letter must stay in a row.
    if (byte >= 'A' && byte <= 'Z') byte += 'a' - 'A';
    struct Row {
        std::string_view keys;
        std::uint8_t first;
    };
    static constexpr Row rows[] = {{"qwertyuiop", scan::altQ},
                                   {"asdfghjkl", scan::altA},
                                   {"zxcvbnm", scan::altZ},
                                   {"1234567890-=", scan::alt1}};
    // Tested before the cast to char, which could otherwise fold a larger value onto a listed key.
    if (byte <= 0 || byte >= 0x80) return std::nullopt;
    for (const Row& row : rows) {
        const std::size_t at = row.keys.find(static_cast<char>(byte));
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first + at);
    }
    return std::nullopt;
}

// The key of a letter final (CSI or SS3).
std::optional<int> keyOfLetter(int final) {
    switch (final) {
        case 'A': return up;
        case 'B': return down;
        case 'C': return right;
        case 'D': return left;
        case 'H': return home;
        case 'F': return end;
        case 'P': case 'Q': case 'R': case 'S': return f1 + (final - 'P');
        default: return std::nullopt;
    }
}

// The modifiers of a letter-final sequence: no params, m, or 1;m.
std::optional<unsigned> letterModifiers(const Parameters& parameters) {
    if (parameters.tooMany) return std::nullopt;
    switch (parameters.count) {
        case 0: return 0u;
        // A lone number is the modifier itself, not a key number: ESC O 5 P is Ctrl+F1.
        case 1: return modifiersOf(parameters[0]);
        case 2:
            // An empty first parameter stands for 1, so ESC [ ; 5 A is Ctrl+Up too.
            if (parameters[0] != emptyParameter && parameters[0] != 1) return std::nullopt;
            return modifiersOf(parameters[1]);
        default: return std::nullopt;
    }
}

namespace {

// The key of ESC [ n ~ (or ^ or $) or ESC [ n ; m ~.
std::optional<NamedKey> numberedKey(const Parameters& parameters, int final) {
    if (parameters.tooMany || parameters.count < 1 || parameters.count > 2) return std::nullopt;
    std::optional<NamedKey> named = keyOfNumber(parameters[0]);
    if (!named) return std::nullopt;
    if (parameters.count == 2) {
        const std::optional<unsigned> modifiers = modifiersOf(parameters[1]);
        if (!modifiers) return std::nullopt;
        // Added to a Shift the number may already imply: 25 with modifier 5 is Ctrl+Shift+F3,
        // which scanCodeOf then refuses.
        named->modifiers |= *modifiers;
    }
    if (final == '^') named->modifiers |= ctrl;
    if (final == '$') named->modifiers |= shift;
    return named;
}

}  // namespace

std::optional<NamedKey> csiKey(const Parameters& parameters, int final) {
    if (final == '~' || final == '^' || final == '$') return numberedKey(parameters, final);
    if (parameters.count == 0) {
        if (final == 'Z') return NamedKey{tab, shift};
        // Relies on up, down, right and left being consecutive, in the order of the finals a to d.
        // These Shift + arrow keys have no scan code and end in scanCodeOf.
        if (final >= 'a' && final <= 'd') return NamedKey{up + (final - 'a'), shift};
        // st in its normal keypad mode (xterm sends F1 as SS3 P)
        if (final == 'P') return NamedKey{deleteKey, 0};
        if (final == 'J') return NamedKey{end, ctrl};
    }
    if (final == 'h') {
        if (parameters.count == 1 && parameters[0] == 4) return NamedKey{insert, 0};  // st's Ins
        return std::nullopt;
    }
    const std::optional<int> key = keyOfLetter(final);
    const std::optional<unsigned> modifiers = letterModifiers(parameters);
    if (!key || !modifiers) return std::nullopt;
    return NamedKey{*key, *modifiers};
}

// The character of an application-keypad key, ESC O final.
std::optional<std::uint8_t> keypadCharacter(int final) {
    if (final == 'M') return control::enter;
    if (final == 'X') return '=';
    // The 16 characters match j to y one for one: p is place 6, the digit 0.
    if (final >= 'j' && final <= 'y') return static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']);
    return std::nullopt;
}

bool isPasteBegin(const Parameters& parameters, int final) {
    // Only the lone number 200 opens a paste; a stray 201 falls through to csiKey, where
    // keyOfNumber knows no such key.
    return final == '~' && parameters.count == 1 && !parameters.tooMany && parameters[0] == 200;
}

}  // namespace vantrelo::keySequence
