#include "app/command_line.h"

#include <optional>
#include <string_view>

#include "terminal/utf8.h"

#if !defined(VANTRELO_VERSION) || !defined(VANTRELO_COPYRIGHT) || !defined(VANTRELO_HOME_PAGE) || \
    !defined(VANTRELO_BUG_ADDRESS)
#error "VANTRELO_VERSION, VANTRELO_COPYRIGHT, VANTRELO_HOME_PAGE and VANTRELO_BUG_ADDRESS are set by the build"
#endif

namespace vantrelo {
namespace {

// The length of the printable character at the start of `text`: 1 for a
// printable ASCII byte, 2 to 4 for a well-formed UTF-8 character from U+00A0
// on (no overlong form, no surrogate, nothing beyond U+10FFFF); 0 for anything
// else, a control among them.
std::size_t printableCharacterLength(std::string_view text) {
    const std::optional<utf8::Character> character = utf8::characterAtStartOf(text);
    if (!character) return 0;
    const char32_t point = character->codePoint;
    if (point < 0x80) return point >= 0x20 && point != 0x7F ? 1 : 0;
    return point >= 0xA0 ? character->length : 0;  // U+0080 to U+009F are the C1 controls
}

// An argument as it is named on standard error: in single quotes, as the
// shell reads it back, with every byte that a terminal would take for a
// control (C0 controls, DEL, C1 controls, and any byte that is not part of a
// well-formed UTF-8 character) written outside the quotes as $'\ooo', or by
// its C name, and a single quote as $'\''. The shell's quoting, as the GNU
// tools quote a file name: x<ESC>]2;T<BEL> is shown as 'x'$'\033'']2;T'$'\a'.
// Nothing of the argument reaches the terminal as a control.
std::string quoted(std::string_view argument) {
    static constexpr char octal[] = "01234567";
    static constexpr std::string_view named = "\\a\\b\\t\\n\\v\\f\\r";  // the bytes 7 to 13
    enum class Within { nothing, quotes, escapes } within = Within::nothing;
    std::string text;
    const auto enter = [&](Within part) {
        if (within == part) return;
        if (within != Within::nothing) text += '\'';
        text += part == Within::quotes ? "'" : "$'";
        within = part;
    };
    for (std::size_t i = 0; i < argument.size();) {
        const std::size_t length = printableCharacterLength(argument.substr(i));
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(argument[i++]);
            enter(Within::escapes);
            if (byte >= 7 && byte <= 13) {
                text += named.substr(static_cast<std::size_t>(byte - 7) * 2, 2);
            } else {
                text += {'\\', octal[byte >> 6], octal[(byte >> 3) & 7], octal[byte & 7]};
            }
        } else if (argument[i] == '\'') {
            enter(Within::escapes);
            text += "\\'";
            ++i;
        } else {
            enter(Within::quotes);
            text += argument.substr(i, length);
            i += length;
        }
    }
    if (within == Within::nothing) return "''";
    return text + '\'';
}

// The character that begins `text`, all of its bytes where it is a
// well-formed UTF-8 one, else its first byte alone.
std::string_view firstCharacter(std::string_view text) {
    const std::optional<utf8::Character> character = utf8::characterAtStartOf(text);
    return text.substr(0, character ? character->length : 1);
}

// A long option written in full or shortened to a prefix of at least "--h".
bool abbreviates(std::string_view argument, std::string_view option) {
    return argument.size() > 2 && argument.size() <= option.size() && option.starts_with(argument);
}

// On Windows "/?" asks for the usage too, as it does of the system's own
// commands; elsewhere it is an operand like any other.
bool isWindowsHelp([[maybe_unused]] std::string_view argument) {
#ifdef _WIN32
    return argument == "/?";
#else
    return false;
#endif
}

// How a script hands the calculator its numbers, and where the rest is
// told: the shell and man elsewhere, cmd.exe and the README beside the
// program on Windows.
#ifdef _WIN32
constexpr std::string_view scriptExample =
    "From a script, end each number with a carriage return (a text file with\n"
    "CR LF line ends, as Notepad writes it, does); the output lines end with\n"
    "CR LF:\n"
    "  C:\\> vantrelo < numbers.txt > answer.txt\n";
constexpr std::string_view documentation = "Full documentation: README.txt, beside vantrelo.exe\n";
#else
constexpr std::string_view scriptExample =
    "From a script, end each number with a carriage return; the output lines\n"
    "end with CR LF:\n"
    "  printf '2\\r3\\r0\\r' | vantrelo\n";
constexpr std::string_view documentation = "Full documentation: man vantrelo\n";
#endif

}  // namespace

CommandLine readCommandLine(int argumentCount, const char* const* arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argumentCount; ++i) {
        const std::string_view argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (abbreviates(argument, "--help") || isWindowsHelp(argument))) {
            if (line.action == CommandLine::Action::runCalculator) line.action = CommandLine::Action::showHelp;
        } else if (!optionsEnded && abbreviates(argument, "--version")) {
            if (line.action == CommandLine::Action::runCalculator) line.action = CommandLine::Action::showVersion;
        } else if (!optionsEnded && argument.starts_with("--")) {
            return {CommandLine::Action::refuse, "vantrelo: unrecognized option " + quoted(argument)};
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return {CommandLine::Action::refuse, "vantrelo: invalid option -- " + quoted(firstCharacter(argument.substr(1)))};
        } else {
            return {CommandLine::Action::refuse, "vantrelo: extra operand " + quoted(argument)};
        }
    }
    return line;
}

std::string usageText() {
    std::string text =
        "Usage: vantrelo [OPTION]\n"
        "Raise a real number a to a complex power b + c*i and show the result in\n"
        "polar form (modulus and angle) and in rectangular form (real and\n"
        "imaginary part).\n"
        "\n"
        "The calculator asks for a, b and c in turn and edits each line itself;\n"
        "a line that is not a number is refused with \"Redo from start\". It then\n"
        "shows the answer and waits for one key. A negative base gives the\n"
        "principal value.\n"
        "\n";
    text += scriptExample;
    text +=
        "\n"
        "      --help     display this help and exit\n"
        "      --version  output version information and exit\n"
        "\n"
        "Exit status:\n"
        " 0    the normal end\n"
        " 1    a run-time error report, or a write or read error on a standard stream\n"
        " 2    a bad argument\n"
        " 130  the break key (Ctrl+C) while a number is typed\n"
        "\n";
    text += documentation;
    text += "Report bugs to: " VANTRELO_BUG_ADDRESS "\n"
            "Vantrelo home page: <" VANTRELO_HOME_PAGE ">\n";
    return text;
}

std::string versionText() {
    return "vantrelo " VANTRELO_VERSION "\n"
           "Copyright (C) " VANTRELO_COPYRIGHT "\n"
           "License Expat (the MIT licence): <https://spdx.org/licenses/MIT.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace vantrelo
