// The decoder with the keys of real terminal types: each key string of the
// type's installed terminfo entry (read with the reader, which the reader's
// own test holds to infocmp), sent as the terminal sends it, must give the
// key its capability names. The key each capability must give is written out
// here from the capability names alone; it does not come from the table the
// program builds. Also the normal-mode forms of the cursor keys that the
// entries list in their keypad-mode form, and every key split across reads
// with pauses below and above the escape timeout. Then every entry of the
// database, before (the grammar alone) and after (with the entry's table),
// with the counts printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "terminal/code_page_437.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminfo.h"
#include "tests/support/key_script.h"
#include "tests/support/terminfo_database.h"

namespace vantrelo {
namespace {

using namespace support;

// What a capability must give: its key; or, for a key the system has no
// event for (Shift+Left, Ctrl+Shift+F1, VT220's Find, Clear, …), no character
// (the bytes are dropped whole, or give the key that the same bytes are on
// the PC keyboard: VT220's Find is where the PC has Home and sends the same).
struct Expected {
    enum Kind { key, noCharacter, notCounted } kind = notCounted;
    KeyEvent event{};
};
Expected key(KeyEvent event) { return {Expected::key, event}; }
const Expected noCharacter{Expected::noCharacter, {}};
const Expected notCounted{};

KeyEvent functionKey(int number, int firstOfTen, int eleven, int twelve) {
    return ext(number <= 10 ? firstOfTen + number - 1 : number == 11 ? eleven : twelve);
}
KeyEvent plainF(int n) { return functionKey(n, scan::f1, scan::f11, scan::f12); }
KeyEvent shiftF(int n) { return functionKey(n, scan::shiftF1, scan::shiftF11, scan::shiftF12); }
KeyEvent ctrlF(int n) { return functionKey(n, scan::ctrlF1, scan::ctrlF11, scan::ctrlF12); }
KeyEvent altF(int n) { return functionKey(n, scan::altF1, scan::altF11, scan::altF12); }

// The entry numbers its function keys as VT220 did (Shift adds ten): its
// F13 is CSI 2 5 ~.
bool vt220Numbering(const TerminfoEntry& entry) {
    const std::optional<std::string_view> f13 = entry.key("kf13");
    return f13 && (*f13 == "\033[25~" || *f13 == "\x9b" "25~");
}

// The key of each capability, by its name: the system's key for the key the
// capability describes, nothing for a key the system has no event for.
Expected expectedOf(const std::string& name, const TerminfoEntry& entry) {
    static const std::map<std::string, KeyEvent> named = {
        {"kbs", ch(control::backspace)},           {"kent", ch(control::enter)},           {"kcuu1", ext(scan::up)},     {"kcud1", ext(scan::down)},
        {"kcuf1", ext(scan::right)}, {"kcub1", ext(scan::left)}, {"khome", ext(scan::home)},   {"kend", ext(scan::end)},
        {"kich1", ext(scan::insert)}, {"kdch1", ext(scan::del)}, {"kpp", ext(scan::pageUp)},  {"knp", ext(scan::pageDown)},
        {"kcbt", ext(scan::shiftTab)}, {"ka1", ext(scan::home)}, {"ka3", ext(scan::pageUp)},  {"kc1", ext(scan::end)},
        {"kc3", ext(scan::pageDown)}, {"kLFT5", ext(scan::ctrlLeft)}, {"kRIT5", ext(scan::ctrlRight)},
        {"kHOM5", ext(scan::ctrlHome)}, {"kEND5", ext(scan::ctrlEnd)}, {"kPRV5", ext(scan::ctrlPageUp)},
        {"kNXT5", ext(scan::ctrlPageDown)},
    };
    if (const auto found = named.find(name); found != named.end()) return key(found->second);
    if (name == "kmous") return notCounted;
    if (name == "kf0") return entry.key("kf10") ? notCounted : key(plainF(10));
    if (name.size() > 2 && name.starts_with("kf") && std::isdigit(static_cast<unsigned char>(name[2]))) {
        const int number = std::stoi(name.substr(2));
        if (number <= 12) return key(plainF(number));
        if (vt220Numbering(entry)) return number <= 20 ? key(shiftF(number - 10)) : notCounted;
        if (number <= 24) return key(shiftF(number - 12));
        if (number <= 36) return key(ctrlF(number - 24));
        if (number >= 49 && number <= 60) return key(altF(number - 48));
        return noCharacter;  // Ctrl+Shift, Alt+Shift
    }
    return noCharacter;  // keypad centre, Shift and Alt variants, Clear, Print, …
}

// The bytes the terminal sends for a compiled key string (0x80 is NUL).
std::string sent(std::string_view compiled) {
    std::string bytes(compiled);
    for (char& byte : bytes) {
        if (static_cast<unsigned char>(byte) == 0x80) byte = '\0';
    }
    return bytes;
}

DecoderSettings settingsFor(const TerminfoEntry& entry, bool withTable) {
    DecoderSettings settings;
    settings.fromUnicode = codePage437FromUnicode;
    // The terminal's erase character is what its Backspace key sends; where
    // the entry does not say, DEL, unless its Delete key sends that.
    const std::optional<std::string_view> backspace = entry.key("kbs");
    settings.eraseCharacter = backspace && backspace->size() == 1 ? static_cast<std::uint8_t>(backspace->front())
                              : entry.key("kdch1") == "\x7f"    ? 0x08
                                                                  : 0x7F;
    if (withTable) settings.keys = keyTableOf(entry);
    return settings;
}

struct Tally {
    int right = 0, missing = 0, wrong = 0, typed = 0;  // typed: a character (or Esc, Backspace) came of it
    int shared = 0;          // two capabilities of the entry send the same bytes for different keys
    int beginsCharacter = 0; // the string begins with a character (printable, or a UTF-8 lead byte)
    int singleByte = 0;      // a key without an event that sends one byte, which keeps its own meaning (^Z)
    int erase = 0;           // another key that sends the erase character, which is Backspace first of all
    std::vector<std::string> failures;

    int counted() const { return right + missing + wrong + typed; }
    void operator+=(const Tally& other) {
        right += other.right, missing += other.missing, wrong += other.wrong, typed += other.typed;
        shared += other.shared, beginsCharacter += other.beginsCharacter, singleByte += other.singleByte;
        erase += other.erase;
        failures.insert(failures.end(), other.failures.begin(), other.failures.end());
    }
};

bool beginsCharacter(std::string_view bytes) {
    const auto first = static_cast<unsigned char>(bytes.front());
    return (first >= 0x20 && first < 0x7F) || (first >= 0xC2 && first <= 0xF4);
}

// Each key string of the entry sent to the decoder, a typed x after it.
Tally tallyEntry(const TerminfoEntry& entry, bool withTable, const std::string& label) {
    const DecoderSettings settings = settingsFor(entry, withTable);
    std::map<std::string, std::set<std::pair<int, int>>> meanings;  // bytes -> the keys they must give
    for (const auto& [name, bytes] : entry.keys) {
        const Expected expected = expectedOf(name, entry);
        if (expected.kind != Expected::notCounted) {
            const int event = expected.kind == Expected::key ? int(expected.event.kind) << 8 | expected.event.code : 0;
            meanings[bytes].insert({expected.kind, event});
        }
    }
    Tally tally;
    for (const auto& [name, compiled] : entry.keys) {
        const Expected expected = expectedOf(name, entry);
        if (expected.kind == Expected::notCounted || compiled.empty()) continue;
        if (meanings[compiled].size() > 1) {
            ++tally.shared;
            continue;
        }
        if (beginsCharacter(compiled)) {
            ++tally.beginsCharacter;
            continue;
        }
        if (expected.kind == Expected::noCharacter && compiled.size() == 1) {
            ++tally.singleByte;
            continue;
        }
        if (compiled.size() == 1 && name != "kbs" && static_cast<std::uint8_t>(compiled[0]) == settings.eraseCharacter) {
            ++tally.erase;
            continue;
        }
        const Keys keys = decodeAll(thenX({sent(compiled)}), settings);
        const bool sentinelLast = !keys.empty() && keys.back() == ch('x');
        const Keys before(keys.begin(), keys.end() - (sentinelLast ? 1 : 0));
        const bool typed = std::any_of(before.begin(), before.end(),
                                       [](const KeyEvent& event) { return event.kind == KeyEvent::Kind::character; });
        const bool right = sentinelLast && (expected.kind == Expected::key
                                                ? before == Keys{expected.event}
                                                : before.size() <= 1 && !typed);
        if (right) {
            ++tally.right;
            continue;
        }
        if (typed) ++tally.typed;
        else if (before.empty()) ++tally.missing;
        else ++tally.wrong;
        tally.failures.push_back(label + " " + name + "=" + visible(sent(compiled)) + " gave " +
                                 ::testing::PrintToString(keys));
    }
    return tally;
}

std::optional<TerminfoEntry> installedEntry(const std::string& name) {
    const std::optional<std::string> file = findTerminfoFile(name, {});
    if (!file) return std::nullopt;
    return parseTerminfo(*file);
}

// The types in common use, and the second tier: consoles of other systems,
// the optional keyboards of xterm and PuTTY, DEC's PC-keyboard modes.
const std::vector<std::string> commonTypes = {
    "xterm", "xterm-256color", "rxvt-unicode", "rxvt-unicode-256color", "linux", "screen", "screen-256color", "tmux",
    "tmux-256color", "vt100", "vt220", "putty", "putty-256color", "konsole", "vte", "vte-256color", "gnome-256color",
    "st-256color", "alacritty", "kitty", "foot", "mintty", "ms-terminal", "iterm2", "nsterm", "Eterm", "xterm-kitty",
    "screen.xterm-256color"};
const std::vector<std::string> secondTier = {
    "sun-color", "sun", "cons25", "cons25-debian", "aixterm", "putty-sco", "putty-vt100", "xterm-sun", "xterm-hp",
    "xterm-sco", "xterm-vt52", "xterm-8bit", "vt420pc", "vt510pc", "pcansi", "wy60", "wy50", "ms-vt100+", "ms-vt-utf8",
    "scoansi", "at386", "qnx", "hpterm", "ansi-color-2-emx", "vt52", "adm3a"};

TEST(KeysOfTerminalTypes, EveryKeyStringGivesItsKey) {
    Tally total;
    for (const auto& [list, what] : {std::pair{&commonTypes, "common"}, std::pair{&secondTier, "second-tier"}}) {
        Tally before, after;
        for (const std::string& name : *list) {
            const std::optional<TerminfoEntry> entry = installedEntry(name);
            if (!entry) {
                ADD_FAILURE() << name << ": no terminfo entry installed (tools/install-build-dependencies test:"
                                         " ncurses-term, kitty-terminfo, foot-terminfo)";
                continue;
            }
            before += tallyEntry(*entry, false, name);
            after += tallyEntry(*entry, true, name);
        }
        std::printf("%zu %s types: %d of %d key strings right (the grammar alone: %d, %d typed or erasing); not counted: "
                    "%d shared by two keys, %d begin with a character, %d single bytes, %d the erase character\n",
                    list->size(), what, after.right, after.counted(), before.right, before.typed, after.shared,
                    after.beginsCharacter, after.singleByte, after.erase);
        total += after;
    }
    for (const std::string& failure : total.failures) ADD_FAILURE() << failure;
    EXPECT_GT(total.right, 3500);
}

// Both forms of the cursor keys, whichever an entry lists: the normal-mode
// one (CSI), which the terminal sends while the program has not asked for
// keypad mode, and the keypad-mode one (SS3), which a terminal left in keypad
// mode sends.
TEST(KeysOfTerminalTypes, NormalAndKeypadModeForms) {
    const std::pair<char, KeyEvent> cursorKeys[] = {{'A', ext(scan::up)},    {'B', ext(scan::down)}, {'C', ext(scan::right)},
                                                    {'D', ext(scan::left)}, {'H', ext(scan::home)}, {'F', ext(scan::end)}};
    int checked = 0;
    for (const std::string& name : commonTypes) {
        const std::optional<TerminfoEntry> entry = installedEntry(name);
        if (!entry) continue;  // reported by the test above
        const DecoderSettings settings = settingsFor(*entry, true);
        for (const auto& [final, event] : cursorKeys) {
            for (const char* introducer : {"\033[", "\033O"}) {
                const std::string bytes = introducer + std::string(1, final);
                EXPECT_EQ(decodeAll(thenX({bytes}), settings), thenX({event})) << name << " " << visible(bytes);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
}

// Each key string split after each of its bytes: a pause below the escape
// timeout keeps it one key; above it, what was read is dropped whole once it
// is more than a lone first byte, and nothing of it is typed (what comes
// after the pause is new input).
TEST(KeysOfTerminalTypes, SplitReads) {
    int splits = 0;
    for (const std::vector<std::string>* list : {&commonTypes, &secondTier}) {
        for (const std::string& name : *list) {
            const std::optional<TerminfoEntry> entry = installedEntry(name);
            if (!entry) continue;
            const DecoderSettings settings = settingsFor(*entry, true);
            const int timeout = settings.escapeTimeoutMilliseconds;
            std::set<std::string> strings;
            for (const auto& [capability, compiled] : entry->keys) strings.insert(sent(compiled));
            for (const auto& [capability, compiled] : entry->keys) {
                const std::string bytes = sent(compiled);
                const Expected expected = expectedOf(capability, *entry);
                if (expected.kind != Expected::key || bytes.size() < 2 || beginsCharacter(bytes)) continue;
                const Keys whole = decodeAll(thenX({bytes}), settings);
                if (whole != thenX({expected.event})) continue;  // counted by the test above
                for (std::size_t at = 1; at < bytes.size(); ++at) {
                    const std::string first = bytes.substr(0, at), rest = bytes.substr(at);
                    EXPECT_EQ(decodeAll({first, pause(timeout * 3 / 4), rest + "x"}, settings), whole)
                        << name << " " << capability << " split after " << at;
                    if (at >= 2 && !strings.count(first)) {
                        EXPECT_EQ(decodeAll({first, pause(timeout + 50), rest + "x"}, settings), decodeAll({rest + "x"}, settings))
                            << name << " " << capability << " broken off after " << at;
                    }
                    ++splits;
                }
            }
        }
    }
    EXPECT_GT(splits, 1000);
}

// Every entry of the database, its key strings sent to the decoder with the
// grammar alone (as before the terminal's description was read) and with the
// entry's table: the counts are printed for the record; with the table every
// key string that can be told apart gives its key, and none is typed.
TEST(KeysOfTerminalTypes, TheWholeDatabase) {
    const std::vector<support::DatabaseEntry> files = support::installedEntries();
    ASSERT_GE(files.size(), 1000u) << "the full terminfo database is missing: apt-get install ncurses-term";
    Tally before, after;
    for (const support::DatabaseEntry& file : files) {
        const std::optional<std::string> bytes = findTerminfoFile(file.name, {});
        const std::optional<TerminfoEntry> entry = bytes ? parseTerminfo(*bytes) : std::nullopt;
        ASSERT_TRUE(entry) << file.path;
        before += tallyEntry(*entry, false, file.name);
        after += tallyEntry(*entry, true, file.name);
    }
    for (const auto& [what, tally] : {std::pair<const char*, const Tally&>{"grammar alone", before}, {"with the entry", after}}) {
        std::printf("%zu entries, %s: %d of %d key strings right, %d missing, %d another key, %d typed or erasing; "
                    "not counted: %d shared by two keys, %d begin with a character, %d single bytes, %d the erase character\n",
                    files.size(), what, tally.right, tally.counted(), tally.missing, tally.wrong, tally.typed, tally.shared,
                    tally.beginsCharacter, tally.singleByte, tally.erase);
    }
    std::size_t shown = 0;
    for (const std::string& failure : after.failures) {
        if (shown++ < 40) ADD_FAILURE() << failure;
    }
    EXPECT_EQ(after.failures.size(), 0u);
}

}  // namespace
}  // namespace vantrelo
