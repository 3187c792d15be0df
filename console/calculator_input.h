// The three input operations of the calculator.
//
// readNumberAfterPrompt: the prompt and "? " written character by character
// (no fit rule), the line edited, a line end (written twice, on the stream and
// on the console, when only standard output is redirected), the line parsed.
// A refusal writes a line end, the message of its error number and a line end
// where it has one, "Redo from start" and a line end, and asks again.
//
// pollKey: a key without waiting, as a text: empty when none is waiting, one
// character, or the character 0 and a scan code for an extended key. The
// break key is not a key for the poll. From redirected input it reads the
// next byte, and the end of that input is the normal end of the program.
#pragma once

#include <string>
#include <string_view>

#include "console/console_output.h"
#include "console/key_event_source.h"
#include "console/line_editor.h"
#include "console/error_numbers.h"
#include "console/failure_place.h"
#include "decimal/number_parse.h"

namespace vantrelo {

class CalculatorInput {
public:
    CalculatorInput(ConsoleOutput& output, KeyEventSource& keys);

    // `place` is the read's place in a report of the end of redirected input.
    double readNumberAfterPrompt(std::string_view prompt, FailurePlace place);
    std::string pollKey();

private:
    ConsoleOutput& output_;
    KeyEventSource& keys_;
    LineEditor editor_;
};

// The run-time error that a refused line carries: 6 "Overflow" for a number
// beyond the doubles, 13 "Type mismatch" for a refused type mark, else none.
ErrorNumber errorNumberOfRefusal(ParseResult result);

// Two texts equal: every byte the same and the same length (the empty text
// equals only the empty text). The calculator's key wait polls while the
// polled text equals the empty one.
inline bool textEquals(std::string_view first, std::string_view second) { return first == second; }

}  // namespace vantrelo
