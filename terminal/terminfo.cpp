// The compiled terminfo format, as term(5) lays it out. Every number is a
// little-endian 16-bit word but the numbers of the extended-number format,
// which are 32-bit:
//
//   header     magic (0432 legacy, 01036 extended-number), the size of the
//              names, the counts of booleans, numbers and strings, the size
//              of the string table
//   names      "name|alias|…|description", NUL-ended
//   booleans   a byte each, then a pad byte if the offset is odd
//   numbers    a word each (a 32-bit number in the extended-number format)
//   strings    an offset each into the string table: -1 absent, -2
//              cancelled, else where the NUL-ended string starts
//   table      the strings
//   [extended] at an even offset: the counts of booleans, numbers and
//              strings, the count of strings held in its table (the values
//              present and the names) and the table's size; the booleans
//              (then a pad byte if their count is odd), the numbers, the
//              offsets of the string values, then those of every name
//              (booleans', numbers', strings', in that order); the table: the
//              values, then the names, whose offsets count from the end of
//              the values. Nothing follows it: an entry with a byte after
//              its end is refused.
//
// The standard capabilities are known by their place in the arrays; only the
// places of the key strings matter here. They follow the order of the
// capabilities in terminfo(5) (the order infocmp -E lists them in).
#include "terminal/terminfo.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrelo {
namespace {

struct StandardKey {
    int index;
    const char* name;
};

// The standard key strings and their places in the string array.
constexpr StandardKey standardKeys[] = {
    {55, "kbs"},    {56, "ktbc"},   {57, "kclr"},   {58, "kctab"},  {59, "kdch1"},  {60, "kdl1"},
    {61, "kcud1"},  {62, "krmir"},  {63, "kel"},    {64, "ked"},    {65, "kf0"},    {66, "kf1"},
    {67, "kf10"},   {68, "kf2"},    {69, "kf3"},    {70, "kf4"},    {71, "kf5"},    {72, "kf6"},
    {73, "kf7"},    {74, "kf8"},    {75, "kf9"},    {76, "khome"},  {77, "kich1"},  {78, "kil1"},
    {79, "kcub1"},  {80, "kll"},    {81, "knp"},    {82, "kpp"},    {83, "kcuf1"},  {84, "kind"},
    {85, "kri"},    {86, "khts"},   {87, "kcuu1"},  {139, "ka1"},   {140, "ka3"},   {141, "kb2"},
    {142, "kc1"},   {143, "kc3"},   {148, "kcbt"},  {158, "kbeg"},  {159, "kcan"},  {160, "kclo"},
    {161, "kcmd"},  {162, "kcpy"},  {163, "kcrt"},  {164, "kend"},  {165, "kent"},  {166, "kext"},
    {167, "kfnd"},  {168, "khlp"},  {169, "kmrk"},  {170, "kmsg"},  {171, "kmov"},  {172, "knxt"},
    {173, "kopn"},  {174, "kopt"},  {175, "kprv"},  {176, "kprt"},  {177, "krdo"},  {178, "kref"},
    {179, "krfr"},  {180, "krpl"},  {181, "krst"},  {182, "kres"},  {183, "ksav"},  {184, "kspd"},
    {185, "kund"},  {186, "kBEG"},  {187, "kCAN"},  {188, "kCMD"},  {189, "kCPY"},  {190, "kCRT"},
    {191, "kDC"},   {192, "kDL"},   {193, "kslt"},  {194, "kEND"},  {195, "kEOL"},  {196, "kEXT"},
    {197, "kFND"},  {198, "kHLP"},  {199, "kHOM"},  {200, "kIC"},   {201, "kLFT"},  {202, "kMSG"},
    {203, "kMOV"},  {204, "kNXT"},  {205, "kOPT"},  {206, "kPRV"},  {207, "kPRT"},  {208, "kRDO"},
    {209, "kRPL"},  {210, "kRIT"},  {211, "kRES"},  {212, "kSAV"},  {213, "kSPD"},  {214, "kUND"},
    // kf11 … kf63 at 216 … 268
    {355, "kmous"},  // the last: the table of names ends here
};
constexpr int firstHighFunctionKey = 11, lastFunctionKey = 63, highFunctionKeyIndex = 216;

constexpr int legacyMagic = 0432, extendedNumberMagic = 01036;
constexpr int absentString = -1, cancelledString = -2;

// Reads the file's words and byte runs, refusing anything past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t offset() const { return at_; }
    std::size_t remaining() const { return bytes_.size() - at_; }

    bool word(int& value) {
        if (remaining() < 2) return false;
        const auto low = static_cast<std::uint8_t>(bytes_[at_]), high = static_cast<std::uint8_t>(bytes_[at_ + 1]);
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
        at_ += 2;
        return true;
    }
    // A count or size: a word that is not negative.
    bool count(int& value) { return word(value) && value >= 0; }
    bool take(std::size_t length, std::string_view& run) {
        if (remaining() < length) return false;
        run = bytes_.substr(at_, length);
        at_ += length;
        return true;
    }
    bool skip(std::size_t length) {
        std::string_view unused;
        return take(length, unused);
    }
    bool alignToWord() { return at_ % 2 == 0 || skip(1); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

int wordAt(std::string_view run, std::size_t index) {
    const auto low = static_cast<std::uint8_t>(run[2 * index]), high = static_cast<std::uint8_t>(run[2 * index + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

// The string at `offset` in `table`: none when absent or cancelled; false
// when the offset is not a valid one or the string has no end in the table.
bool stringAt(std::string_view table, int offset, std::optional<std::string_view>& string) {
    string.reset();
    if (offset == absentString || offset == cancelledString) return true;
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return false;
    const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
    if (end == std::string_view::npos) return false;
    string = table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset));
    return true;
}

bool isKeyName(std::string_view name) { return !name.empty() && name.front() == 'k'; }

// The name of the standard key string at `index`, or an empty one.
const std::string& standardName(int index) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> byIndex(standardKeys[std::size(standardKeys) - 1].index + 1);
        for (const StandardKey& key : standardKeys) byIndex[static_cast<std::size_t>(key.index)] = key.name;
        for (int number = firstHighFunctionKey; number <= lastFunctionKey; ++number) {
            byIndex[static_cast<std::size_t>(highFunctionKeyIndex + number - firstHighFunctionKey)] = "kf" + std::to_string(number);
        }
        return byIndex;
    }();
    static const std::string none;
    return index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)] : none;
}

// The extended part, from its header on; adds its key strings to `entry`.
bool parseExtended(Reader& reader, int numberSize, TerminfoEntry& entry) {
    int booleans, numbers, strings, held, tableSize;
    if (!reader.count(booleans) || !reader.count(numbers) || !reader.count(strings) || !reader.count(held) ||
        !reader.count(tableSize)) {
        return false;
    }
    const int names = booleans + numbers + strings, offsets = strings + names;
    if (held > offsets) return false;
    std::string_view valueOffsets, table;
    if (!reader.skip(static_cast<std::size_t>(booleans)) || !reader.alignToWord() ||
        !reader.skip(static_cast<std::size_t>(numbers) * static_cast<std::size_t>(numberSize)) ||
        !reader.take(2 * static_cast<std::size_t>(offsets), valueOffsets) ||
        !reader.take(static_cast<std::size_t>(tableSize), table)) {
        return false;
    }
    // The values come first in the table; the names follow them, each value
    // taking its length and its NUL.
    std::vector<std::optional<std::string_view>> values(static_cast<std::size_t>(strings));
    std::size_t namesStart = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!stringAt(table, wordAt(valueOffsets, i), values[i])) return false;
        if (values[i]) namesStart += values[i]->size() + 1;
    }
    if (namesStart > table.size()) return false;
    const std::string_view nameTable = table.substr(namesStart);
    for (std::size_t i = 0; i < static_cast<std::size_t>(names); ++i) {
        std::optional<std::string_view> name;
        if (!stringAt(nameTable, wordAt(valueOffsets, values.size() + i), name) || !name) return false;
        const std::size_t stringIndex = i - static_cast<std::size_t>(booleans + numbers);
        if (i >= static_cast<std::size_t>(booleans + numbers) && values[stringIndex]) {
            if (isKeyName(*name)) entry.keys.emplace_back(std::string(*name), std::string(*values[stringIndex]));
            if (*name == "Se") entry.cursorShapeReset = std::string(*values[stringIndex]);
        }
    }
    return true;
}

bool readFile(const std::string& path, std::string& contents) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return false;
    struct stat status {};
    bool ok = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<std::size_t>(status.st_size) <= maxTerminfoFileSize;
    contents.clear();
    if (ok) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            contents.append(buffer, static_cast<std::size_t>(got));
            if (contents.size() > maxTerminfoFileSize) {
                ok = false;
                break;
            }
        }
    }
    ::close(descriptor);
    return ok;
}

void appendDirectories(std::vector<std::string>& directories, std::string_view list) {
    static constexpr std::string_view defaults[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    for (;;) {
        const std::size_t colon = list.find(':');
        const std::string_view element = list.substr(0, colon);
        if (element.empty()) {
            for (const std::string_view directory : defaults) directories.emplace_back(directory);
        } else {
            directories.emplace_back(element);
        }
        if (colon == std::string_view::npos) return;
        list.remove_prefix(colon + 1);
    }
}

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::optional<std::string_view> TerminfoEntry::key(std::string_view name) const {
    for (const auto& [capability, bytes] : keys) {
        if (capability == name) return std::string_view(bytes);
    }
    return std::nullopt;
}

std::vector<std::string> terminfoDirectories(const TerminfoPlaces& places) {
    std::vector<std::string> directories;
    if (isSet(places.terminfo)) directories.emplace_back(places.terminfo);
    if (isSet(places.home)) directories.push_back(std::string(places.home) + "/.terminfo");
    if (isSet(places.terminfoDirs)) appendDirectories(directories, places.terminfoDirs);
    appendDirectories(directories, "");
    return directories;
}

std::optional<std::string> findTerminfoFile(std::string_view name, const TerminfoPlaces& places) {
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos || name.size() > 255) {
        return std::nullopt;
    }
    static constexpr char hexDigits[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name.front());
    const std::string letter(1, name.front());
    const std::string hex = {hexDigits[first >> 4], hexDigits[first & 0xF]};
    std::string contents;
    for (const std::string& directory : terminfoDirectories(places)) {
        for (const std::string& subdirectory : {letter, hex}) {
            if (readFile(directory + "/" + subdirectory + "/" + std::string(name), contents)) return contents;
        }
    }
    return std::nullopt;
}

std::optional<TerminfoEntry> parseTerminfo(std::string_view bytes) {
    if (bytes.size() > maxTerminfoFileSize) return std::nullopt;
    Reader reader(bytes);
    int magic, nameSize, booleans, numbers, strings, tableSize;
    if (!reader.word(magic) || !reader.count(nameSize) || !reader.count(booleans) || !reader.count(numbers) ||
        !reader.count(strings) || !reader.count(tableSize)) {
        return std::nullopt;
    }
    if (magic != legacyMagic && magic != extendedNumberMagic) return std::nullopt;
    const int numberSize = magic == legacyMagic ? 2 : 4;

    std::string_view names, offsets, table;
    if (!reader.take(static_cast<std::size_t>(nameSize), names) || names.empty() || names.back() != '\0' ||
        !reader.skip(static_cast<std::size_t>(booleans)) || !reader.alignToWord() ||
        !reader.skip(static_cast<std::size_t>(numbers) * static_cast<std::size_t>(numberSize)) ||
        !reader.take(2 * static_cast<std::size_t>(strings), offsets) ||
        !reader.take(static_cast<std::size_t>(tableSize), table)) {
        return std::nullopt;
    }

    TerminfoEntry entry;
    names.remove_suffix(1);
    if (names.find('\0') != std::string_view::npos) return std::nullopt;
    for (;;) {
        const std::size_t bar = names.find('|');
        entry.names.emplace_back(names.substr(0, bar));
        if (bar == std::string_view::npos) break;
        names.remove_prefix(bar + 1);
    }
    // Every offset is checked, the key strings' and the others' alike: a
    // damaged entry is refused whole.
    for (int index = 0; index < strings; ++index) {
        std::optional<std::string_view> string;
        if (!stringAt(table, wordAt(offsets, static_cast<std::size_t>(index)), string)) return std::nullopt;
        if (!string) continue;
        const std::string& name = standardName(index);
        if (!name.empty()) entry.keys.emplace_back(name, std::string(*string));
    }

    if (reader.remaining() > 0) {
        if (!reader.alignToWord()) return std::nullopt;
        if (reader.remaining() > 0 && !parseExtended(reader, numberSize, entry)) return std::nullopt;
        if (reader.remaining() > 0) return std::nullopt;  // a byte after the end
    }
    return entry;
}

std::optional<TerminfoEntry> terminfoOfTerminal() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) return std::nullopt;
    const TerminfoPlaces places{std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS")};
    const std::optional<std::string> file = findTerminfoFile(term, places);
    if (!file) return std::nullopt;
    return parseTerminfo(*file);
}

}  // namespace vantrelo
