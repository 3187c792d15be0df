// Well-formed UTF-8, decided in one place: for the keys a terminal sends
// (key_decoder.cpp, which takes a character's bytes one at a time as they
// come) and for an argument's bytes on the command line (app/, which quotes
// what is not a well-formed character).
//
// A character is one to four bytes: a lead byte (below 0x80 alone; 0xC2 to
// 0xDF, 0xE0 to 0xEF, 0xF0 to 0xF4 for two, three, four bytes) and its
// continuation bytes (0x80 to 0xBF). The second byte's range is narrower
// after some leads, so that no overlong form, no surrogate (U+D800 to
// U+DFFF) and no code point beyond U+10FFFF is well-formed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrelo::utf8 {

// A character taken a byte at a time, from its lead byte on.
class CharacterInProgress {
public:
    // Begins a character at `lead`: none where `lead` begins no character
    // of more than one byte (ASCII, a continuation byte, 0xC0, 0xC1, 0xF5 up).
    static std::optional<CharacterInProgress> startedBy(std::uint8_t lead);

    // The next byte: false, and nothing taken, where it does not continue
    // the character.
    bool take(std::uint8_t byte);

    bool complete() const { return taken_ == length_; }
    // The character's code point, once it is complete.
    char32_t codePoint() const { return codePoint_; }

private:
    CharacterInProgress(int length, char32_t leadBits, std::uint8_t low, std::uint8_t high)
        : length_(length), codePoint_(leadBits), low_(low), high_(high) {}

    int length_;
    int taken_ = 1;
    char32_t codePoint_;
    std::uint8_t low_, high_;  // the range of the next byte
};

// A byte from 0x80 up that begins a character (0xC2 to 0xF4).
bool isLeadByte(std::uint8_t byte);

// The well-formed character at the start of `text`: its code point and its
// length in bytes; none where the text does not begin with one (an empty
// text, a stray or missing continuation byte, a form that is not allowed).
struct Character {
    char32_t codePoint;
    std::size_t length;
};
std::optional<Character> characterAtStartOf(std::string_view text);

}  // namespace vantrelo::utf8
