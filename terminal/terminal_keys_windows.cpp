// What the console's keys mean on Windows: the key decoder reads the bytes
// the terminal makes of each key event (console_key_bytes_windows.h), the PC
// keyboard's two-character form, through one table:
//
//   0, then a scan code        the extended key of that scan code
//   ESC, DEL, 0x80 … 0x9F      the character of that code (the grammar would
//                              read them as the start of a sequence, Del or
//                              a C1 control)
//
// Every other byte is the character of its code, as the decoder's rules for
// a locale that is not UTF-8 have it (0xFD, which no key gives, included).
#include "terminal/terminal_keys.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/code_page_437.h"

namespace vantrelo {
namespace {

std::shared_ptr<const KeyTable> keyTableOfConsole() {
    std::vector<KeyString> strings;
    for (int code = 1; code <= 0xFF; ++code) {
        strings.push_back({std::string{'\0', static_cast<char>(code)}, KeyEvent::extended(static_cast<std::uint8_t>(code))});
    }
    std::vector<std::uint8_t> characters{0x1B, 0x7F};
    for (int code = 0x80; code <= 0x9F; ++code) characters.push_back(static_cast<std::uint8_t>(code));
    for (const std::uint8_t code : characters) {
        strings.push_back({std::string(1, static_cast<char>(code)), KeyEvent::character(code)});
    }
    return std::make_shared<const KeyTable>(std::move(strings));
}

}  // namespace

// The console gives a key's bytes at once: a sequence is never waited for.
DecoderSettings decoderSettingsOf(const Terminal&) {
    DecoderSettings settings;
    settings.eraseCharacter = 0;
    settings.utf8 = false;
    settings.fromUnicode = codePage437FromUnicode;
    settings.escapeTimeoutMilliseconds = 0;
    settings.keys = keyTableOfConsole();
    return settings;
}

}  // namespace vantrelo
