// The keyboard decoder: the bytes terminals send (from `infocmp -1 xterm rxvt
// linux screen tmux st` and xterm's modifier forms) and the keys they give,
// the 8-bit controls, bracketed pastes, the escape timeout and its ESCDELAY,
// and the matching of a terminal's own key strings beside the grammar. The
// byte source is a script of bytes, pauses and break keys; a pause passes
// only as fast as the decoder waits, so no test sleeps.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "terminal/code_page_437.h"
#include "tests/support/key_script.h"

namespace vantrelo {
namespace {

using namespace support;

// One row of the key table: a label printed on failure, the bytes as sent, and the single event
// they must decode to. The bytes are a std::string because the Ctrl+2 row is one NUL byte, which a
// plain C string would treat as its end.
struct KeyRow {
    std::string terminal;
    std::string bytes;
    KeyEvent key;
};

// Builds the table in three parts: fixed rows for the cursor, editing and keypad keys, then the
// twelve function keys in the form of each terminal, then Alt with the letters, digits and two
// signs. KeysAsTerminalsSendThem decodes the rows and also needs them to reach the whole list in
// reachableScanCodes, so removing the last row for a scan code fails there.
std::vector<KeyRow> terminalKeyRows() {
    // An 8-bit introducer stands in a literal of its own, as in "\x9b" "A". A hex escape takes in
    // as many hex digits as follow it, so "\x9bA" would be read as one number too large for a
    // char. Keep the split when adding a row whose next character is 0 to 9 or A to F.
    std::vector<KeyRow> rows = {
        {"xterm screen tmux kcuu1", "\033OA", ext(scan::up)},
        {"xterm screen tmux kcud1", "\033OB", ext(scan::down)},
        {"xterm screen tmux kcuf1", "\033OC", ext(scan::right)},
        {"xterm screen tmux kcub1", "\033OD", ext(scan::left)},
        {"rxvt linux kcuu1", "\033[A", ext(scan::up)},
        {"rxvt linux kcud1", "\033[B", ext(scan::down)},
        {"rxvt linux kcuf1", "\033[C", ext(scan::right)},
        {"rxvt linux kcub1", "\033[D", ext(scan::left)},
        {"xterm khome", "\033OH", ext(scan::home)},
        {"xterm kend", "\033OF", ext(scan::end)},
        {"xterm Home, cursor keys in normal mode", "\033[H", ext(scan::home)},
        {"xterm End, cursor keys in normal mode", "\033[F", ext(scan::end)},
        {"linux screen tmux khome", "\033[1~", ext(scan::home)},
        {"rxvt khome", "\033[7~", ext(scan::home)},
        {"linux screen tmux kend", "\033[4~", ext(scan::end)},
        {"rxvt kend", "\033[8~", ext(scan::end)},
        {"all kich1", "\033[2~", ext(scan::insert)},
        {"all kdch1", "\033[3~", ext(scan::del)},
        {"all kpp", "\033[5~", ext(scan::pageUp)},
        {"all knp", "\033[6~", ext(scan::pageDown)},
        {"xterm rxvt screen tmux kcbt", "\033[Z", ext(scan::shiftTab)},
        {"linux kcbt", "\033\t", ext(scan::shiftTab)},
        {"xterm tmux Ctrl+Left", "\033[1;5D", ext(scan::ctrlLeft)},
        {"xterm tmux Ctrl+Right", "\033[1;5C", ext(scan::ctrlRight)},
        {"xterm tmux Ctrl+Home", "\033[1;5H", ext(scan::ctrlHome)},
        {"xterm tmux Ctrl+End", "\033[1;5F", ext(scan::ctrlEnd)},
        {"xterm tmux Ctrl+PgUp", "\033[5;5~", ext(scan::ctrlPageUp)},
        {"xterm tmux Ctrl+PgDn", "\033[6;5~", ext(scan::ctrlPageDown)},
        {"rxvt Ctrl+Left", "\033Od", ext(scan::ctrlLeft)},
        {"rxvt Ctrl+Right", "\033Oc", ext(scan::ctrlRight)},
        {"rxvt Ctrl+Home", "\033[7^", ext(scan::ctrlHome)},
        {"rxvt Ctrl+End", "\033[8^", ext(scan::ctrlEnd)},
        {"rxvt Ctrl+PgUp", "\033[5^", ext(scan::ctrlPageUp)},
        {"rxvt Ctrl+PgDn", "\033[6^", ext(scan::ctrlPageDown)},
        {"all Ctrl+2", std::string(1, '\0'), ext(scan::ctrl2)},
        {"application keypad 0", "\033Op", ch('0')},
        {"application keypad 9", "\033Oy", ch('9')},
        {"application keypad *", "\033Oj", ch('*')},
        {"application keypad Enter", "\033OM", ch(control::enter)},
        {"application keypad =", "\033OX", ch('=')},
        {"st Del, normal keypad mode", "\033[P", ext(scan::del)},
        {"st Ins, normal keypad mode", "\033[4h", ext(scan::insert)},
        {"st Ctrl+End", "\033[J", ext(scan::ctrlEnd)},
        {"xterm-8bit kcuu1, normal mode", "\x9b" "A", ext(scan::up)},
        {"xterm-8bit kcuu1", "\x8f" "A", ext(scan::up)},
        {"xterm-8bit kf1", "\x8f" "P", ext(scan::f1)},
        {"xterm-8bit kf5", "\x9b" "15~", ext(scan::f1 + 4)},
        {"xterm-8bit kLFT5", "\x9b" "1;5D", ext(scan::ctrlLeft)},
        {"xterm-8bit Ctrl+PgDn", "\x9b" "6;5~", ext(scan::ctrlPageDown)},
        {"8-bit Linux console F1", "\x9b[A", ext(scan::f1)},
        // The longest sequence taken: 32 bytes with its ESC.
        {"Del with 28 leading zeros", "\033[" + std::string(28, '0') + "3~", ext(scan::del)},
        {"Ctrl+F1 as an SS3 of 32 bytes", "\033O" + std::string(28, '0') + "5P", ext(scan::ctrlF1)},
    };

    // F1 … F12 in each terminal's form, plain and with Shift, Ctrl or Alt.
    const int numbers[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    // Indexed by i - 2, as the list starts at F3: F5 has i = 4 and takes entry 2, which is 28. The
    // numbers skip 27 and 30, so they can't be computed from the first one.
    const int rxvtShifted[8] = {25, 26, 28, 29, 31, 32, 33, 34};  // Shift + F3 … F10
    // Here i counts from 0, so F1 is i = 0 and the key's name in the label is i + 1. The bounds
    // below (4, 5, 2 to 9, 10) are in this count.
    for (int i = 0; i < 12; ++i) {
        // F1 to F10 have consecutive scan codes within each modifier group, while F11 and F12 lie
        // elsewhere and are passed in by name. With i = 4 the plain code is scan::f1 + 4, which is
        // F5; with i = 10 the sum is not used and f11 is taken.
        const auto code = [i](int firstOfTen, int f11, int f12) { return ext(i < 10 ? firstOfTen + i : i == 10 ? f11 : f12); };
        const KeyEvent plain = code(scan::f1, scan::f11, scan::f12);
        const KeyEvent shifted = code(scan::shiftF1, scan::shiftF11, scan::shiftF12);
        const KeyEvent controlled = code(scan::ctrlF1, scan::ctrlF11, scan::ctrlF12);
        const KeyEvent alted = code(scan::altF1, scan::altF11, scan::altF12);
        const std::string n = std::to_string(numbers[i]);
        const std::string f = "F" + std::to_string(i + 1) + " ";
        // Only F1 to F4 have a final letter. From i = 5 on the index would run past the literal,
        // so the test guards the read, and the 0 is not used because the rows with a letter are
        // under i < 4 too.
        const char letter = i < 4 ? "PQRS"[i] : 0;

        rows.push_back({f + "rxvt", "\033[" + n + "~", plain});
        // The std::string around the literal is needed: adding a char to a bare literal would move
        // the pointer by the character's value instead of appending it. The same holds for the
        // other rows that add a single character to a literal.
        if (i < 4) rows.push_back({f + "xterm", std::string("\033O") + letter, plain});
        if (i < 5) rows.push_back({f + "linux", std::string("\033[[") + "ABCDE"[i], plain});
        // The modifier digit in xterm's scheme is 1 plus the sum of Shift = 1, Alt = 2 and Ctrl =
        // 4, which gives 2, 3 and 5. So Shift+F1 is ESC [ 1 ; 2 P, with the letter naming the key,
        // and Ctrl+F5 is ESC [ 15 ; 5 ~, with the number naming it.
        const std::pair<char, KeyEvent> modified[] = {{'2', shifted}, {'5', controlled}, {'3', alted}};
        for (const auto& [m, key] : modified) {
            if (i < 4) {
                rows.push_back({f + "xterm modified", std::string("\033[1;") + m + letter, key});
                rows.push_back({f + "SS3 modified", std::string("\033O") + m + letter, key});
            } else {
                rows.push_back({f + "xterm modified", "\033[" + n + ";" + m + "~", key});
            }
        }
        // F1 and F2 get no row in this form: the numbers just before 25, which are 23 and 24,
        // already stand for plain F11 and F12 in the list above, and the same bytes can't give two
        // keys.
        if (i >= 2 && i < 10) rows.push_back({f + "rxvt linux Shift", "\033[" + std::to_string(rxvtShifted[i - 2]) + "~", shifted});
        // With Shift, F11 and F12 keep their own number and change the final byte from ~ to $.
        // Ctrl in the next row does the same with ^ for all twelve keys.
        if (i >= 10) rows.push_back({f + "rxvt Shift", "\033[" + n + "$", shifted});
        rows.push_back({f + "rxvt Ctrl", "\033[" + n + "^", controlled});
        // Alt puts a second ESC before the whole plain sequence. The decoder therefore can't
        // report an Esc key as soon as it sees two ESC bytes; it has to look at what comes after
        // them.
        rows.push_back({f + "rxvt Alt", "\033\033[" + n + "~", alted});
    }

    // Alt + key: ESC and the key, letters in either case.
    const std::pair<std::string, int> altRows[] = {
        {"qwertyuiop", scan::altQ}, {"asdfghjkl", scan::altA}, {"zxcvbnm", scan::altZ}, {"1234567890-=", scan::alt1}};
    // Scan codes run along a row of the keyboard from left to right, so the place in the string is
    // the distance from the first code: 'e' is at index 2 of the top row and gives scan::altQ + 2.
    // The strings must stay in keyboard order for this to hold.
    for (const auto& [keys, first] : altRows) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const char key = keys[i];
            rows.push_back({std::string("Alt+") + key, std::string("\033") + key, ext(first + static_cast<int>(i))});
            // ESC O begins SS3; Alt+Shift+O is among the escape-timeout cases.
            if (key >= 'a' && key <= 'z' && key != 'o') {
                const char upper = static_cast<char>(key - 'a' + 'A');
                rows.push_back({std::string("Alt+") + upper, std::string("\033") + upper, ext(first + static_cast<int>(i))});
            }
        }
    }
    return rows;
}

// Every scan code of the table in key_event.h but Ctrl+PrtSc (0x72), for which
// no terminal sends anything.
std::set<int> reachableScanCodes() {
    // Codes that stand alone or in short groups, written as numbers and not through the scan
    // names. A wrong constant in those names then leaves its true number unreached, instead of
    // agreeing with itself.
    std::set<int> codes = {0x03, 0x0F, 0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53,
                           0x73, 0x74, 0x75, 0x76, 0x77, 0x84};
    // Both ends of a range belong to it. 0x3B to 0x44 are the ten plain function keys, 0x54 to
    // 0x71 the thirty with Shift, Ctrl and Alt, and 0x85 to 0x8C the eight codes of F11 and F12.
    // The other four hold 10, 9, 7 and 12 codes, the lengths of the four Alt strings in
    // terminalKeyRows.
    const std::pair<int, int> ranges[] = {{0x3B, 0x44}, {0x85, 0x8C}, {0x54, 0x71}, {0x10, 0x19},
                                          {0x1E, 0x26}, {0x2C, 0x32}, {0x78, 0x83}};
    for (const auto& [first, last] : ranges) {
        for (int code = first; code <= last; ++code) codes.insert(code);
    }
    return codes;
}

// Checks the table in both directions: the bytes of a row give its key, and the scan codes
// expected from terminals are each given by some row. The second check catches a code that was
// added to the list without a sequence to test it.
TEST(KeyDecoder, KeysAsTerminalsSendThem) {
    std::set<int> reached;
    for (const KeyRow& row : terminalKeyRows()) {
        // The key that follows shows that the sequence was consumed exactly.
        EXPECT_EQ(decodeAll(thenX({row.bytes})), thenX({row.key})) << row.terminal << ": " << visible(row.bytes);
        // Character events are left out because their codes overlap the scan codes. The keypad 0
        // row has character code 0x30, which lies inside the Alt range 0x2C to 0x32, and counting
        // it would hide a missing row for that key.
        if (row.key.kind == KeyEvent::Kind::extended) reached.insert(row.key.code);
    }
    for (const int code : reachableScanCodes()) EXPECT_TRUE(reached.count(code)) << "no case gives scan code " << code;
}

// A sequence that is well formed but names no key must vanish completely. If the decoder gave up
// early, the rest would appear as typed characters: ESC [ 9 9 ~ could leave a 9 and a ~ in the
// user's line.
TEST(KeyDecoder, SequencesWithoutAKeyAreDroppedWhole) {
    // The long entries test the limit on length from above. Del with 28 zeros is 2 + 28 + 2 = 32
    // bytes and is a key in terminalKeyRows; one more zero makes 33 and it is dropped. Past the
    // limit the decoder must still read on to the final byte, as the floods of 1000 characters
    // show, or their tail would come out as text.
    const std::vector<std::string> dropped = {
        "\033[1;2D", "\033[1;2C", "\033[1;2H", "\033[1;2F",   // xterm kLFT kRIT kHOM kEND
        "\033[3;2~", "\033[2;2~", "\033[5;2~", "\033[6;2~",   // xterm kDC kIC kPRV kNXT
        "\033[1;5A", "\033[1;5B", "\033[3;5~", "\033[1;3H",   // Ctrl+Up, Ctrl+Down, Ctrl+Del, Alt+Home
        "\033[1;6P", "\033[15;6~", "\033[1;4P", "\033[1;9A",  // Ctrl+Shift, Shift+Alt, Meta
        "\033[a", "\033[b", "\033[c", "\033[d", "\033Oa", "\033Ob",  // rxvt Shift / Ctrl + arrows
        "\033[7$", "\033[6$", "\033[3$", "\033[2^", "\033[25^", "\033[23@",  // rxvt kHOM kNXT kDC, Ctrl+Ins, kf35, kf43
        "\033\033[A",                                      // rxvt Alt+Up
        "\033[E", "\033OE",                                // keypad 5
        "\033[99~", "\033[3;1~", "\033[1;5;1A", "\033[1:5A", "\033[:D",  // unknown number, modifier 1, 3 params, ':' twice
        "\033[ A",                                        // an intermediate
        "\033[0;5D",                                      // Ctrl+Left with a first parameter of 0, not 1 or empty
        "\033Oz", "\033[[Z", "\033[q",                     // unknown SS3, Linux, CSI final
        "\033[24;80R", "\033[24;5R", "\033[1;1R",          // cursor position reports
        "\033[?1;2c", "\033[<0;10;5M", "\033[4;2$y",       // device attributes, SGR mouse, mode report
        "\033[I", "\033[O", "\033[201~",                   // focus in / out, a paste's end without its start
        "\033[M", "\033[L", "\033[K", "\033[2J", "\033[2K", "\033[4l",  // st: Ctrl+Del, Ctrl+Ins, Shift+End, Shift+Home, Shift+Del, Shift+Ins
        "\033[0P", "\033[1J", "\033[3h", "\033[4;5h", "\033[?4h",   // not st's forms
        "\x9b" "1;2D", "\x9b" "99~", "\x8f" "z",         // 8-bit CSI and SS3 without a key
        "\033[" + std::string(1000, '1') + "~",            // a flood of digits
        "\033[" + std::string(1000, ';') + "A",            // of parameters
        "\033O" + std::string(1000, '5') + "P",
        "\033[" + std::string(40, '0') + "2~",             // Ins, but longer than any terminal sends
        "\033[" + std::string(29, '0') + "3~",             // Del in 33 bytes, one more than taken
        "\033O" + std::string(29, '0') + "5P",             // Ctrl+F1 in 33 bytes
    };
    for (const std::string& bytes : dropped) EXPECT_EQ(decodeAll(thenX({bytes})), thenX(Keys{})) << visible(bytes);
}

// Tells apart what a broken start leaves behind. ESC alone is the Esc key, ESC O alone is
// Alt+Shift+O, and any longer unfinished sequence here leaves nothing. The byte or break key that
// did the breaking is not lost: it is handled afresh, and may itself begin a new sequence.
TEST(KeyDecoder, EscapeTimeoutAndBrokenSequences) {
    struct Row {
        const char* what;
        std::vector<Step> script;
        Keys keys;
        // In milliseconds, and set for each row so that the pauses below do not depend on the
        // decoder's default. It has to stay the last member, since most rows leave it out.
        int timeout = 50;
    };
    // A pause equal to the timeout still keeps a sequence together: the arrow key split by 49 and
    // then 50 ms is one key at a timeout of 50, while 60 ms breaks one. The wait starts again at
    // each byte, so the 99 ms in total do not matter. The offset 8 from scan::altQ is the place of
    // 'o' in the top letter row.
    const Row rows[] = {
        {"lone Esc", {"\033", pause(100)}, {escKey}},
        {"lone Esc at the end", {"\033"}, {escKey}},
        {"Esc, then [A typed later", {"\033", pause(100), "[A"}, {escKey, ch('['), ch('A')}},
        {"Esc, then a key with no Alt code", {"\033~"}, {escKey, ch('~')}},
        {"Esc, then Enter", {"\033\r"}, {escKey, ch(control::enter)}},
        {"Esc twice", {"\033\033", pause(100)}, {escKey, escKey}},
        {"Esc, then Alt+A", {"\033\033a"}, {escKey, ext(scan::altA)}},
        {"Esc twice, then a", {"\033\033", pause(100), "a"}, {escKey, escKey, ch('a')}},
        {"Alt+Shift+O", {"\033O", pause(100)}, {ext(scan::altQ + 8)}},
        {"Esc, then Alt+Shift+O", {"\033\033O"}, {escKey, ext(scan::altQ + 8)}},
        {"Alt+[", {"\033[", pause(100), "a"}, {ch('a')}},
        {"up split by short pauses", {"\033", pause(49), "[", pause(50), "A"}, {ext(scan::up)}},
        {"Ctrl+Left split", {"\033[1", pause(40), ";5", pause(30), "D"}, {ext(scan::ctrlLeft)}},
        {"split sequence broken off", {"\033[1;", pause(60), "5D"}, {ch('5'), ch('D')}},
        {"longer timeout", {"\033", pause(150), "[A"}, {ext(scan::up)}, 200},
        {"longer timeout, lone Esc", {"\033", pause(250), "[A"}, {escKey, ch('['), ch('A')}, 200},
        {"sequence broken by Enter", {"\033[1;5\r"}, {ch(control::enter)}},
        {"sequence broken by a new sequence", {"\033[1;\033[A"}, {ext(scan::up)}},
        {"SS3 broken by Enter", {"\033O5\r"}, {ch(control::enter)}},
        {"Alt+Shift+O, then Enter", {"\033O\r"}, {ext(scan::altQ + 8), ch(control::enter)}},
        {"break key after Esc", {"\033", breakSignal(), "a"}, {escKey, breakKey, ch('a')}},
        {"break key inside a sequence", {"\033[1;", breakSignal(), "5D"}, {breakKey, ch('5'), ch('D')}},
        {"sequence cut by the end of input", {"\033[1;5"}, {}},
    };
    for (const Row& row : rows) {
        DecoderSettings settings;
        settings.escapeTimeoutMilliseconds = row.timeout;
        EXPECT_EQ(decodeAll(row.script, settings), row.keys) << row.what;
    }
}

// Looks at the timeouts the decoder asks of its source rather than at the keys alone. The value 77
// occurs nowhere else in the settings, so finding it shows that the setting was really passed on.
TEST(KeyDecoder, WaitsTheEscapeTimeoutOnlyInsideASequence) {
    ScriptedSource source({"\033[Aa"});
    DecoderSettings settings;
    settings.escapeTimeoutMilliseconds = 77;
    KeyDecoder decoder(source, settings);
    EXPECT_EQ(decoder.next(true), ext(scan::up));
    EXPECT_EQ(decoder.next(false), ch('a'));
    // Traced: next(true) waits without limit (-1) for ESC, then 77 ms each for [ and A. After A
    // the key is complete, so there is no further wait, and next(false) asks for the 'a' with 0.
    // The list is in parentheses because the commas inside its braces would otherwise split the
    // macro's arguments.
    EXPECT_EQ(source.timeoutsAsked, (std::vector<int>{-1, 77, 77, 0}));
}

// The meaning of a byte outside any sequence depends on the erase character and on the locale. The
// rows keep references to the settings, so the four objects are declared before them and must
// outlive them.
TEST(KeyDecoder, SingleBytes) {
    DecoderSettings plain;
    DecoderSettings eraseIsBackspace;
    eraseIsBackspace.eraseCharacter = 0x08;
    DecoderSettings noErase;
    // Zero means that there is no erase character, not that NUL erases. The rows check both
    // effects: 0x7F becomes the Del key, and NUL remains Ctrl+2.
    noErase.eraseCharacter = 0;
    DecoderSettings eightBit;
    eightBit.utf8 = false;
    struct Row {
        Step bytes;
        const DecoderSettings& settings;
        Keys keys;
    };
    // Backspace is 0x08 or the erase character, whichever arrives, so 0x7F is Backspace or Del
    // according to the settings. In an 8-bit locale the bytes from 0xA0 up are characters as they
    // stand, except 0xFD, which gives no key, and C1 bytes that begin no key are dropped in both
    // locales.
    const Row rows[] = {
        {"\x7f", plain, {ch(control::backspace)}},
        {"\b", plain, {ch(control::backspace)}},
        {"\x7f", eraseIsBackspace, {ext(scan::del)}},  // DEL that is not the erase character
        {"\b", eraseIsBackspace, {ch(control::backspace)}},
        {"\x7f", noErase, {ext(scan::del)}},
        {"\0", noErase, {ext(scan::ctrl2)}},
        {"\0", plain, {ext(scan::ctrl2)}},
        {"\r\n\t", plain, {ch(control::enter), ch(control::lineFeed), ch(control::tab)}},
        {"\x01\x1a\x1c", plain, {ch(1), ch(26), ch(control::ctrlBackslash)}},
        {" A~", plain, {ch(' '), ch('A'), ch('~')}},
        {"\xa0\xe1\xff", eightBit, {ch(0xA0), ch(0xE1), ch(0xFF)}},
        {"\x80\x82\x90\x9f", eightBit, {}},  // C1 controls without a key
        {"\x80\x82\x90\x9f", plain, {}},
        {"\xfd", eightBit, {}},
        {"\xc3\xa9", eightBit, {ch(0xC3), ch(0xA9)}},
        {"\xc3\xa9", plain, {}},  // UTF-8 without a mapping
    };
    for (const Row& row : rows) EXPECT_EQ(decodeAll({row.bytes}, row.settings), row.keys) << visible(row.bytes.bytes);
}

// A few characters of code page 437, none for €, and a made-up code for
// every other one, so that a wrongly decoded malformed sequence would show.
std::optional<std::uint8_t> testCodePage(char32_t character) {
    // The answers cover the two ways in which a valid character gives no key: the euro sign has no
    // code at all, and U+00B2 has the code 0xFD, which the decoder does not hand out. U+1D11E is
    // there to have a character of four bytes with a code.
    switch (character) {
        case U'\u00E9': return 0x82;      // é
        case U'\u00B2': return 0xFD;      // ²
        case U'\u2591': return 0xB0;      // ░
        case U'\U0001D11E': return 0x0E;  // 𝄞
        case U'\u20AC': return std::nullopt;
        // An example of what this catches: C0 AF is an overlong form whose bits add up to U+002F.
        // A decoder that accepted it would ask for that character and get 0xFE, so the row that
        // expects no key would fail.
        default: return 0xFE;
    }
}

// The decoder's settings in a UTF-8 locale, with the code page above, and in
// an 8-bit one.
DecoderSettings utf8Locale() {
    DecoderSettings settings;
    settings.fromUnicode = testCodePage;
    return settings;
}

// No code page is set here: in an 8-bit locale the byte is itself the character code, so 0xE9
// comes out as 0xE9 without a lookup.
DecoderSettings eightBitLocale() {
    DecoderSettings settings;
    settings.utf8 = false;
    return settings;
}

TEST(KeyDecoder, Utf8Characters) {
    const DecoderSettings settings = utf8Locale();
    struct Row {
        std::vector<Step> script;
        Keys keys;
    };
    // A malformed character is dropped without taking the byte that follows it: after C3 the A is
    // still typed, and an ESC still begins its sequence. The pauses rely on the default timeout,
    // which is above 30 and below 250 ms; after the longer one A9 is a continuation byte without a
    // lead and is dropped too.
    const Row rows[] = {
        {{"\xc3\xa9"}, {ch(0x82)}},
        {{"\xe2\x96\x91"}, {ch(0xB0)}},
        {{"\xf0\x9d\x84\x9e"}, {ch(0x0E)}},
        {{"\xc2\xb2"}, {}},                        // its code is 0xFD
        {{"\xe2\x82\xac"}, {}},                    // € has no code
        {{"\xc3" "A"}, {ch('A')}},                 // cut short by a character
        {{"\xc3\033[A"}, {ext(scan::up)}},         // by a sequence
        {{"\x80"}, {}},                            // continuation without a lead
        {{"\xc0\xaf"}, {}},                        // overlong
        {{"\xe0\x80\xaf"}, {}},                    // overlong
        {{"\xed\xa0\x80"}, {}},                    // surrogate
        {{"\xf4\x90\x80\x80"}, {}},                // beyond U+10FFFF
        {{"\xff"}, {}},
        {{"\xc3", pause(30), "\xa9"}, {ch(0x82)}},  // split across reads
        {{"\xc3", pause(250), "\xa9"}, {}},         // broken off
        {{"\033\xc3\xa9"}, {escKey, ch(0x82)}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(decodeAll(thenX(row.script), settings), thenX(row.keys)) << visible(row.script.front().bytes);
    }

    // With the program's own code page: characters at the edges of the
    // ranges of their bytes, and forms that are no character.
    DecoderSettings codePage;
    codePage.fromUnicode = codePage437FromUnicode;
    // Three rows share the tail 89 A4 of U+2264. With the lead E3 it is another character, U+3264.
    // In F0 82 89 A4 the bits give 2 × 0x1000 + 9 × 0x40 + 0x24 = 0x2264 again, so a decoder that
    // did not refuse overlong forms would return 0xF3 here.
    const Row edges[] = {
        {{"\xc3\xbf"}, {ch(0x98)}},                  // ÿ
        {{"\xc3\x7f"}, {ch(control::backspace)}},                     // no character: the lead is dropped, DEL (Backspace) stays
        {{"\xe2\x81\xbf"}, {ch(0xFC)}},             // ⁿ, its last byte the highest continuation
        {{"\xe2\x89\xa4"}, {ch(0xF3)}},             // ≤
        {{"\xe3\x89\xa4"}, {}},                     // U+3264, not in the code page
        {{"\xf0\x82\x89\xa4"}, {}},                // ≤ in an overlong form of four bytes
        {{"\xe0\x9f\xbf"}, {}},                     // overlong: U+07FF in three bytes
        {{"\xe0\xa0\x80"}, {}},                     // U+0800, the first of three bytes: no code
        {{"\xf4\x8f\xbf\xbf"}, {}},                // U+10FFFF, the last: no code
    };
    for (const Row& row : edges) {
        EXPECT_EQ(decodeAll(thenX(row.script), codePage), thenX(row.keys)) << visible(row.script.front().bytes);
    }
}

// Three things other than a byte can come from the source: a break, which is a key in its place
// among the bytes; a wake-up, which must not end a waiting next(true); and the end of the input,
// which is final.
TEST(KeyDecoder, BreakWakeUpAndEndOfInput) {
    EXPECT_EQ(decodeAll({breakSignal(), "a", breakSignal()}), (Keys{breakKey, ch('a'), breakKey}));
    EXPECT_EQ(decodeAll({wakeUp(), "a"}), Keys{ch('a')}) << "a wake-up without a byte ended the wait";

    ScriptedSource source({"a"});
    KeyDecoder decoder(source, {});
    EXPECT_EQ(decoder.next(true), ch('a'));
    // The end is learnt by a read that meets it. After the last byte has been handed out the
    // decoder can't know yet that nothing follows, so a caller must not expect endOfInput to be
    // true before next has returned empty.
    EXPECT_FALSE(decoder.endOfInput());
    EXPECT_EQ(decoder.next(true), std::nullopt);
    EXPECT_TRUE(decoder.endOfInput());
    EXPECT_EQ(decoder.next(false), std::nullopt);
    // Two requests: one gave 'a' and one met the end. The last call of next has to answer from the
    // remembered end, since a source need not be readable again once it has ended.
    EXPECT_EQ(source.timeoutsAsked.size(), 2u) << "the source was asked again after its end";
}

// Bytes given back join the end of the decoder's own queue, and that queue is emptied before the
// source is read. The blocks check this against an untouched source, a sequence begun in the
// queue, bytes read ahead, and a source that has ended.
TEST(KeyDecoder, PushedBackBytesComeFirstInTheirOrder) {
    {
        ScriptedSource source({"c"});
        KeyDecoder decoder(source, {});
        EXPECT_FALSE(decoder.hasPendingBytes());
        decoder.pushBack("a");
        decoder.pushBack("b");
        EXPECT_TRUE(decoder.hasPendingBytes());
        EXPECT_EQ(decoder.next(true), ch('a'));
        EXPECT_EQ(decoder.next(true), ch('b'));
        // Pending means held by the decoder itself. The 'c' is still in the source at this point
        // and does not count.
        EXPECT_FALSE(decoder.hasPendingBytes());
        EXPECT_EQ(decoder.next(true), ch('c'));
    }
    {
        // A sequence begun by given-back bytes goes on in the source.
        ScriptedSource source({"A"});
        KeyDecoder decoder(source, {});
        decoder.pushBack("\033[");
        EXPECT_EQ(decoder.next(true), ext(scan::up));
    }
    {
        // Bytes given back come after those the decoder read ahead.
        ScriptedSource source({"\033~"});
        KeyDecoder decoder(source, {});
        EXPECT_EQ(decoder.next(true), escKey);
        EXPECT_TRUE(decoder.hasPendingBytes());
        // The decoder read the ~ to find out that ESC was not the start of an Alt key, and kept
        // it. The 'y' must queue behind it, or two typed characters would change places.
        decoder.pushBack("y");
        EXPECT_EQ(decoder.next(true), ch('~'));
        EXPECT_EQ(decoder.next(true), ch('y'));
    }
    {
        ScriptedSource source(std::vector<Step>{});
        KeyDecoder decoder(source, {});
        EXPECT_EQ(decoder.next(true), std::nullopt);
        decoder.pushBack("z");
        // Bytes given back reopen an input that had ended: the end is reported only when the
        // source has ended and the queue is empty. It is true again right after 'z' is taken,
        // because the source's end is remembered and needs no new read.
        EXPECT_FALSE(decoder.endOfInput());
        EXPECT_EQ(decoder.next(true), ch('z'));
        EXPECT_TRUE(decoder.endOfInput());
    }
}

// next(false) may wait for the escape timeout inside a sequence it has begun, but must not wait
// without limit for a new key. The second row is the delicate one: once a sequence has been
// dropped the decoder looks for another key, and that search must not turn into an endless wait.
TEST(KeyDecoder, NextWithoutWaiting) {
    struct Row {
        const char* what;
        std::vector<Step> script;
        std::optional<KeyEvent> key;  // what next(false) gives
    };
    const Row rows[] = {
        {"nothing typed", {pause(1000), "a"}, std::nullopt},
        {"a dropped sequence, then nothing", {"\033[99~", pause(1000), "a"}, std::nullopt},
        {"a dropped sequence, then a key", {"\033[99~a"}, ch('a')},
        {"a lone Esc", {"\033", pause(1000), "a"}, escKey},
    };
    for (const Row& row : rows) {
        ScriptedSource source(row.script);
        KeyDecoder decoder(source, {});
        EXPECT_EQ(decoder.next(false), row.key) << row.what;
        for (const int timeout : source.timeoutsAsked) EXPECT_GE(timeout, 0) << row.what << ": waited forever";
        // An empty answer must not use up anything that comes later or be taken for the end of the
        // input, so the same decoder has to deliver the 'a' when it is allowed to wait.
        if (!row.key) {
            EXPECT_EQ(decoder.next(true), ch('a')) << row.what;
        }
    }
}

TEST(KeyDecoder, EightBitControlsInEveryLocale) {
    const DecoderSettings utf8 = utf8Locale(), eightBit = eightBitLocale();
    struct Row {
        std::vector<Step> script;
        Keys keys;
    };
    // The single bytes 0x9B and 0x8F stand for ESC [ and ESC O and lead to the same keys. They
    // differ when left alone: a person can type Esc or Alt+Shift+O but not these bytes, so a
    // broken start gives no key. An ESC before them is an Esc key of its own.
    const Row rows[] = {
        {{"\x9b" "D"}, {ext(scan::left)}},
        {{"\x8f" "S"}, {ext(scan::f1 + 3)}},
        {{"\x9b" "1;5C"}, {ext(scan::ctrlRight)}},
        {{"\x9b" "24~"}, {ext(scan::f12)}},
        {{"\x9b", pause(100), "A"}, {ext(scan::up)}},   // split within the timeout
        {{"\x9b", pause(300), "A"}, {ch('A')}},          // broken off: a lone CSI is no key
        {{"\x8f", pause(300)}, {}},                      // nor a lone SS3 (unlike ESC O)
        {{"\x90" "P"}, {ch('P')}},                       // DCS begins no key
        {{"\x9b" "1;\r"}, {ch(control::enter)}},                     // broken by Enter
        {{"\033\x9b" "A"}, {escKey, ext(scan::up)}},
    };
    for (const Row& row : rows) {
        for (const DecoderSettings& settings : {utf8, eightBit}) {
            EXPECT_EQ(decodeAll(thenX(row.script), settings), thenX(row.keys))
                << visible(row.script.front().bytes) << (settings.utf8 ? " UTF-8" : " 8-bit");
        }
    }
    // Inside a UTF-8 character the same bytes are its continuation.
    EXPECT_EQ(decodeAll({"\xc2\x9b" "A"}, utf8), (Keys{ch(0xFE), ch('A')}));
}

// Between its two markers a paste is text: bytes become characters and no key sequence is
// recognised. In these rows a begin event is followed by exactly one end event, whatever stops the
// paste, so a reader of the events is not left in paste mode.
TEST(KeyDecoder, BracketedPaste) {
    const KeyEvent begin = KeyEvent::pasteBegin(), end = KeyEvent::pasteEnd();
    const DecoderSettings utf8 = utf8Locale(), eightBit = eightBitLocale();
    DecoderSettings slowLink = utf8;
    // Longer than the two seconds of silence that otherwise end a paste. The row that uses it
    // pauses for 2001 ms and the paste goes on, so a long escape timeout extends the limit on
    // silence.
    slowLink.escapeTimeoutMilliseconds = 2500;
    struct Row {
        const char* what;
        std::vector<Step> script;
        Keys keys;
        const DecoderSettings& settings;
    };
    // Bytes that may begin the end marker are held back until it is complete or fails, and a
    // failed start is then handed out as characters, ESC included. What ends a paste early comes
    // after the end event: the break key and Ctrl+C are still delivered. A 0x7F inside is the
    // character 0x7F and not Backspace, even though it is the erase character outside.
    const Row rows[] = {
        {"a number and a line end", {"\033[200~12\r3\033[201~x"}, {begin, ch('1'), ch('2'), ch(control::enter), ch('3'), end, ch('x')}, utf8},
        {"controls are characters", {"\033[200~\t\x01\x7f\x08\0\033[201~"},
         {begin, ch(control::tab), ch(1), ch(0x7F), ch(control::backspace), ch(0), end}, utf8},
        {"no key is decoded inside", {"\033[200~\033[A\033OP\033[201~"},
         {begin, escKey, ch('['), ch('A'), escKey, ch('O'), ch('P'), end}, utf8},
        {"an end marker that is none", {"\033[200~\033[201x\033[200~\033[201~"},
         {begin, escKey, ch('['), ch('2'), ch('0'), ch('1'), ch('x'), escKey, ch('['), ch('2'), ch('0'), ch('0'), ch('~'), end}, utf8},
        {"UTF-8 text", {"\033[200~\xc3\xa9\xe2\x96\x91\033[201~"}, {begin, ch(0x82), ch(0xB0), end}, utf8},
        {"8-bit text", {"\033[200~\xe9\xfd\033[201~"}, {begin, ch(0xE9), end}, eightBit},
        {"the 8-bit end marker", {"\033[200~a\x9b" "201~b"}, {begin, ch('a'), end, ch('b')}, utf8},
        {"the end marker split within the timeout", {"\033[200~a\033[20", pause(150), "1~b"}, {begin, ch('a'), end, ch('b')}, utf8},
        {"the end marker broken off by the timeout", {"\033[200~a\033[20", pause(300), "1~b"},
         {begin, ch('a'), escKey, ch('['), ch('2'), ch('0'), ch('1'), ch('~'), ch('b'), end}, utf8},
        {"cut by the end of the input", {"\033[200~ab"}, {begin, ch('a'), ch('b'), end}, utf8},
        // A paste that stops arriving ends: at the break key, at Ctrl+C (which
        // no terminal pastes), or after two seconds without a byte.
        {"the break key ends it", {"\033[200~a", breakSignal(), "b"}, {begin, ch('a'), end, breakKey, ch('b')}, utf8},
        {"Ctrl+C ends it", {"\033[200~a\x03" "b"}, {begin, ch('a'), end, ch(control::ctrlC), ch('b')}, utf8},
        {"more than two seconds of silence end it", {"\033[200~a", pause(2001), "b"}, {begin, ch('a'), end, ch('b')}, utf8},
        {"two seconds do not", {"\033[200~a", pause(2000), "b\033[201~"}, {begin, ch('a'), ch('b'), end}, utf8},
        {"nor a longer escape timeout", {"\033[200~a", pause(2001), "b\033[201~"}, {begin, ch('a'), ch('b'), end}, slowLink},
        {"two pastes", {"\033[200~a\033[201~\033[200~b\033[201~"}, {begin, ch('a'), end, begin, ch('b'), end}, utf8},
        {"Alt + the paste's start is none", {"\033\033[200~x"}, {ch('x')}, utf8},
    };
    for (const Row& row : rows) EXPECT_EQ(decodeAll(row.script, row.settings), row.keys) << row.what;
}

// A paste of 10,000 digits, read from a source that makes its bytes as they
// are asked for: each event is handed out as its byte comes.
TEST(KeyDecoder, APasteOfAnyLengthIsHandedOutAsItComes) {
    class LongPaste final : public KeyByteSource {
    public:
        // The position alone decides the byte: 6 for the start marker, 10,000 digits, 6 for the
        // end marker, then the end of the input. The timeout is ignored because a byte is always
        // ready, so no pause can end the paste.
        ByteRead nextByte(int) override {
            const std::string_view begin = "\033[200~", end = "\033[201~";
            constexpr std::size_t digits = 10000;
            const std::size_t at = read++;
            if (at < begin.size()) return ByteRead::of(static_cast<unsigned char>(begin[at]));
            if (at < begin.size() + digits) return ByteRead::of(static_cast<std::uint8_t>('0' + (at - begin.size()) % 10));
            if (at < begin.size() + digits + end.size()) {
                return ByteRead::of(static_cast<unsigned char>(end[at - begin.size() - digits]));
            }
            return ByteRead::endOfInput();
        }
        std::size_t read = 0;
    } source;
    KeyDecoder decoder(source, {});
    std::size_t events = 0, digits = 0, readAhead = 0;
    // The loop runs until next returns empty at the end of the input, so the end event of the
    // paste is counted as well.
    while (const std::optional<KeyEvent> event = decoder.next(true)) {
        ++events;
        // The digits repeat 0 to 9, and a digit counts only if it is the one due next. A lost,
        // doubled or exchanged digit makes the following ones mismatch, so the total would fall
        // short of 10,000.
        if (event->kind == KeyEvent::Kind::character && event->code == '0' + digits % 10) ++digits;
        // Bytes taken from the source less events handed out. The start marker costs 6 bytes for
        // one event, a lead of 5 that stays the same through the digits; the end marker adds
        // another 5, which makes 10 at the last event. Collecting the paste first would make it
        // thousands.
        readAhead = std::max(readAhead, source.read - events);
    }
    EXPECT_EQ(digits, 10000u);
    EXPECT_EQ(events, 10002u);
    EXPECT_LE(readAhead, 12u) << "the decoder read far ahead of what it handed out";
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
    const int fallback = DecoderSettings::defaultEscapeTimeoutMilliseconds;
    // A value is accepted only if it consists of digits and lies between 0 and 10000; leading
    // zeros do no harm. Anything else gives the default as a whole, so "5ms" is not read as 5, and
    // the long run of nines must not wrap round into the valid range.
    const std::pair<const char*, int> rows[] = {
        {nullptr, fallback}, {"", fallback},     {"0", 0},          {"25", 25},        {"007", 7},
        {"10000", 10000},    {"10001", fallback}, {"99999999999999", fallback}, {"-5", fallback},
        {"+5", fallback},    {" 5", fallback},    {"5 ", fallback}, {"5ms", fallback}, {"1e3", fallback},
    };
    for (const auto& [value, timeout] : rows) EXPECT_EQ(escapeTimeoutFrom(value), timeout) << (value ? value : "unset");
    EXPECT_GE(fallback, 150) << "a key split by a link of about 100 ms would be broken";
    EXPECT_LE(fallback, 300) << "a lone Esc would be sluggish";
}

// The default timeout: a key whose bytes a link of about 100 ms delivers
// apart stays one key; a lone Esc acts after one wait.
TEST(KeyDecoder, DefaultTimeoutKeepsAKeySplitByASlowLink) {
    struct Row {
        std::vector<Step> script;
        Keys keys;
    };
    // Together the pauses of 190 and 210 ms pin the default down more closely than the limits of
    // 150 and 300 in the test above. Anyone who changes the default outside that gap has to change
    // these rows as well.
    const Row rows[] = {
        {{"\033", pause(80), "[D"}, {ext(scan::left)}},
        {{"\033", pause(150), "[1;5D"}, {ext(scan::ctrlLeft)}},
        {{"\033[1;", pause(190), "5D"}, {ext(scan::ctrlLeft)}},
        {{"\033", pause(210), "a"}, {escKey, ch('a')}},
        {{"\033[1;", pause(210), "5D"}, {ch('5'), ch('D')}},  // dropped whole; what comes later is typed
    };
    for (const Row& row : rows) EXPECT_EQ(decodeAll(row.script), row.keys) << visible(row.script.front().bytes);

    ScriptedSource source({"\033", pause(1000), "a"});
    KeyDecoder decoder(source, {});
    EXPECT_EQ(decoder.next(true), escKey);
    // One wait without limit for the ESC and one default timeout after it. The second that passes
    // before the 'a' is not waited for, so a lone Esc acts as soon as the timeout is over.
    EXPECT_EQ(source.timeoutsAsked, (std::vector<int>{-1, DecoderSettings::defaultEscapeTimeoutMilliseconds}));
}

DecoderSettings withKeys(std::vector<KeyString> strings) {
    DecoderSettings settings = utf8Locale();
    // The table is const and held by a shared pointer, so copies of the settings can use the same
    // one. The copy for the 8-bit locale below changes its own flag and leaves the strings alone.
    settings.keys = std::make_shared<const KeyTable>(std::move(strings));
    return settings;
}

TEST(KeyDecoder, TerminalKeyStringsBesideTheGrammar) {
    // An octal escape has at most three digits, so \0331 is ESC followed by the character 1. The
    // entry with std::nullopt is a key that is known but means nothing here: its bytes are taken
    // as a unit and give no event.
    const DecoderSettings sunLike = withKeys({{"\033[224z", ext(scan::f1)},
                                              {"\033[214z", ext(scan::home)},
                                              {"\033Oc", ext(scan::f1 + 1)},  // ESC O c is F2 here, Ctrl+Right on rxvt
                                              {"\033[218z", std::nullopt},
                                              {"\033\x13\0331", ext(scan::shiftF1)}});
    // Neither string is the start of the other, but they share their first byte 0x01, which is
    // also a key by itself, Ctrl+A. The next table adds that single byte as an entry, so that a
    // short and a longer string compete.
    const DecoderSettings wyseLike = withKeys({{"\x01@\r", ext(scan::f1)}, {"\x01" "A\r", ext(scan::f1 + 1)}});
    const DecoderSettings withShorter = withKeys({{"\x01", ext(scan::home)}, {"\x01@\r", ext(scan::f1)}});
    // The first entry needs an explicit length because it begins with NUL. The ones that begin
    // with ~ and with C3 are there to be ignored: the rows expect ordinary typing to win over
    // them, since otherwise those characters would be held up or swallowed.
    const DecoderSettings pcLike = withKeys({{std::string("\0H", 2), ext(scan::up)}, {"\x08", ext(scan::left)},
                                             {"\x7f", ext(scan::del)}, {"~\x0b", ext(scan::up)},
                                             {"\xc3\xa9", ext(scan::up)}, {"\xff\xa1", ext(scan::up)}});
    DecoderSettings pcLikeEightBit = pcLike;
    pcLikeEightBit.utf8 = false;
    // ti928-8's End: led by 0x9F, the last of the C1 bytes.
    DecoderSettings eightBitEnd = withKeys({{"\2371\234", ext(scan::end)}});
    // In the 8-bit locale 0x9F is a C1 byte and may begin a key string, while 0xA0, one higher, is
    // already a character. The two last rows stand on either side of that border.
    eightBitEnd.utf8 = false;
    struct Row {
        const char* what;
        const DecoderSettings& settings;
        std::vector<Step> script;
        Keys keys;
    };
    // The order of choice is the erase character, then the longest key string, then the built-in
    // grammar. When a string breaks off after its first byte, that byte counts as typed, so 0x01
    // alone is Ctrl+A; after two or more bytes the start is dropped unless a shorter entry
    // matched. With ESC O c in the table this covers ESC O too, which is Alt+Shift+O without such
    // an entry.
    const Row rows[] = {
        {"a key string", sunLike, {"\033[224z"}, {ext(scan::f1)}},
        {"the entry wins over the grammar", sunLike, {"\033Oc"}, {ext(scan::f1 + 1)}},
        {"a key without an event, dropped whole", sunLike, {"\033[218z"}, {}},
        {"the grammar beside the entry", sunLike, {"\033[A\033OD\033[1;5C"}, {ext(scan::up), ext(scan::left), ext(scan::ctrlRight)}},
        {"a grammar form that begins like a key string", sunLike, {"\033[2~\033[21~"}, {ext(scan::insert), ext(scan::f1 + 9)}},
        {"a key string's start that the grammar drops", sunLike, {"\033[22x"}, {}},
        {"Alt + a letter", sunLike, {"\033a"}, {ext(scan::altA)}},
        {"a lone Esc", sunLike, {"\033", pause(300)}, {escKey}},
        {"split within the timeout", sunLike, {"\033[2", pause(150), "24z"}, {ext(scan::f1)}},
        {"broken off by the timeout", sunLike, {"\033[22", pause(300), "4z"}, {ch('4'), ch('z')}},
        {"broken off by the break key", sunLike, {"\033[22", breakSignal(), "4z"}, {breakKey, ch('4'), ch('z')}},
        {"ESC and a control, broken off", sunLike, {"\033\x13", pause(300)}, {}},
        {"ESC O, broken off", sunLike, {"\033O", pause(300)}, {}},
        {"three bytes of a string, broken off", sunLike, {"\033\x13\033", pause(300), "1"}, {ch('1')}},
        {"a string led by a control", wyseLike, {"\x01" "A\r"}, {ext(scan::f1 + 1)}},
        {"its first byte alone", wyseLike, {"\x01", pause(300)}, {ch(1)}},
        {"its first byte, then a key", wyseLike, {"\x01" "x"}, {ch(1), ch('x')}},
        {"two of its bytes, broken off by the timeout", wyseLike, {"\x01@", pause(300), "\r"}, {ch(control::enter)}},
        {"two of its bytes, broken off by a byte", wyseLike, {"\x01@x"}, {ch('x')}},
        {"the longest match", withShorter, {"\x01@\r"}, {ext(scan::f1)}},
        {"a shorter match", withShorter, {"\x01" "x"}, {ext(scan::home), ch('x')}},
        {"a shorter match after the timeout", withShorter, {"\x01", pause(300), "@"}, {ext(scan::home), ch('@')}},
        {"NUL and a scan code", pcLike, {std::string("\0H", 2)}, {ext(scan::up)}},
        {"NUL alone", pcLike, {std::string("\0", 1), pause(300)}, {ext(scan::ctrl2)}},
        {"a control byte as a key", pcLike, {"\x08"}, {ext(scan::left)}},
        {"the erase character before any key string", pcLike, {"\x7f"}, {ch(control::backspace)}},
        {"a printable byte begins no key string", pcLike, {"~\x0b"}, {ch('~'), ch(control::ctrlK)}},
        {"nor a UTF-8 lead byte", pcLike, {"\xc3\xa9"}, {ch(0x82)}},
        {"a byte that begins no UTF-8 character", pcLike, {"\xff\xa1"}, {ext(scan::up)}},
        {"in an 8-bit locale a character", pcLikeEightBit, {"\xff\xa1"}, {ch(0xFF), ch(0xA1)}},
        {"a string led by the last C1 byte", eightBitEnd, {"1\2371\234"}, {ch('1'), ext(scan::end)}},
        {"the first byte after the C1 range is a character", eightBitEnd, {"\240"}, {ch(0xA0)}},
    };
    for (const Row& row : rows) EXPECT_EQ(decodeAll(thenX(row.script), row.settings), thenX(row.keys)) << row.what;

    // These two stand outside the table because its loop adds a key after the script, and here the
    // input has to end in the middle of a string. The unfinished start gives no key, as it does
    // after a timeout.
    EXPECT_EQ(decodeAll({"\033[22"}, sunLike), Keys{}) << "cut by the end of the input";
    EXPECT_EQ(decodeAll({"\x01@"}, wyseLike), Keys{}) << "cut by the end of the input";

    // Each further byte is awaited for the escape timeout, a lone Esc once.
    for (const auto& [bytes, timeouts] : {std::pair<std::string, std::vector<int>>{"\033[224z", {-1, 77, 77, 77, 77, 77}},
                                          {"\033", {-1, 77}}}) {
        // The pause keeps the source open after the last byte, so that a needless extra request
        // would show up in the list. ESC [ 2 2 4 z has six bytes: one wait without limit and five
        // of 77 ms, and none after z, since no entry goes on from there.
        ScriptedSource source({bytes, pause(1000)});
        DecoderSettings settings = sunLike;
        settings.escapeTimeoutMilliseconds = 77;
        KeyDecoder decoder(source, settings);
        EXPECT_TRUE(decoder.next(true).has_value());
        EXPECT_EQ(source.timeoutsAsked, timeouts) << visible(bytes);
    }
}

}  // namespace
}  // namespace vantrelo
