// The fuzz target of the number parse without libFuzzer: a plain program that
// feeds its entry point, LLVMFuzzerTestOneInput of parse_number_fuzz.cpp, the
// seeds and some thousands of generated lines, each from a heap buffer of
// exactly its size. Built with the ordinary compiler and flags, and so, in the
// sanitized build, under AddressSanitizer, which reports a read one byte past
// the end of a line; a broken check of the target stops the run
// (__builtin_trap). Either way the line is named on standard error.
//
//   parse_number_replay SEEDS-DIRECTORY
//
// Exit status 0 when every line passes; the run dies on the first that does
// not, and a missing or empty seeds directory is an error (status 1).
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Defined by the sanitizer run-times, when they are linked in: registers a
// function that they call before they end the run.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// The line being tried, as printable text, ready for a signal handler.
char currentLine[64 + 4 * 256];
std::size_t currentLength = 0;

void describeCurrentLine(std::string_view origin, std::string_view line) {
    std::string text = "parse_number_replay: the failing line (" + std::string(origin) + "): \"";
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    text += "\"\n";
    currentLength = std::min(text.size(), sizeof currentLine);
    std::copy_n(text.data(), currentLength, currentLine);
}

void writeCurrentLine() {
    const ssize_t written = write(STDERR_FILENO, currentLine, currentLength);
    static_cast<void>(written);
}

extern "C" void onFatalSignal(int number) {
    writeCurrentLine();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

int linesTried = 0;

void tryLine(std::string_view origin, std::string_view line) {
    describeCurrentLine(origin, line);
    const auto copy = std::make_unique<std::uint8_t[]>(line.size());
    std::copy(line.begin(), line.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), line.size());
    ++linesTried;
}

// Lines of the number grammar: signs, runs of digits of every length up to
// 30, points, blanks and carriage returns inside, exponents, marks and based
// numbers; now and then a byte of any value, and lines cut at any length.
std::string generatedLine(std::mt19937_64& random) {
    const auto chance = [&](unsigned in) { return random() % in == 0; };
    const auto digits = [&](std::string& line, unsigned most, const char* alphabet) {
        const std::string_view set(alphabet);
        for (unsigned n = static_cast<unsigned>(random() % (most + 1)); n > 0; --n) line += set[random() % set.size()];
    };
    std::string line;
    if (chance(4)) line += std::string(random() % 3, ' ');
    if (chance(6)) {
        line += chance(2) ? "&H" : chance(2) ? "&O" : "&";
        if (chance(3)) line += chance(2) ? '-' : '+';
        digits(line, 12, "0123456789ABCDEFabcdef");
    } else {
        if (chance(3)) line += chance(2) ? '-' : '+';
        digits(line, chance(3) ? 30 : 9, "0123456789");
        if (chance(2)) line += '.';
        digits(line, chance(3) ? 30 : 9, "0123456789");
        if (chance(8)) {
            line.insert(random() % (line.size() + 1), 1, " \t\r\n"[random() % 4]);
        }
        if (chance(2)) {
            line += "EeDd"[random() % 4];
            if (chance(2)) line += chance(2) ? '-' : '+';
            digits(line, chance(5) ? 12 : 4, "0123456789");
        }
    }
    if (chance(5)) line += "#!%&"[random() % 4];
    if (chance(5)) line += std::string(random() % 3, ' ');
    if (chance(10) && !line.empty()) line[random() % line.size()] ^= 0x40;
    if (chance(10) && !line.empty()) line.resize(random() % line.size());
    if (chance(20)) {  // any bytes at all
        line.resize(random() % 256);
        for (char& c : line) c = static_cast<char>(random());
    }
    return line.substr(0, 255);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: parse_number_replay SEEDS-DIRECTORY\n");
        return 1;
    }
    // A broken check traps (SIGILL). The sanitizers name the line after their
    // report and keep their own handlers of the other signals.
    std::signal(SIGILL, onFatalSignal);
    std::signal(SIGTRAP, onFatalSignal);
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(writeCurrentLine);
    } else {
        for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) std::signal(number, onFatalSignal);
    }

    std::error_code error;
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    }
    if (error || seeds.empty()) {
        std::fprintf(stderr, "parse_number_replay: no seeds in %s\n", argv[1]);
        return 1;
    }
    std::sort(seeds.begin(), seeds.end());
    for (const auto& path : seeds) {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        tryLine("seed " + path.filename().string(), bytes);
    }
    const int seedCount = linesTried;

    // Every run of 0 to 24 digits behind each of these beginnings, ending at
    // the end of the line, where a read past the last digit would show.
    for (const char* beginning : {"", "-", "+", ".", "0.", "1.", "-.", "00", " ", "1 ", "1E", "1E-", "&H", "&O", "&"}) {
        for (int length = 0; length <= 24; ++length) {
            std::string line = beginning;
            for (int i = 0; i < length; ++i) line += static_cast<char>('1' + i % 9);
            tryLine("a run of digits at the end", line);
        }
    }
    std::mt19937_64 random(0x5EED'F022);
    for (int i = 0; i < 10000; ++i) tryLine("generated", generatedLine(random));

    std::printf("%d seeds and %d other lines: every check of the fuzz target holds\n", seedCount,
                linesTried - seedCount);
    return 0;
}
