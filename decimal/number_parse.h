// Parsing a typed line as one number.
//
// Grammar (letters in either case; "blank" is space, tab or line feed):
//
//   line     = blanks (based | decimal) blanks
//   based    = "&" ["H" | "O"] [sign] digits-of-the-base [based-mark]
//              base 16 after "H", else 8 ("&17" is octal); no blank is
//              skipped after "&", and a blank ends the digits
//   decimal  = [sign] mantissa [("E" | "D") [sign] digits] [decimal-mark]
//              mantissa: digits with at most one "."; every part may be empty
//              (an empty number is 0); every blank and carriage return inside
//              is skipped as if it were not there ("1 2" is twelve)
//   mark     = "#" | "!" | "%" | "&", directly behind a based number, after
//              optional blanks behind a decimal one
//
// Based numbers gather their digits into an unsigned 32-bit N ("-" negates it
// modulo 2^32). Out of range: 2^31 or more without "-", more than 2^31 with it.
// The value is N as a 16-bit two's-complement number when N < 65536, the
// number is in range and no "&" mark follows; else N as a 32-bit one. A digit
// that carries beyond 32 bits is consumed and ends the number, out of range.
//
// Marks: "#" and "!" are always accepted. "%" needs a 16-bit integer (−32768 to
// 32767): a decimal number with a digit and neither "." nor exponent letter, or
// a based number in range. "&" needs the same of 32 bits (a based number in
// range, or a decimal integer from −2147483648 to 2147483647). A mark never
// changes the value.
//
// The outcome, decided in this order: a refused mark (typeMismatch); a decimal
// number that overflows (overflow); anything but blanks after the number (a
// plain refusal); otherwise the double.
#pragma once

#include <string_view>

namespace vantrelo {

enum class ParseResult : unsigned char { number, refused, overflow, typeMismatch };

struct ParseOutcome {
    ParseResult result;
    double value;  // the number, when result is ParseResult::number
};

// Takes any line of 0 to 255 bytes; writes nothing and keeps no state.
ParseOutcome parseNumberItem(std::string_view line);

}  // namespace vantrelo
