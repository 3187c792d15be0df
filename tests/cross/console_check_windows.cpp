// The console as found after the program, for tools/test-windows: runs the
// program on this process's console (at a terminal, under Wine in tmux),
// notes the console's input and output modes, the cursor's size and
// visibility and the code pages before and after it, and writes to the log
// file
//
//   before: in <mode> out <mode> cursor <size> <visible> cp <in> <out>
//   after:  … the same …
//   status <the program's exit status>
//   cursors <size>[ hidden], …,
//
// the last line the cursor's sizes (in percent of the cell) seen while the
// program ran, each once, in the order first seen (looked at every 10 ms).
//
//   cross_console_check LOG PROGRAM
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

// Ctrl+C and Ctrl+Break are the program's own: this process only outlives
// them. (A handler, not SetConsoleCtrlHandler(nullptr, TRUE), whose ignoring
// of Ctrl+C the program would inherit.)
BOOL WINAPI outlive(DWORD) { return TRUE; }

std::string consoleState() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD inputMode = 0, outputMode = 0;
    GetConsoleMode(input, &inputMode);
    GetConsoleMode(output, &outputMode);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(output, &cursor);
    return "in " + std::to_string(inputMode) + " out " + std::to_string(outputMode) + " cursor " +
           std::to_string(cursor.dwSize) + " " + std::to_string(cursor.bVisible) + " cp " +
           std::to_string(GetConsoleCP()) + " " + std::to_string(GetConsoleOutputCP());
}

}  // namespace

int main(int argumentCount, char** arguments) {
    if (argumentCount != 3) {
        std::fputs("usage: cross_console_check LOG PROGRAM\n", stderr);
        return 2;
    }
    SetConsoleCtrlHandler(outlive, TRUE);
    const std::string before = consoleState();
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    std::string commandLine = std::string("\"") + arguments[2] + "\"";
    DWORD status = 255;
    std::string cursors;
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process) !=
        0) {
        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
            CONSOLE_CURSOR_INFO cursor{};
            if (GetConsoleCursorInfo(output, &cursor) == 0) continue;
            const std::string seen = std::to_string(cursor.dwSize) + (cursor.bVisible ? "" : " hidden");
            if (cursors.find(" " + seen + ",") == std::string::npos) cursors += " " + seen + ",";
        }
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    const std::string after = consoleState();
    if (FILE* log = std::fopen(arguments[1], "wb")) {
        std::fprintf(log, "before: %s\nafter:  %s\nstatus %lu\ncursors%s\n", before.c_str(), after.c_str(), status,
                     cursors.c_str());
        std::fclose(log);
    }
    return 0;
}
