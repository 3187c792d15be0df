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
// Characters typed with Alt and the numeric keypad, which no terminal can
// send: when the file LOG.alt appears, each character of it (UTF-8) goes into
// the console's input as the console gives such a key, Alt pressed, the
// keypad's digits of its code (0 first) pressed and released with Alt held,
// and Alt released with the character; then the file is removed.
//
//   cross_console_check LOG PROGRAM
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Ctrl+C and Ctrl+Break are the program's own: this process only outlives
// them. (A handler, not SetConsoleCtrlHandler(nullptr, TRUE), whose ignoring
// of Ctrl+C the program would inherit.)
BOOL WINAPI outlive(DWORD) { return TRUE; }

KEY_EVENT_RECORD keyEvent(bool pressed, WORD virtualKey, WORD scanCode, wchar_t character, DWORD state) {
    KEY_EVENT_RECORD key{};
    key.bKeyDown = pressed ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = scanCode;
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = state;
    return key;
}

// The key events of one character typed with Alt and the numeric keypad.
std::vector<INPUT_RECORD> typedWithAlt(wchar_t character) {
    constexpr WORD altScan = 0x38;
    constexpr WORD keypadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    const DWORD held = LEFT_ALT_PRESSED | NUMLOCK_ON;
    std::vector<KEY_EVENT_RECORD> keys{keyEvent(true, VK_MENU, altScan, 0, held)};
    for (const char digit : "0" + std::to_string(static_cast<unsigned>(character))) {
        const int n = digit - '0';
        for (const bool pressed : {true, false}) {
            keys.push_back(keyEvent(pressed, static_cast<WORD>(VK_NUMPAD0 + n), keypadScan[n], 0, held));
        }
    }
    keys.push_back(keyEvent(false, VK_MENU, altScan, character, NUMLOCK_ON));
    std::vector<INPUT_RECORD> records;
    for (const KEY_EVENT_RECORD& key : keys) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent = key;
        records.push_back(record);
    }
    return records;
}

// Types the characters of LOG.alt, if it is there, and removes it.
void typeWithAltWhenAsked(const std::string& log) {
    const std::string asked = log + ".alt";
    FILE* file = std::fopen(asked.c_str(), "rb");
    if (file == nullptr) return;
    std::string text;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    std::wstring characters(text.size(), L'\0');
    characters.resize(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                     characters.data(), static_cast<int>(characters.size()))));
    for (const wchar_t character : characters) {
        const std::vector<INPUT_RECORD> records = typedWithAlt(character);
        DWORD written = 0;
        WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records.data(), static_cast<DWORD>(records.size()),
                           &written);
    }
    std::remove(asked.c_str());
}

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
            typeWithAltWhenAsked(arguments[1]);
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
