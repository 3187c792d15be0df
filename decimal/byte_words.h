// Characters held in one integer word, the first in the lowest byte: the
// number conversions test and form eight digits at a time this way.
//
// The loads and stores below give that order on any processor: on a
// little-endian one they are a plain copy, on a big-endian one the bytes are
// reversed on the way, so the arithmetic on the words is the same everywhere.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vantrelo {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the character words need a little- or big-endian processor");

// The word with `byte` in each of its eight bytes.
constexpr std::uint64_t everyByte(std::uint8_t byte) { return 0x0101010101010101u * byte; }

namespace detail {
template <typename Word>
constexpr Word reversedBytes(Word word) {
    Word reversed = 0;
    for (unsigned i = 0; i < sizeof(Word); ++i) {
        reversed = static_cast<Word>((reversed << 8) | (word & 0xFF));
        word = static_cast<Word>(word >> 8);
    }
    return reversed;
}
template <typename Word>
constexpr Word inCharacterOrder(Word word) {
    if constexpr (std::endian::native == std::endian::big) return reversedBytes(word);
    return word;
}
}  // namespace detail

// sizeof(Word) characters from `at`, the first in the lowest byte.
template <typename Word>
Word loadCharacters(const void* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return detail::inCharacterOrder(word);
}

// The characters of a word to `at`, its lowest byte first.
template <typename Word>
void storeCharacters(void* at, Word word) {
    word = detail::inCharacterOrder(word);
    std::memcpy(at, &word, sizeof word);
}

}  // namespace vantrelo
