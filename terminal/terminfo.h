// The terminal's own description of its keys: the compiled terminfo entry of
// $TERM, read straight from the file (no curses library at run time).
//
// An entry is found as curses finds it: in $TERMINFO, ~/.terminfo, each
// directory of $TERMINFO_DIRS (colon-separated; an empty element stands for
// the default directories), then /etc/terminfo, /lib/terminfo and
// /usr/share/terminfo; within a directory under its first letter ("x/xterm")
// or that letter's hexadecimal code ("78/xterm").
//
// Both compiled formats are read: the legacy one (magic 0432, 16-bit numbers)
// and the extended-number one (magic 01036, 32-bit numbers), with the
// extended capabilities (kLFT5, kDC3, …) that follow the standard part. An
// entry is taken whole or not at all: a size, count or offset that does not
// fit the file, a string without its end, or a file cut short refuses the
// entry, and the decoder then has its built-in grammar alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrelo {

struct TerminfoEntry {
    std::vector<std::string> names;  // the names and, last, the description
    // The key strings, by capability name: every standard key capability
    // (kcuu1, kf1, kbs, …; the list in terminfo.cpp) and every extended
    // string capability whose name begins with "k". The bytes are as
    // compiled: a NUL of the key's bytes is stored as 0x80.
    std::vector<std::pair<std::string, std::string>> keys;
    // The extended capability Se, which resets the cursor's shape to the
    // terminal's own; none where the entry has none.
    std::optional<std::string> cursorShapeReset;

    // The bytes of the key capability `name`, or none.
    std::optional<std::string_view> key(std::string_view name) const;
};

// Where entries are looked for: the values of TERMINFO, HOME and
// TERMINFO_DIRS (nullptr: unset).
struct TerminfoPlaces {
    const char* terminfo = nullptr;
    const char* home = nullptr;
    const char* terminfoDirs = nullptr;
};

// The directories searched, in order (duplicates kept; a missing one is
// simply passed over).
std::vector<std::string> terminfoDirectories(const TerminfoPlaces& places);

// The compiled entry of `name` (its bytes, at most maxTerminfoFileSize), or
// none. A name that is empty, holds a "/" or starts with "." names no entry.
std::optional<std::string> findTerminfoFile(std::string_view name, const TerminfoPlaces& places);

inline constexpr std::size_t maxTerminfoFileSize = 32768;

// The entry in a compiled file, or none when the bytes are not a whole,
// consistent entry.
std::optional<TerminfoEntry> parseTerminfo(std::string_view bytes);

// $TERM's entry from the usual places, or none.
std::optional<TerminfoEntry> terminfoOfTerminal();

}  // namespace vantrelo
