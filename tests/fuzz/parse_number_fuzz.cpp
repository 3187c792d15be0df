// Coverage-guided fuzzing of the parse of a typed line as one number.
//
// Every line of 0 to 255 bytes is parsed, from a heap buffer of exactly its
// size so that AddressSanitizer sees any read past the end of the line. The
// run stops (__builtin_trap) when
//   - the outcome is none of number, refused, overflow, type mismatch;
//   - a number is an infinity or a NaN;
//   - a second parse of the same line gives another outcome or other bits;
//   - the number text of a number, without its leading blank, does not parse
//     back to a number (or, for the text above the largest double, to an
//     overflow).
// The ordinary test run feeds the same entry point without libFuzzer, with the
// seeds and generated lines (parse_number_replay.cpp).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "decimal/number_parse.h"
#include "decimal/number_text.h"

namespace {

using vantrelo::ParseOutcome;
using vantrelo::ParseResult;

// The parse of a copy of the bytes that ends exactly where they end.
ParseOutcome parseCopy(const char* bytes, std::size_t size) {
    const auto line = std::make_unique<char[]>(size);
    std::memcpy(line.get(), bytes, size);
    return vantrelo::parseNumberItem({line.get(), size});
}

void require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 255) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);

    const ParseOutcome outcome = parseCopy(bytes, size);
    require(static_cast<unsigned>(outcome.result) <= static_cast<unsigned>(ParseResult::typeMismatch));

    const ParseOutcome again = parseCopy(bytes, size);
    require(again.result == outcome.result &&
            std::bit_cast<std::uint64_t>(again.value) == std::bit_cast<std::uint64_t>(outcome.value));

    if (outcome.result != ParseResult::number) return 0;
    require(std::isfinite(outcome.value));

    // The number text is "-" or a blank, then a decimal number with a "D"
    // exponent letter when it has one: a line of the decimal grammar. Rounded
    // to 16 digits, the two largest doubles of each sign show as
    // 1.797693134862316D+308, above the largest double: that text overflows.
    const vantrelo::NumberText shown = vantrelo::numberText(outcome.value);
    std::string_view text = shown.view();
    if (text.front() == ' ') text.remove_prefix(1);
    const ParseResult back = parseCopy(text.data(), text.size()).result;
    const std::string_view magnitude = text.substr(text.front() == '-' ? 1 : 0);
    require(back == ParseResult::number ||
            (back == ParseResult::overflow && magnitude == "1.797693134862316D+308"));
    return 0;
}
