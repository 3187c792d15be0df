// The calculator's dialogue, from the title line to the closing key wait.
#pragma once

#include "console/console_output.h"
#include "console/calculator_input.h"

namespace vantrelo {

// Runs once and ends the program; does not return.
[[noreturn]] void runCalculator(ConsoleOutput& output, CalculatorInput& input);

}  // namespace vantrelo
