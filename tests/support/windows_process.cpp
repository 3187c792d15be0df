/*
 * Runs one child process with pipes on its standard handles and collects what it writes. The
 * command line and environment are built as UTF-16 first, then the child is started with its ends
 * of the pipes, and the parent drops its own copies of those ends. Input is fed and errors are
 * read on threads of their own while the calling thread reads the output; both threads are joined
 * before the exit status is taken.
 */
#include "tests/support/windows_process.h"

#include <stdexcept>
#include <thread>

#include <windows.h>

namespace vantrelo::support {
namespace {

// The first conversion call only measures, the second fills the buffer. Empty text returns early
// because MultiByteToWideChar rejects a length of 0.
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
        // Backslashes are special only before a quote: there each is doubled and one more escapes
        // the quote, so one backslash and a quote become three and a quote. Before other
        // characters the run is copied as counted.
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // A run at the end of the word stands before the closing quote, so it is doubled to keep that
    // quote a delimiter.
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

void writeAll(HANDLE to, const std::string& bytes) {
    const char* next = bytes.data();
    DWORD left = static_cast<DWORD>(bytes.size());
    while (left > 0) {
        DWORD written = 0;
        // A failed write ends the feeding quietly, as when the child exits without reading all its
        // input.
        if (WriteFile(to, next, left, &written, nullptr) == 0) return;
        next += written;
        left -= written;
    }
}

// A pipe whose one end the program inherits: `childReads` for its input.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    Pipe(SECURITY_ATTRIBUTES& inherited, bool childReads) {
        if (CreatePipe(&read, &write, &inherited, 0) == 0) throw std::runtime_error("CreatePipe");
        // CreatePipe made both ends inheritable. The parent's end must not be: a child holding the
        // write end of its own input would never see that input end.
        SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
    }
};

}  // namespace

ProcessEnd runProcess(const std::string& input, const ProcessStart& how) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const Pipe in(inherited, true), out(inherited, false);
    std::optional<Pipe> errors;
    if (how.errorsApart) errors.emplace(inherited, false);
    HANDLE standardOutput = out.write;
    if (how.stdoutPath != nullptr) {
        standardOutput = CreateFileA(how.stdoutPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     OPEN_EXISTING, 0, nullptr);
        if (standardOutput == INVALID_HANDLE_VALUE) throw std::runtime_error(std::string("open ") + how.stdoutPath);
    }

    std::wstring block;
    if (how.environment) {
        for (const std::string& entry : *how.environment) block += utf16Of(entry) + L'\0';
        block += L'\0';
        // The block ends with an empty string, so one without entries still needs two terminators.
        if (how.environment->empty()) block += L'\0';
    }
    std::wstring commandLine = quoted(utf16Of(how.program));
    for (const std::string& word : how.arguments) commandLine += L" " + quoted(utf16Of(word));

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in.read;
    start.hStdOutput = standardOutput;
    start.hStdError = errors ? errors->write : out.write;
    const DWORD flags = (how.environment ? CREATE_UNICODE_ENVIRONMENT : 0) | (how.detached ? DETACHED_PROCESS : 0);
    PROCESS_INFORMATION process{};
    ProcessEnd end;
    for (int attempt = 0; attempt < 3 && !end.started; ++attempt) {
        if (attempt > 0) Sleep(200);
        end.started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags,
                                     how.environment ? block.data() : nullptr, nullptr, &start, &process) != 0;
        if (!end.started) end.startError = GetLastError();
    }
    // While the parent kept a write end open, reading that pipe would never reach its end.
    CloseHandle(in.read);
    CloseHandle(out.write);
    if (errors) CloseHandle(errors->write);
    if (standardOutput != out.write) CloseHandle(standardOutput);
    if (!end.started) {
        for (HANDLE handle : {in.write, out.read}) CloseHandle(handle);
        if (errors) CloseHandle(errors->read);
        return end;
    }

    std::thread errorsRead;
    if (errors) errorsRead = std::thread([&] { end.errors = readAll(errors->read); });
    // Feeding and reading run at the same time, since a child blocked on a full output pipe stops
    // taking input.
    std::thread feeding([&] {
        writeAll(in.write, input);
        CloseHandle(in.write);
    });
    end.output = readAll(out.read);
    if (errorsRead.joinable()) errorsRead.join();
    feeding.join();
    CloseHandle(out.read);
    if (errors) CloseHandle(errors->read);
    const DWORD patience = how.patienceMilliseconds ? *how.patienceMilliseconds : INFINITE;
    if (WaitForSingleObject(process.hProcess, patience) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 137);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD status = 0;
    // Asked only after a wait on the process, because a running one reports STILL_ACTIVE.
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    end.exitStatus = status;
    return end;
}

}  // namespace vantrelo::support
