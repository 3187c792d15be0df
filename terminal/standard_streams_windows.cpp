// Standard input and output on Windows, read and written with ReadFile and
// WriteFile on their handles: bytes exactly as they are, in and out (no text
// mode, no code page). A standard output that is the console (only the first
// line is written there: the terminal's texts are UTF-8) is written as UTF-16.
#include "terminal/standard_streams.h"
#include "terminal/terminal_guard.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

namespace vantrelo {

namespace {

// The errno that names a failed read's or write's cause, as strerror words it.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_NETNAME_DELETED: return ECONNRESET;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
        case ERROR_INVALID_HANDLE: return EBADF;
        default: return EIO;
    }
}

bool writeConsole(HANDLE output, const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    const wchar_t* next = text.data();
    DWORD left = static_cast<DWORD>(text.size());
    while (left > 0) {
        DWORD written = 0;
        if (WriteConsoleW(output, next, left, &written, nullptr) == 0 || written == 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

}  // namespace

const char* const* processEnvironment() {
    // The environment block, UTF-16 on Windows, in UTF-8: the bytes a POSIX
    // system in a UTF-8 locale gives. Made once and kept for the run.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> list;
        wchar_t* block = GetEnvironmentStringsW();
        for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
             entry += std::char_traits<wchar_t>::length(entry) + 1) {
            const int length = static_cast<int>(std::char_traits<wchar_t>::length(entry));
            const int size = WideCharToMultiByte(CP_UTF8, 0, entry, length, nullptr, 0, nullptr, nullptr);
            std::string text(static_cast<std::size_t>(size), '\0');
            WideCharToMultiByte(CP_UTF8, 0, entry, length, text.data(), size, nullptr, nullptr);
            list.push_back(std::move(text));
        }
        if (block != nullptr) FreeEnvironmentStringsW(block);
        return list;
    }();
    static const std::vector<const char*> entries = [] {
        std::vector<const char*> list;
        for (const std::string& text : texts) list.push_back(text.c_str());
        list.push_back(nullptr);
        return list;
    }();
    return entries.data();
}

const char* const* programArguments(int count, char** arguments) {
    static std::vector<std::string> texts;
    static std::vector<const char*> entries;
    int words = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &words);
    if (split == nullptr || words != count) {
        if (split != nullptr) LocalFree(split);
        return arguments;  // not the command line main was given
    }
    for (int i = 0; i < words; ++i) {
        const int length = static_cast<int>(std::char_traits<wchar_t>::length(split[i]));
        const int size = WideCharToMultiByte(CP_UTF8, 0, split[i], length, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, split[i], length, text.data(), size, nullptr, nullptr);
        texts.push_back(std::move(text));
    }
    LocalFree(split);
    for (const std::string& text : texts) entries.push_back(text.c_str());
    entries.push_back(nullptr);
    return entries.data();
}

// A write to a closed pipe fails with ERROR_NO_DATA: there is no signal to
// ignore. The C library's streams are switched from text to binary mode.
void prepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    terminalGuard::installEndsBeforeTheTakeOver();
}

void StandardOutput::flush() {
    if (pending_.empty()) return;
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetFileType(output) == FILE_TYPE_CHAR && GetConsoleMode(output, &mode) != 0) {
        const bool written = writeConsole(output, pending_);
        const DWORD error = GetLastError();
        pending_.clear();
        if (!written) failed(errnoOf(error));
        return;
    }
    const char* next = pending_.data();
    std::size_t left = pending_.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD size = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
        if (WriteFile(output, next, size, &written, nullptr) == 0 || written == 0) {
            failed(errnoOf(GetLastError()));
            return;
        }
        next += written;
        left -= written;
    }
    pending_.clear();
}

// The end of a file, of a pipe whose writer has closed it (ERROR_BROKEN_PIPE)
// or no standard input at all (no handle) is the end of the bytes; any other
// failure is a read error.
std::optional<std::uint8_t> StandardInput::nextByte() {
    while (next_ == filled_) {
        if (atEnd_) return std::nullopt;
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        DWORD got = 0;
        if (input == nullptr || input == INVALID_HANDLE_VALUE) {
            atEnd_ = true;
            return std::nullopt;
        }
        if (ReadFile(input, buffer_, sizeof buffer_, &got, nullptr) == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                atEnd_ = true;
            } else {
                failed(errnoOf(error));
            }
            return std::nullopt;
        }
        if (got == 0) {
            atEnd_ = true;
            return std::nullopt;
        }
        next_ = 0;
        filled_ = got;
    }
    return buffer_[next_++];
}

}  // namespace vantrelo
