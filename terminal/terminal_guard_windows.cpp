/*
 * Undoes the changes made to the console, either when the program ends by itself or when Windows
 * calls the control handler on another thread. The note functions fill one record, and putBack
 * writes its values back once, guarded by an atomic flag because both threads can reach it. The
 * handler either turns a control event into a break, kept as a flag and an event for the main
 * program to collect, or runs the end callback and exits the process. noteTakeOver has to come
 * before putBack has any effect.
 */
#include "terminal/terminal_guard.h"

#include <atomic>

#include <windows.h>

namespace vantrelo::terminalGuard {
namespace {

// The record of the take-over. Written by the main thread before the control
// handler can read it; putBack runs once, on whichever thread comes first.
struct Record {
    bool armed = false;
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    UINT inputCodePage = 0;
    UINT outputCodePage = 0;
    int windowTop = 0;
    int windowLeft = 0;
    int cursorRow = 0;  // the cursor's place for the shell; 0: where it is
    int cursorColumn = 0;
};
Record record;
std::atomic<bool> putBackStarted{false};

bool breakIsKey = false;
void (*endOfProgram)() = nullptr;
HANDLE breakSignalled = nullptr;
std::atomic<bool> breakCame{false};
std::atomic<bool> handlerInstalled{false};

// The ends a signal gives on POSIX: 128 + its number.
constexpr UINT statusOfInterrupt = 128 + 2;  // SIGINT
constexpr UINT statusOfHangUp = 128 + 1;     // SIGHUP
constexpr UINT statusOfTermination = 128 + 15;  // SIGTERM

// The callback is null until installHandlers has run, so putBack is also called here directly;
// where the callback has already called it, the second call returns at once.
[[noreturn]] void endFromHandler(UINT status) {
    if (endOfProgram != nullptr) endOfProgram();
    putBack();
    ExitProcess(status);
}

BOOL WINAPI controlHandler(DWORD control) {
    switch (control) {
        // With processed input off, Windows gives Ctrl+C as a key and no
        // CTRL_C_EVENT; Wine raises the event all the same, which is then
        // the break as well.
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (breakIsKey) {
                // The flag is set before the event, so a wait woken by the event finds the break
                // in takeBreak. Without an event the flag alone carries it.
                breakCame = true;
                if (breakSignalled != nullptr) SetEvent(breakSignalled);
                return TRUE;
            }
            endFromHandler(statusOfInterrupt);
        case CTRL_CLOSE_EVENT: endFromHandler(statusOfHangUp);
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: endFromHandler(statusOfTermination);
        default: return FALSE;
    }
}

}  // namespace

void noteTakeOver(void* input, void* output, unsigned long inputMode, unsigned long outputMode,
                  unsigned long cursorSize, bool cursorVisible, unsigned inputCodePage, unsigned outputCodePage,
                  int windowTop, int windowLeft) {
    record.input = static_cast<HANDLE>(input);
    record.output = static_cast<HANDLE>(output);
    record.inputMode = inputMode;
    record.outputMode = outputMode;
    record.cursor = CONSOLE_CURSOR_INFO{cursorSize, cursorVisible ? TRUE : FALSE};
    record.inputCodePage = inputCodePage;
    record.outputCodePage = outputCodePage;
    record.windowTop = windowTop;
    record.windowLeft = windowLeft;
    record.armed = true;
}

void noteWindow(int windowTop, int windowLeft) {
    record.windowTop = windowTop;
    record.windowLeft = windowLeft;
}

void noteCursorPlace(int row, int column) {
    record.cursorRow = row;
    record.cursorColumn = column;
}

void putBack() {
    // The armed test comes first: a call before the take-over returns without using up the single
    // run.
    if (!record.armed || putBackStarted.exchange(true)) return;
    if (record.cursorRow > 0 && record.cursorColumn > 0) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(record.output, &info) != 0) {
            // The place counts from 1 within the window, the buffer from 0: window top 80 and row
            // 25 give buffer row 104, which in a buffer of 100 rows is cut to 99.
            int row = record.windowTop + record.cursorRow - 1;
            int column = record.windowLeft + record.cursorColumn - 1;
            if (row >= info.dwSize.Y) row = info.dwSize.Y - 1;
            if (column >= info.dwSize.X) column = info.dwSize.X - 1;
            SetConsoleCursorPosition(record.output, COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)});
        }
    }
    SetConsoleCursorInfo(record.output, &record.cursor);
    if (record.input != nullptr) SetConsoleMode(record.input, record.inputMode);
    SetConsoleMode(record.output, record.outputMode);
    // A code page of 0 in the record is left alone, and one still in force is not set again.
    if (record.inputCodePage != 0 && GetConsoleCP() != record.inputCodePage) SetConsoleCP(record.inputCodePage);
    if (record.outputCodePage != 0 && GetConsoleOutputCP() != record.outputCodePage) {
        SetConsoleOutputCP(record.outputCodePage);
    }
}

void installEndsBeforeTheTakeOver() {
    // Windows keeps a list of handlers and would add the same one twice; the exchange lets the
    // first caller register it, and a later installHandlers just changes what it does.
    if (!handlerInstalled.exchange(true)) SetConsoleCtrlHandler(controlHandler, TRUE);
}

void installHandlers(bool breakFromKeyboard, void (*endOfTheProgram)()) {
    breakIsKey = breakFromKeyboard;
    endOfProgram = endOfTheProgram;
    // An auto-reset event, initially unset: one finished wait clears it again, apart from the flag
    // that takeBreak clears.
    if (breakFromKeyboard) breakSignalled = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    installEndsBeforeTheTakeOver();
}

void* breakEvent() { return breakSignalled; }

// Reads and clears in one step, so a break arriving meanwhile is not lost; several breaks before a
// call count as one.
bool takeBreak() { return breakCame.exchange(false); }

}  // namespace vantrelo::terminalGuard
