// Bytes readable in a failure message: ESC as \E, the other controls, DEL and
// the bytes above ASCII as \xNN, the printable ASCII characters as they are.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo::support {

inline std::string visible(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1B) {
            text += "\\E";
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 15];
        }
    }
    return text;
}

}  // namespace vantrelo::support
