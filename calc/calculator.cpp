#include "calc/calculator.h"

#include <cassert>

#include "calc/complex_power.h"
#include "calc/failure_site.h"
#include "console/error_numbers.h"
#include "console/program_end.h"

namespace vantrelo {
namespace {

// A failure of the evaluation as a run-time error: its number, and the place
// of the step that failed.
[[noreturn]] void raiseFailure(PowerFailure failure) {
    assert(failure != PowerFailure::none);
    switch (failure) {
        case PowerFailure::logarithmOfZero:
            raiseRunTimeError(errorIllegalFunctionCall, failurePlaceOf(FailureSite::logarithm));
        case PowerFailure::thetaOverflow: raiseRunTimeError(errorOverflow, failurePlaceOf(FailureSite::thetaProduct));
        case PowerFailure::powerOverflow: raiseRunTimeError(errorOverflow, failurePlaceOf(FailureSite::power));
        case PowerFailure::none:  // not a failure: never raised
        case PowerFailure::cosineArgumentTooLarge: break;
    }
    raiseRunTimeError(errorIllegalFunctionCall, failurePlaceOf(FailureSite::cosine));
}

}  // namespace

void runCalculator(ConsoleOutput& output, CalculatorInput& input) {
    output.writeTextLine("Calculate a^(b,c) to polar and rectangular coordinates");
    const double a = input.readNumberAfterPrompt("a", failurePlaceOf(FailureSite::readA));
    const double b = input.readNumberAfterPrompt("b", failurePlaceOf(FailureSite::readB));
    const double c = input.readNumberAfterPrompt("c", failurePlaceOf(FailureSite::readC));

    // The evaluation has no side effects; its failure decides whether the
    // echo line comes first: only a failing cosine follows it.
    const PowerEvaluation result = evaluateComplexPower(a, b, c);
    if (result.failure != PowerFailure::none && result.failure != PowerFailure::cosineArgumentTooLarge) {
        raiseFailure(result.failure);
    }
    output.writeText("a=");
    output.writeNumber(a);
    output.writeText(" b=");
    output.writeNumber(b);
    output.writeText(" c=");
    output.writeNumberLine(c);
    if (result.failure != PowerFailure::none) raiseFailure(result.failure);

    output.writeTextLine("answer in polar coordinates");
    output.writeText("(");
    output.writeNumber(result.modulus);
    output.writeText("angle");
    output.writeNumber(result.angle);
    output.writeTextLine(")");
    output.writeTextLine("answer in rectangular coordinates");
    output.writeText("(");
    output.writeNumber(result.realPart);
    output.writeText(",");
    output.writeNumber(result.imagPart);
    output.writeTextLine(")");
    output.writeTextLine("");
    output.writeTextLine("PRESS ANY KEY TO CONTINUE");

    while (textEquals(input.pollKey(), "")) {
    }
    endProgram();
}

}  // namespace vantrelo
