#include "console/program_end.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "console/message_table.h"

namespace vantrelo {
namespace {

EndConsole* endConsole = nullptr;
// How the run is ending, for the end sequence: the error pause follows a
// run-time error or the break, never the normal end.
enum class RunEnd : std::uint8_t { normal, runTimeError, breakKey };
RunEnd endOfTheRun = RunEnd::normal;

constexpr char moduleName[] = "VANTRELO";
constexpr auto errorPauseLength = std::chrono::milliseconds(250);

void writeMessage(MessageKey key) { endConsole->writeEndText(messageText(key)); }

// Leading zeros are kept: 0x2F is written as 002F.
void writeHexadecimal(std::uint16_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const char text[4] = {digits[(value >> 12) & 0xF], digits[(value >> 8) & 0xF], digits[(value >> 4) & 0xF],
                          digits[value & 0xF]};
    endConsole->writeEndText({text, 4});
}

void errorPause() {
    if (endOfTheRun == RunEnd::normal) return;
    if (endConsole->stdinRedirected() || endConsole->stdoutRedirected() || endConsole->inputEnded()) return;
    endConsole->writeEndLine();
    writeMessage(MessageKey::hitAnyKey);
    endConsole->sendEndText();
    std::this_thread::sleep_for(errorPauseLength);
    endConsole->discardTypedKeys();
    endConsole->waitForOneKey();
    endConsole->writeEndLine();
}

[[noreturn]] void endSequence(int status) {
    if (endConsole != nullptr) {
        errorPause();
        endConsole->putBack();
        // In the order they can come: a failed read's end writes a line end.
        const int failures[] = {endConsole->inputFailure(), endConsole->outputFailure()};
        const char* const streams[] = {"read error on standard input", "write error on standard output"};
        for (std::size_t i = 0; i < std::size(failures); ++i) {
            if (failures[i] == 0) continue;
            std::fprintf(stderr, "vantrelo: %s: %s\n", streams[i], std::strerror(failures[i]));
            if (status < exitAfterError) status = exitAfterError;
        }
    }
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

void setEndConsole(EndConsole* console) { endConsole = console; }

void endProgram() { endSequence(exitNormal); }

void breakProgram() {
    if (endConsole != nullptr) {
        endConsole->discardTypedKeys();
        endOfTheRun = RunEnd::breakKey;
        writeMessage(MessageKey::breakKey);
    }
    endSequence(exitAfterBreak);
}

// The stream's failure is named by the end sequence; the output that still
// works ends its line, so that what follows starts on a line of its own.
void endAfterStreamFailure() {
    if (endConsole != nullptr && endConsole->outputFailure() == 0) endConsole->writeEndLine();
    endSequence(exitAfterError);
}

void raiseRunTimeError(ErrorNumber error, FailurePlace place) {
    endOfTheRun = RunEnd::runTimeError;
    if (endConsole != nullptr) {
        endConsole->writeEndLine();
        endConsole->writeEndText(messageOfError(error));
        if (isNumberedError(error)) {
            writeMessage(MessageKey::in);
            writeMessage(MessageKey::module);
            endConsole->writeEndText(moduleName);
            writeMessage(MessageKey::atAddress);
            writeHexadecimal(place.segment);
            endConsole->writeEndText(":");
            writeHexadecimal(place.offset);
        }
        endConsole->writeEndLine();
    }
    endSequence(exitAfterError);
}

}  // namespace vantrelo
