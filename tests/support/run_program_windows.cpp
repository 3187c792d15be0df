// runProgram on Windows: the program started with CreateProcessW, its
// standard input, output and error on pipes, and an environment block of
// exactly the entries given (UTF-16, from their UTF-8 bytes).
#include "tests/support/run_program.h"

#include <stdexcept>
#include <thread>

#include <windows.h>

namespace vantrelo::support {

namespace {

std::wstring utf16Of(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

// A word of the command line, quoted as the C run-time splits it.
std::wstring quoted(const std::wstring& word) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, L'\\');
    return text + L"\"";
}

std::string readAll(HANDLE from) {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) bytes.append(buffer, got);
    return bytes;
}

}  // namespace

// The program runs in the same Wine (or on Windows itself): no emulator.
bool programRunsUnderEmulator() { return false; }

ProgramRun runProgram(const std::string& input, const std::vector<std::string>& environment, const char* stdoutPath,
                      const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    HANDLE errorsRead = nullptr, errorsWrite = nullptr;
    if (CreatePipe(&inputRead, &inputWrite, &inherited, 0) == 0 ||
        CreatePipe(&outputRead, &outputWrite, &inherited, 0) == 0 ||
        CreatePipe(&errorsRead, &errorsWrite, &inherited, 0) == 0) {
        throw std::runtime_error("CreatePipe");
    }
    for (HANDLE own : {inputWrite, outputRead, errorsRead}) SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    HANDLE standardOutput = outputWrite;
    if (stdoutPath != nullptr) {
        standardOutput = CreateFileA(stdoutPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     OPEN_EXISTING, 0, nullptr);
        if (standardOutput == INVALID_HANDLE_VALUE) throw std::runtime_error(std::string("open ") + stdoutPath);
    }

    std::wstring block;
    for (const std::string& entry : environment) block += utf16Of(entry) + L'\0';
    block += L'\0';
    if (environment.empty()) block += L'\0';
    std::wstring commandLine = quoted(utf16Of(VANTRELO_PROGRAM));
    for (const std::string& word : arguments) commandLine += L" " + quoted(utf16Of(word));

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inputRead;
    start.hStdOutput = standardOutput;
    start.hStdError = errorsWrite;
    PROCESS_INFORMATION process{};
    // No console may be reached: the program gets none.
    // Under Wine a start fails now and then on a busy machine: tried again,
    // three times at the most, before the test fails.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, block.data(), nullptr, &start,
                                 &process) != 0;
    }
    if (!started) throw std::runtime_error("CreateProcessW");
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    CloseHandle(errorsWrite);
    if (standardOutput != outputWrite) CloseHandle(standardOutput);

    ProgramRun run;
    std::thread errors([&] { run.errors = readAll(errorsRead); });
    std::thread feeding([&] {
        const char* next = input.data();
        DWORD left = static_cast<DWORD>(input.size());
        while (left > 0) {
            DWORD written = 0;
            if (WriteFile(inputWrite, next, left, &written, nullptr) == 0) break;
            next += written;
            left -= written;
        }
        CloseHandle(inputWrite);
    });
    run.output = readAll(outputRead);
    errors.join();
    feeding.join();
    CloseHandle(outputRead);
    CloseHandle(errorsRead);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {  // a hung program fails the test
        TerminateProcess(process.hProcess, 137);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    run.exitStatus = static_cast<int>(status);
    return run;
}

}  // namespace vantrelo::support
