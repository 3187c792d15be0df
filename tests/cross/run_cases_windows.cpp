// The Windows side of tools/test-windows: runs the program once for each
// line "a b c" of standard input, with "a CR b CR c CR" as its standard input
// and one pipe for both its outputs, and writes for each run
//
//   [run N]
//   what it wrote
//   [exit status S]
//
// to standard output, as bytes. One process under Wine starts every run, so
// that Wine's own start-up is paid once per batch, not once per run.
//
//   cross_run_cases PROGRAM < cases > results
#include <cstdio>
#include <iostream>
#include <string>

#include <windows.h>

namespace {

void writeAll(HANDLE to, const std::string& bytes) {
    const char* next = bytes.data();
    DWORD left = static_cast<DWORD>(bytes.size());
    while (left > 0) {
        DWORD written = 0;
        if (WriteFile(to, next, left, &written, nullptr) == 0) return;
        next += written;
        left -= written;
    }
}

// The program run with `input` as its standard input; what it wrote to
// both outputs, and its exit status.
std::string runOnce(const std::string& program, const std::string& input, DWORD& status) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    CreatePipe(&inputRead, &inputWrite, &inherited, 0);
    CreatePipe(&outputRead, &outputWrite, &inherited, 0);
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inputRead;
    start.hStdOutput = outputWrite;
    start.hStdError = outputWrite;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + program + "\"";
    // Under Wine a start fails now and then on a busy machine (the program
    // never ran, so there is nothing of it to compare): tried again, three
    // times at the most, before it counts.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                                 &process) != 0;
    }
    if (!started) {
        for (HANDLE handle : {inputRead, inputWrite, outputRead, outputWrite}) CloseHandle(handle);
        status = 255;
        return "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
    }
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    // The input is a few bytes: the pipe takes them whole, before the output is read.
    writeAll(inputWrite, input);
    CloseHandle(inputWrite);
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(outputRead, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) output.append(buffer, got);
    CloseHandle(outputRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return output;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    if (argumentCount != 2) {
        std::fputs("usage: cross_run_cases PROGRAM < cases > results\n", stderr);
        return 2;
    }
    const std::string program = arguments[1];
    HANDLE results = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string a, b, c;
    for (long run = 0; std::cin >> a >> b >> c; ++run) {
        DWORD status = 0;
        const std::string output = runOnce(program, a + '\r' + b + '\r' + c + '\r', status);
        writeAll(results, "[run " + std::to_string(run) + "]\n" + output + "\n[exit status " +
                              std::to_string(status) + "]\n");
    }
    return 0;
}
