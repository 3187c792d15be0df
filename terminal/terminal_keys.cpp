#include "terminal/terminal_keys.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/code_page_437.h"

namespace vantrelo {
namespace {

KeyEvent extended(std::uint8_t code) { return KeyEvent::extended(code); }

enum class Modifier { none, shift, ctrl, alt };

// F1 … F12 with a modifier.
KeyEvent functionKey(int number, Modifier modifier) {
    static constexpr std::array<std::array<std::uint8_t, 2>, 4> elevenAndTwelve = {{
        {scan::f11, scan::f12},
        {scan::shiftF11, scan::shiftF12},
        {scan::ctrlF11, scan::ctrlF12},
        {scan::altF11, scan::altF12},
    }};
    static constexpr std::array<std::uint8_t, 4> firstOfTen = {scan::f1, scan::shiftF1, scan::ctrlF1, scan::altF1};
    const auto row = static_cast<std::size_t>(modifier);
    if (number > 10) return extended(elevenAndTwelve[row][static_cast<std::size_t>(number - 11)]);
    return extended(static_cast<std::uint8_t>(firstOfTen[row] + number - 1));
}

// kf13 … kf63 in ncurses' numbering; none for the keys without an event.
std::optional<KeyEvent> highFunctionKey(int number) {
    const int group = (number - 1) / 12, key = (number - 1) % 12 + 1;
    switch (group) {
        case 1: return functionKey(key, Modifier::shift);
        case 2: return functionKey(key, Modifier::ctrl);
        case 4: return functionKey(key, Modifier::alt);
        default: return std::nullopt;  // Ctrl+Shift, Alt+Shift
    }
}

// The bytes the terminal sends: the compiled entry's 0x80 stands for NUL.
std::string sentBytes(std::string_view compiled) {
    std::string bytes(compiled);
    for (char& byte : bytes) {
        if (static_cast<unsigned char>(byte) == 0x80) byte = '\0';
    }
    return bytes;
}

// The bytes of a string and a typed x after them, then the end of the input.
class StringSource final : public KeyByteSource {
public:
    explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
    ByteRead nextByte(int) override {
        if (read < bytes_.size()) return ByteRead::of(static_cast<unsigned char>(bytes_[read++]));
        if (read++ == bytes_.size()) return ByteRead::of('x');
        return ByteRead::endOfInput();
    }
    std::size_t read = 0;

private:
    std::string_view bytes_;
};

// The built-in grammar reads exactly these bytes as one sequence, and drops
// it or gives one key for it: the x after them is not taken into it, and the
// key comes once the last byte is read, not before (NUL + 0x8B is Ctrl+2 and
// a dropped byte, not one key).
bool grammarTakesWhole(std::string_view bytes) {
    StringSource source(bytes);
    KeyDecoder decoder(source, {});
    std::optional<KeyEvent> event = decoder.next(true);
    if (event && event->kind == KeyEvent::Kind::extended) {
        if (source.read != bytes.size() || decoder.hasPendingBytes()) return false;
        event = decoder.next(true);
    }
    return event == KeyEvent::character('x') && !decoder.next(true);
}

}  // namespace

std::shared_ptr<const KeyTable> keyTableOf(const TerminfoEntry& entry) {
    std::vector<KeyString> strings;
    const auto add = [&](const char* name, KeyEvent event) {
        if (const std::optional<std::string_view> bytes = entry.key(name)) strings.push_back({sentBytes(*bytes), event});
    };
    add("kbs", KeyEvent::character(control::backspace));
    add("kent", KeyEvent::character(control::enter));
    add("kcuu1", extended(scan::up));
    add("kcud1", extended(scan::down));
    add("kcuf1", extended(scan::right));
    add("kcub1", extended(scan::left));
    add("khome", extended(scan::home));
    add("kend", extended(scan::end));
    add("kich1", extended(scan::insert));
    add("kdch1", extended(scan::del));
    add("kpp", extended(scan::pageUp));
    add("knp", extended(scan::pageDown));
    add("kcbt", extended(scan::shiftTab));
    for (int number = 1; number <= 12; ++number) {
        add(("kf" + std::to_string(number)).c_str(), functionKey(number, Modifier::none));
    }
    if (!entry.key("kf10")) add("kf0", functionKey(10, Modifier::none));
    add("kLFT5", extended(scan::ctrlLeft));
    add("kRIT5", extended(scan::ctrlRight));
    add("kHOM5", extended(scan::ctrlHome));
    add("kEND5", extended(scan::ctrlEnd));
    add("kPRV5", extended(scan::ctrlPageUp));
    add("kNXT5", extended(scan::ctrlPageDown));
    const std::optional<std::string_view> f13 = entry.key("kf13");
    const bool vt220Numbering = f13 && (*f13 == "\x1b[25~" || *f13 == "\x9b" "25~");
    for (int number = 13; number <= 63; ++number) {
        const std::optional<KeyEvent> event =
            vt220Numbering ? number <= 20 ? std::optional(functionKey(number - 10, Modifier::shift)) : std::nullopt
                           : highFunctionKey(number);
        if (event) add(("kf" + std::to_string(number)).c_str(), *event);
    }
    add("ka1", extended(scan::home));
    add("ka3", extended(scan::pageUp));
    add("kc1", extended(scan::end));
    add("kc3", extended(scan::pageDown));

    // The keys without an event, where the grammar would type their bytes.
    for (const auto& [name, compiled] : entry.keys) {
        if (name == "kmous" || compiled.size() < 2) continue;
        std::string bytes = sentBytes(compiled);
        if (!grammarTakesWhole(bytes)) strings.push_back({std::move(bytes), std::nullopt});
    }
    return std::make_shared<const KeyTable>(std::move(strings));
}

namespace {

std::shared_ptr<const KeyTable> keyTableOfTerminal() {
    const std::optional<TerminfoEntry> entry = terminfoOfTerminal();
    if (!entry) return nullptr;
    return keyTableOf(*entry);
}

}  // namespace

DecoderSettings decoderSettingsOf(const Terminal& terminal) {
    DecoderSettings settings;
    settings.eraseCharacter = terminal.eraseCharacter();
    settings.utf8 = terminal.utf8();
    settings.fromUnicode = codePage437FromUnicode;
    settings.escapeTimeoutMilliseconds = escapeTimeoutFrom(std::getenv("ESCDELAY"));
    settings.keys = keyTableOfTerminal();
    return settings;
}

}  // namespace vantrelo
