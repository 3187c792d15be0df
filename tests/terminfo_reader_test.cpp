// The terminfo reader: every entry of the installed database read as infocmp
// reads it (the same names and the same key strings, byte for byte, so that
// a wrong place in the table of standard capabilities shows); damaged and cut
// entries refused without a read past their bytes; the search of the usual
// directories in their order and in both layouts.
#include "terminal/terminfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/terminfo_database.h"
#include "tests/support/visible_bytes.h"

namespace vantrelo {
namespace {

using support::visible;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses a copy of `bytes` in a heap block of exactly their size, so that the
// sanitized build catches a read past the end.
std::optional<TerminfoEntry> parseExactCopy(std::string_view bytes) {
    const std::unique_ptr<char[]> copy(new char[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return parseTerminfo(std::string_view(copy.get(), bytes.size()));
}

TEST(TerminfoReader, EveryInstalledEntryAsInfocmpReadsIt) {
    const std::vector<support::DatabaseEntry> entries = support::installedEntries();
    ASSERT_GE(entries.size(), 1000u) << "the full terminfo database is missing: apt-get install ncurses-term";
    int compared = 0, extendedNumbers = 0, withExtended = 0;
    for (const support::DatabaseEntry& file : entries) {
        const std::optional<support::InfocmpEntry> expected = support::infocmpEntry(file.directory, file.name);
        ASSERT_TRUE(expected) << "infocmp failed on " << file.path << " (apt-get install ncurses-bin)";
        const std::string bytes = fileBytes(file.path);
        const std::optional<TerminfoEntry> entry = parseExactCopy(bytes);
        ASSERT_TRUE(entry) << file.path << " refused";
        EXPECT_EQ(entry->names, expected->names) << file.path;
        std::vector<std::pair<std::string, std::string>> keys = entry->keys;
        std::sort(keys.begin(), keys.end());
        if (keys != expected->keys) {
            std::string difference;
            for (const auto& [name, value] : expected->keys) {
                const std::optional<std::string_view> read = entry->key(name);
                if (!read || *read != value) {
                    difference += " " + name + "=" + visible(value) + " read ";
                    difference += read ? visible(*read) : "none";
                }
            }
            for (const auto& key : keys) {
                if (std::none_of(expected->keys.begin(), expected->keys.end(),
                                 [&key](const auto& known) { return known.first == key.first; })) {
                    difference += " " + key.first + " not in infocmp";
                }
            }
            ADD_FAILURE() << file.path << ":" << difference;
        }
        ++compared;
        extendedNumbers += bytes.size() > 1 && bytes[0] == '\x1e' && bytes[1] == '\x02';
        withExtended += entry->key("kLFT5") || entry->key("kDC3") || entry->key("kUP");
    }
    EXPECT_GT(extendedNumbers, 10) << "no entry in the extended-number format was compared";
    EXPECT_GT(withExtended, 100) << "too few entries with extended key capabilities (kLFT5, …)";
    std::printf("compared %d entries with infocmp: %d in the extended-number format, %d with extended keys\n", compared,
                extendedNumbers, withExtended);
}

// Entries of each format and shape: legacy with extended capabilities,
// extended-number, legacy alone.
std::vector<std::string> sampleFiles() {
    std::vector<std::string> files;
    for (const char* name : {"xterm", "xterm-direct", "linux", "vt100", "sun-color", "rxvt-unicode"}) {
        const std::optional<std::string> file = findTerminfoFile(name, {});
        if (file) files.push_back(*file);
    }
    return files;
}

TEST(TerminfoReader, CutEntriesAreRefused) {
    const std::vector<std::string> files = sampleFiles();
    ASSERT_GE(files.size(), 5u);
    for (const std::string& file : files) {
        const std::optional<TerminfoEntry> whole = parseExactCopy(file);
        ASSERT_TRUE(whole);
        // A cut can end exactly where the standard part does (and its pad
        // byte): that is a whole entry without extended capabilities. Any
        // other cut is refused.
        int accepted = 0;
        for (std::size_t length = 0; length < file.size(); ++length) {
            const std::optional<TerminfoEntry> cut = parseExactCopy(std::string_view(file).substr(0, length));
            if (!cut) continue;
            ++accepted;
            EXPECT_EQ(cut->names, whole->names);
            for (const auto& [name, value] : cut->keys) {
                EXPECT_EQ(whole->key(name), value) << name << " in a cut at " << length;
            }
        }
        EXPECT_LE(accepted, 2) << whole->names.front() << ": cuts accepted";
    }
}

// Sets the 16-bit word at `at`.
void setWord(std::string& bytes, std::size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// An entry named "x" with nothing but a string table of `tableSize` bytes,
// and `after` bytes past its standard part.
std::string bareEntry(int tableSize, std::size_t after) {
    std::string bytes(12, '\0');
    setWord(bytes, 0, 0432);
    setWord(bytes, 2, 2);
    setWord(bytes, 10, tableSize);
    return bytes + "x" + std::string(1 + static_cast<std::size_t>(tableSize) + after, '\0');
}

int wordAt(const std::string& bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                               static_cast<unsigned char>(bytes[at + 1]) << 8));
}

TEST(TerminfoReader, DamagedEntriesAreRefusedCleanly) {
    const std::optional<std::string> xterm = findTerminfoFile("xterm", {});
    ASSERT_TRUE(xterm);
    const std::string& good = *xterm;
    ASSERT_TRUE(parseExactCopy(good));

    // The header: the magic, and each size or count far too large or negative.
    std::vector<std::string> damaged;
    for (const int magic : {0, 0433, 01037, 0x1A01}) {
        damaged.push_back(good);
        setWord(damaged.back(), 0, magic);
    }
    for (std::size_t field = 1; field < 6; ++field) {
        for (const int value : {-1, -3, 0x7FFF, wordAt(good, 2 * field) + 1000}) {
            damaged.push_back(good);
            setWord(damaged.back(), 2 * field, value);
        }
    }
    // A string offset past the table, or negative but not -1 or -2.
    const int nameSize = wordAt(good, 2), booleans = wordAt(good, 4), numbers = wordAt(good, 6),
              strings = wordAt(good, 8), tableSize = wordAt(good, 10);
    std::size_t offsets = 12 + static_cast<std::size_t>(nameSize + booleans);
    offsets += offsets % 2 + 2 * static_cast<std::size_t>(numbers);
    for (const int index : {0, 55, 87, strings - 1}) {
        for (const int value : {tableSize, tableSize + 5, -3, -32768}) {
            damaged.push_back(good);
            setWord(damaged.back(), offsets + 2 * static_cast<std::size_t>(index), value);
        }
    }
    // The names without their end.
    damaged.push_back(good);
    damaged.back()[12 + static_cast<std::size_t>(nameSize) - 1] = 'x';
    // A NUL among the names, before their end.
    damaged.push_back(good);
    damaged.back()[12 + 1] = '\0';
    // The string table's last NUL gone, so that its last string has no end.
    const std::size_t tableEnd = offsets + 2 * static_cast<std::size_t>(strings) + static_cast<std::size_t>(tableSize);
    damaged.push_back(good);
    damaged.back()[tableEnd - 1] = 'x';
    // The extended header: each count too large.
    const std::size_t extended = tableEnd + tableEnd % 2;
    ASSERT_LT(extended, good.size());
    for (std::size_t field = 0; field < 5; ++field) {
        for (const int value : {-1, 0x7FFF, wordAt(good, extended + 2 * field) + 7}) {
            damaged.push_back(good);
            setWord(damaged.back(), extended + 2 * field, value);
        }
    }
    // The extended table's last NUL (the end of the last name) gone.
    damaged.push_back(good);
    damaged.back().back() = 'x';
    // An extended string's offset at or past the end of the values, or of
    // the whole table; a name's offset past the names.
    const int extendedBooleans = wordAt(good, extended), extendedNumbers = wordAt(good, extended + 2),
              extendedStrings = wordAt(good, extended + 4), extendedTableSize = wordAt(good, extended + 8);
    std::size_t extendedOffsets = extended + 10 + static_cast<std::size_t>(extendedBooleans);
    extendedOffsets += extendedOffsets % 2 + 2 * static_cast<std::size_t>(extendedNumbers);
    const std::size_t extendedNames = extendedOffsets + 2 * static_cast<std::size_t>(extendedStrings);
    ASSERT_GT(extendedStrings, 0);
    for (const int value : {extendedTableSize, extendedTableSize + 1, 0x7FFF}) {
        damaged.push_back(good);
        setWord(damaged.back(), extendedOffsets + 2 * static_cast<std::size_t>(extendedStrings - 1), value);
        damaged.push_back(good);
        setWord(damaged.back(), extendedNames, value);
    }
    // A stray byte after the end, and a word.
    damaged.push_back(good + "x");
    damaged.push_back(good + std::string(2, '\0'));
    damaged.push_back(bareEntry(10, 1));  // one byte after a standard part that ends on a word
    for (std::size_t i = 0; i < damaged.size(); ++i) EXPECT_FALSE(parseExactCopy(damaged[i])) << "a damaged entry was taken: " << i << " of " << damaged.size();

    // Every byte changed in turn, and random damage: taken or refused, never
    // a read outside the bytes (the sanitized build checks).
    const std::optional<std::string> xtermDirect = findTerminfoFile("xterm-direct", {});
    ASSERT_TRUE(xtermDirect);
    for (const std::string& file : {good, *xtermDirect}) {  // the two formats, each with extended capabilities
        for (std::size_t at = 0; at < file.size(); ++at) {
            for (const int value : {0x00, 0xFF}) {
                std::string bytes = file;
                bytes[at] = static_cast<char>(value);
                if (const std::optional<TerminfoEntry> entry = parseExactCopy(bytes)) {
                    EXPECT_FALSE(entry->names.empty());
                }
            }
        }
    }
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 1000; ++trial) {
        std::string bytes = good;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int change = 0; change < changes; ++change) bytes[random() % bytes.size()] = static_cast<char>(random());
        if (const std::optional<TerminfoEntry> entry = parseExactCopy(bytes)) {
            EXPECT_FALSE(entry->names.empty());
        }
    }
    EXPECT_FALSE(parseExactCopy(std::string(maxTerminfoFileSize + 1, '\0')));
    EXPECT_TRUE(parseExactCopy(bareEntry(9, 1)));  // ending on an odd byte: its pad byte
}

TEST(TerminfoReader, TheDirectoriesInTheirOrder) {
    using List = std::vector<std::string>;
    const List defaults = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    const auto join = [](std::initializer_list<List> parts) {
        List list;
        for (const List& part : parts) list.insert(list.end(), part.begin(), part.end());
        return list;
    };
    struct Row {
        TerminfoPlaces places;
        List directories;
    };
    const Row rows[] = {
        {{}, defaults},
        {{"/t", "/h", "/a:/b"}, join({{"/t", "/h/.terminfo", "/a", "/b"}, defaults})},
        {{"", "", ""}, defaults},
        {{nullptr, nullptr, "/a::/b"}, join({{"/a"}, defaults, {"/b"}, defaults})},
        {{nullptr, nullptr, ":"}, join({defaults, defaults, defaults})},
    };
    for (const Row& row : rows) EXPECT_EQ(terminfoDirectories(row.places), row.directories);
}

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        char name[] = "/tmp/vantrelo-terminfo-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    // Writes `bytes` to the file at `relative`, making its directories.
    void write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path file = path_ + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

private:
    std::string path_;
};

TEST(TerminfoReader, FindsAnEntryWhereCursesWould) {
    const std::optional<std::string> xterm = findTerminfoFile("xterm", {});
    const std::optional<std::string> vt100 = findTerminfoFile("vt100", {});
    ASSERT_TRUE(xterm && vt100);
    const TemporaryDirectory t, h, a, b;
    t.write("f/first", *xterm);
    h.write(".terminfo/66/first", *vt100);  // hexadecimal layout
    h.write(".terminfo/6f/odd", *vt100);    // the same, every bit of the low digit set
    h.write(".terminfo/s/second", *xterm);
    a.write("s/second", *vt100);
    a.write("74/third", *xterm);
    b.write("t/third", *vt100);
    b.write("x/xterm", *vt100);
    b.write("b/big", std::string(maxTerminfoFileSize + 1, '\0'));
    a.write("b/big", *vt100);
    const std::string largest = bareEntry(static_cast<int>(maxTerminfoFileSize) - 14, 0);
    ASSERT_EQ(largest.size(), maxTerminfoFileSize);
    b.write("l/largest", largest);
    std::filesystem::create_directories(b.path() + "/d/directory");
    const std::string home = h.path(), dirs = a.path() + ":" + b.path(), leadingEmpty = ":" + b.path(),
                      trailingEmpty = b.path() + ":", bigFirst = b.path() + ":" + a.path();
    struct Row {
        const char* name;
        TerminfoPlaces places;
        const char* found;  // the first name of the entry found, or nullptr
    };
    const Row rows[] = {
        {"first", {t.path().c_str(), home.c_str(), dirs.c_str()}, "xterm"},   // $TERMINFO first
        {"first", {nullptr, home.c_str(), dirs.c_str()}, "vt100"},            // then ~/.terminfo, hex
        {"odd", {nullptr, home.c_str(), nullptr}, "vt100"},
        {"second", {nullptr, home.c_str(), dirs.c_str()}, "xterm"},           // before $TERMINFO_DIRS
        {"second", {nullptr, nullptr, dirs.c_str()}, "vt100"},
        {"third", {nullptr, nullptr, dirs.c_str()}, "xterm"},                 // its elements in order
        {"third", {nullptr, nullptr, b.path().c_str()}, "vt100"},
        {"xterm", {nullptr, nullptr, leadingEmpty.c_str()}, "xterm"},         // an empty element: the defaults
        {"xterm", {nullptr, nullptr, trailingEmpty.c_str()}, "vt100"},
        {"big", {nullptr, nullptr, bigFirst.c_str()}, "vt100"},  // too large: passed over
        {"largest", {nullptr, nullptr, b.path().c_str()}, "x"},  // as large as taken
        {"directory", {nullptr, nullptr, b.path().c_str()}, nullptr},
        {"nowhere", {t.path().c_str(), home.c_str(), dirs.c_str()}, nullptr},
        {"", {}, nullptr},
        {"x/xterm", {}, nullptr},
        {"../x/xterm", {}, nullptr},
        {".terminfo", {}, nullptr},
    };
    for (const Row& row : rows) {
        const std::optional<std::string> file = findTerminfoFile(row.name, row.places);
        const std::optional<TerminfoEntry> entry = file ? parseTerminfo(*file) : std::nullopt;
        if (row.found == nullptr) {
            EXPECT_FALSE(file) << row.name;
        } else {
            ASSERT_TRUE(entry) << row.name;
            EXPECT_EQ(entry->names.front(), row.found) << row.name;
        }
    }
}

}  // namespace
}  // namespace vantrelo
