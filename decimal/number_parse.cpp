/*
 * Reads a whole line as one number, either a hexadecimal or octal integer behind an ampersand or a
 * decimal number with an optional exponent. One LineReader cursor passes through the steps in
 * order: leading blanks, the number, an optional type mark, then blanks up to the end of the line.
 * Each path works out which marks its value can take before it reads the mark, so an unfit mark is
 * a type mismatch even if an overflow or stray text would follow. An empty line reads as 0.
 */
#include "decimal/number_parse.h"

#include <algorithm>
#include <cstdint>

#include "decimal/decimal_to_double.h"

namespace vantrelo {
namespace {

// Bytes are read as unsigned char, 0 to 255, so no character of the line can be mistaken for this
// value.
constexpr int endOfLine = -1;

class LineReader {
public:
    explicit LineReader(std::string_view line)
        : next_(reinterpret_cast<const unsigned char*>(line.data())), end_(next_ + line.size()) {}

    int peek() const { return next_ == end_ ? endOfLine : *next_; }
    // Does not test for the end; callers must have peeked at a character first.
    void advance() { ++next_; }

    // Blanks between the items of the line.
    void skipBlanks() {
        while (next_ != end_ && (*next_ == ' ' || *next_ == '\t' || *next_ == '\n')) ++next_;
    }
    bool atEnd() const { return next_ == end_; }

    const unsigned char* position() const { return next_; }
    const unsigned char* end() const { return end_; }
    void moveTo(const unsigned char* position) { next_ = position; }

private:
    const unsigned char* next_;
    const unsigned char* end_;
};

// The value of c as a digit of the base, or −1.
int digitValue(int c, unsigned base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

bool isUpperOrLower(int c, char upper) { return c == upper || c == upper + ('a' - 'A'); }

// What the mark after a number is, and whether its number can take it.
enum class Mark { none, accepted, refused };

// The caller decides beforehand whether the value fits "%" and "&"; "#" and "!" suit every number.
// Without a mark the reader stays where it is.
Mark readMark(LineReader& reader, bool fitsSixteenBits, bool fitsThirtyTwoBits) {
    const int c = reader.peek();
    if (c != '#' && c != '!' && c != '%' && c != '&') return Mark::none;
    reader.advance();
    if (c == '%') return fitsSixteenBits ? Mark::accepted : Mark::refused;
    if (c == '&') return fitsThirtyTwoBits ? Mark::accepted : Mark::refused;
    return Mark::accepted;
}

ParseOutcome finish(LineReader& reader, double value) {
    reader.skipBlanks();
    if (!reader.atEnd()) return {ParseResult::refused, 0.0};
    return {ParseResult::number, value};
}

ParseOutcome parseBased(LineReader& reader) {
    unsigned base = 8;
    if (isUpperOrLower(reader.peek(), 'H')) {
        base = 16;
        reader.advance();
    } else if (isUpperOrLower(reader.peek(), 'O')) {
        reader.advance();
    }
    bool negative = false;
    if (reader.peek() == '+' || reader.peek() == '-') {
        negative = reader.peek() == '-';
        reader.advance();
    }
    std::uint64_t digits = 0;
    bool carried = false;
    for (int digit; (digit = digitValue(reader.peek(), base)) >= 0;) {
        reader.advance();
        digits = digits * base + static_cast<unsigned>(digit);
        // Stopping here keeps the 64-bit accumulator from overflowing however many digits follow.
        // Digits left unread make finish refuse the item.
        if (digits > 0xFFFFFFFFu) {
            carried = true;
            break;
        }
    }
    const std::uint64_t limit = std::uint64_t{1} << 31;
    const bool outOfRange = carried || (negative ? digits > limit : digits >= limit);
    std::uint32_t n = static_cast<std::uint32_t>(digits);
    // Negating in unsigned arithmetic wraps, so the signed cast below gives the negative value,
    // even for 2^31.
    if (negative) n = 0u - n;

    const bool followedByLongMark = reader.peek() == '&';
    // A value that fits 16 bits is read as a signed 16-bit pattern unless "&" follows, which is
    // why the mark is peeked at before the value is formed. &HFFFF gives -1, &HFFFF& gives 65535.
    const bool sixteenBitValue = n < 65536 && !outOfRange && !followedByLongMark;
    const double value = sixteenBitValue ? static_cast<std::int16_t>(n) : static_cast<std::int32_t>(n);
    const Mark mark = readMark(reader, !outOfRange && value >= -32768 && value <= 32767, !outOfRange);
    if (mark == Mark::refused) return {ParseResult::typeMismatch, 0.0};
    return finish(reader, value);
}

// Inside a decimal number a carriage return is skipped like a blank.
bool isBlankInside(unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character below '0' wraps to a large unsigned value, so one comparison tests both bounds.
bool isDigit(unsigned c) { return c - '0' < 10; }

// The significant digits of a mantissa: up to 18 kept, later ones dropped.
struct KeptDigits {
    // Stays below 10^18, so it cannot overflow. The count carries over from run to run, so blanks
    // or the point do not restart the limit.
    std::uint64_t value = 0;
    int count = 0;

    // Takes the run of digits from `next` on; gives where it ends.
    const unsigned char* takeRun(const unsigned char* next, const unsigned char* end) {
        for (; count < significantDigitsKept && next != end && isDigit(*next); ++next) {
            value = value * 10 + (*next - '0');
            ++count;
        }
        while (next != end && isDigit(*next)) ++next;  // dropped, only counted
        return next;
    }
};

// Zeros before the first nonzero digit are counted, not kept.
const unsigned char* skipZeros(const unsigned char* next, const unsigned char* end) {
    while (next != end && *next == '0') ++next;
    return next;
}

bool isExponentLetter(unsigned c) { return (c | 0x20) == 'e' || (c | 0x20) == 'd'; }

ParseOutcome parseDecimal(LineReader& reader) {
    DecimalNumber number;
    const unsigned char* next = reader.position();
    const unsigned char* const end = reader.end();
    const auto skipBlanksInside = [&] {
        while (next != end && isBlankInside(*next)) ++next;
    };

    skipBlanksInside();
    if (next != end && (*next == '+' || *next == '-')) {
        number.negative = *next == '-';
        ++next;
    }
    // The mantissa, one run of digits at a time; a run ends at the point, at a
    // blank (which is skipped) or at anything else (which ends the mantissa).
    bool anyDigit = false, point = false;
    KeptDigits kept;
    for (;;) {
        const unsigned char* const runStart = next;
        // Zeros count as leading only until a nonzero digit is kept, on either side of the point.
        // For 0.0125 the two runs give leadingZeros 2, digitsBeforePoint 1 and the kept digits
        // 125; after the first nonzero digit, zeros are kept like other digits.
        if (kept.value == 0) {
            next = skipZeros(next, end);
            number.leadingZeros += static_cast<int>(next - runStart);
        }
        next = kept.takeRun(next, end);
        anyDigit = anyDigit || next != runStart;
        if (!point) number.digitsBeforePoint += static_cast<int>(next - runStart);
        if (next == end) break;
        if (*next == '.' && !point) {
            point = true;
            ++next;
        } else if (isBlankInside(*next)) {
            ++next;
        } else {
            break;
        }
    }
    number.leadingDigits = kept.value;
    number.leadingDigitCount = kept.count;

    bool exponentLetter = false;
    if (next != end && isExponentLetter(*next)) {
        exponentLetter = true;
        ++next;
        skipBlanksInside();
        bool negativeExponent = false;
        if (next != end && (*next == '+' || *next == '-')) {
            negativeExponent = *next == '-';
            ++next;
        }
        int exponent = 0;
        for (skipBlanksInside(); next != end && isDigit(*next); skipBlanksInside()) {
            // Limiting at every step keeps the int from overflowing on a long exponent. A letter
            // without digits leaves the exponent 0, so 1E is 1.
            exponent = std::min(exponent * 10 + (*next - '0'), largestWrittenExponent);
            ++next;
        }
        number.writtenExponent = negativeExponent ? -exponent : exponent;
    }
    reader.moveTo(next);

    // A mark "%" or "&" needs an integer: digits, no point, no exponent letter.
    bool fitsSixteenBits = false, fitsThirtyTwoBits = false;
    if (anyDigit && !point && !exponentLetter) {
        const int significantDigits = number.digitsBeforePoint - number.leadingZeros;
        // The largest 32-bit magnitudes have 10 digits, so a longer number fits neither mark. Up
        // to 10 digits nothing was dropped by the 18-digit cut, and the kept value can be compared
        // directly: -32768% is accepted, 32768% is not.
        if (significantDigits <= 10) {
            const std::uint64_t magnitude = number.leadingDigits;  // all of its digits
            fitsSixteenBits = magnitude <= (number.negative ? 32768u : 32767u);
            fitsThirtyTwoBits = magnitude <= (number.negative ? 2147483648u : 2147483647u);
        }
    }
    if (readMark(reader, fitsSixteenBits, fitsThirtyTwoBits) == Mark::refused) {
        return {ParseResult::typeMismatch, 0.0};
    }
    const DecimalConversion conversion = decimalToDouble(number);
    // Overflow is reported before the rest of the line is looked at, so it takes precedence over
    // stray text behind the number.
    if (conversion.overflow) return {ParseResult::overflow, 0.0};
    return finish(reader, conversion.value);
}

}  // namespace

ParseOutcome parseNumberItem(std::string_view line) {
    LineReader reader(line);
    reader.skipBlanks();
    // A based number takes its sign behind the prefix: &H-10 is -16. In -&H10 the sign sends the
    // line to parseDecimal, where "&" is a mark without digits and gives a type mismatch.
    if (reader.peek() == '&') {
        reader.advance();
        return parseBased(reader);
    }
    return parseDecimal(reader);
}

}  // namespace vantrelo
