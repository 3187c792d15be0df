// The installed terminfo database as the tests see it: every compiled entry
// in the system directories, and what ncurses' own infocmp says of each one,
// its names and its key strings, as an independent reading of the same file.
#pragma once

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrelo::support {

struct DatabaseEntry {
    std::string directory;  // e.g. /usr/share/terminfo
    std::string name;       // the file's name, one of the entry's names
    std::string path;
};

// Every compiled entry (a regular file: the links are aliases of these) in
// the system directories, each name once, the first in the search order.
inline std::vector<DatabaseEntry> installedEntries() {
    std::vector<DatabaseEntry> entries;
    std::set<std::string> seen;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& item : std::filesystem::recursive_directory_iterator(directory, error)) {
            if (item.is_regular_file(error) && !item.is_symlink(error) && item.path().parent_path().parent_path() == directory) {
                files.push_back(item.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            const std::string name = file.filename().string();
            if (seen.insert(name).second) entries.push_back({directory, name, file.string()});
        }
    }
    return entries;
}

// The standard output of a program run without a shell; none when it could
// not run or did not exit with 0.
inline std::optional<std::string> outputOf(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipeEnds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

// The bytes of a string value as terminfo source writes it, as they are
// compiled: \E ^X \n \r \t \b \f \s \l \^ \\ \, \: and octal, with \0 (a NUL)
// stored as 0x80; "%^" is the parameter operator, kept as it is.
inline std::string compiledBytes(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size() && text[i + 1] == '^') {
            bytes += "%^";  // the parameter operator XOR, not a control character
            ++i;
        } else if (c == '^' && i + 1 < text.size()) {
            const char next = text[++i];
            bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1F);
        } else if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            switch (next) {
                case 'E': case 'e': bytes += '\x1b'; break;
                case 'n': case 'l': bytes += '\n'; break;
                case 'r': bytes += '\r'; break;
                case 't': bytes += '\t'; break;
                case 'b': bytes += '\b'; break;
                case 'f': bytes += '\f'; break;
                case 's': bytes += ' '; break;
                default:
                    if (next >= '0' && next <= '7') {
                        int value = 0, digits = 0;
                        for (--i; digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++digits) {
                            value = value * 8 + (text[++i] - '0');
                        }
                        bytes += value == 0 ? '\x80' : static_cast<char>(value);
                    } else {
                        bytes += next;  // \^ \\ \, \: and any other
                    }
            }
        } else {
            bytes += c;
        }
    }
    return bytes;
}

struct InfocmpEntry {
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> keys;  // every string capability named k…, compiled bytes, sorted
};

// What `infocmp -1 -x` says of the entry `name` in `directory`.
inline std::optional<InfocmpEntry> infocmpEntry(const std::string& directory, const std::string& name) {
    const std::optional<std::string> output = outputOf({"infocmp", "-1", "-x", "-A", directory, name});
    if (!output) return std::nullopt;
    InfocmpEntry entry;
    std::string_view rest = *output;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.back() == ',') line.remove_suffix(1);
        if (line.front() != '\t') {
            for (;;) {
                const std::size_t bar = line.find('|');
                entry.names.emplace_back(line.substr(0, bar));
                if (bar == std::string_view::npos) break;
                line.remove_prefix(bar + 1);
            }
            continue;
        }
        line.remove_prefix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || line.front() != 'k') continue;
        entry.keys.emplace_back(std::string(line.substr(0, equals)), compiledBytes(line.substr(equals + 1)));
    }
    std::sort(entry.keys.begin(), entry.keys.end());
    return entry;
}

}  // namespace vantrelo::support
