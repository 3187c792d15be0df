/*
 * Ends the process with an exit status, after any message and after the registered console has put
 * the terminal back. breakProgram and raiseRunTimeError record their number in errorOfTheRun, from
 * which errorPause decides whether to wait for a key; all three ends finish in endSequence.
 * Without a registered console there is no message and no pause, and only the status tells how the
 * run ended.
 */
#include "console/program_end.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "console/message_table.h"

namespace vantrelo {
namespace {

EndConsole* endConsole = nullptr;
// The error number the end sequence acts on: none until a failure or the break.
ErrorNumber errorOfTheRun = noError;

constexpr char moduleName[] = "VANTRELO";
constexpr auto errorPauseLength = std::chrono::milliseconds(250);

void writeMessage(std::uint16_t keyOrError) { endConsole->writeEndText(messageToWrite(keyOrError)); }

// Leading zeros are kept: 0x2F is written as 002F.
void writeHexadecimal(std::uint16_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const char text[4] = {digits[(value >> 12) & 0xF], digits[(value >> 8) & 0xF], digits[(value >> 4) & 0xF],
                          digits[value & 0xF]};
    endConsole->writeEndText({text, 4});
}

void errorPause() {
    if (errorOfTheRun == noError) return;
    if (endConsole->stdinRedirected() || endConsole->stdoutRedirected() || endConsole->inputEnded()) return;
    endConsole->writeEndLine();
    writeMessage(keyHitAnyKey);
    // The prompt has no line end behind it, so it would stay gathered and unseen during the wait.
    endConsole->sendEndText();
    std::this_thread::sleep_for(errorPauseLength);
    // Keys typed during the sleep are dropped too; only a later one ends the pause.
    endConsole->discardTypedKeys();
    endConsole->waitForOneKey();
    endConsole->writeEndLine();
}

[[noreturn]] void endSequence(int status) {
    if (endConsole != nullptr) {
        errorPause();
        endConsole->putBack();
        if (const int failure = endConsole->outputFailure()) {
            std::fprintf(stderr, "vantrelo: write error on standard output: %s\n", std::strerror(failure));
            // A normal end becomes 1; the 130 of a break stays.
            if (status < exitAfterError) status = exitAfterError;
        }
    }
    // _Exit runs no exit handlers or destructors and need not flush streams, so this comes first.
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

void setEndConsole(EndConsole* console) { endConsole = console; }

void endProgram() { endSequence(exitNormal); }

void breakProgram() {
    if (endConsole != nullptr) {
        endConsole->discardTypedKeys();
        errorOfTheRun = keyBreak;
        writeMessage(keyBreak);
    }
    endSequence(exitAfterBreak);
}

void raiseRunTimeError(ErrorNumber error, FailurePlace place) {
    errorOfTheRun = error;
    if (endConsole != nullptr) {
        endConsole->writeEndLine();
        writeMessage(error);
        if (isNumberedError(error)) {
            writeMessage(keyIn);
            writeMessage(keyModule);
            endConsole->writeEndText(moduleName);
            writeMessage(keyAtAddress);
            writeHexadecimal(place.segment);
            endConsole->writeEndText(":");
            writeHexadecimal(place.offset);
        }
        endConsole->writeEndLine();
    }
    endSequence(exitAfterError);
}

}  // namespace vantrelo
