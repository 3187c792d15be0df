// Key events written short in tests (ch('a'), ext(scan::up), escKey), and
// readably in GoogleTest's messages ("chr 0x61", "ext 0x48", "break").
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "terminal/key_event.h"

namespace vantrelo {

// This sits in KeyEvent's own namespace, not in support, because GoogleTest finds PrintTo by
// argument-dependent lookup.
inline void PrintTo(const KeyEvent& event, std::ostream* out) {
    char text[24];
    switch (event.kind) {
        case KeyEvent::Kind::breakKey: std::snprintf(text, sizeof text, "break"); break;
        case KeyEvent::Kind::terminalChanged: std::snprintf(text, sizeof text, "changed"); break;
        case KeyEvent::Kind::pasteBegin: std::snprintf(text, sizeof text, "paste{"); break;
        case KeyEvent::Kind::pasteEnd: std::snprintf(text, sizeof text, "}paste"); break;
        default:
            // A kind without a case above lands here and prints as chr, so a new kind of event
            // needs its own case to be told apart in messages.
            std::snprintf(text, sizeof text, "%s 0x%02X", event.kind == KeyEvent::Kind::extended ? "ext" : "chr", event.code);
    }
    *out << text;
}

namespace support {

// The cast keeps the low eight bits, so ch(0x161) is the same event as ch(0x61).
inline KeyEvent ch(int code) { return KeyEvent::character(static_cast<std::uint8_t>(code)); }
inline KeyEvent ext(int code) { return KeyEvent::extended(static_cast<std::uint8_t>(code)); }
inline const KeyEvent escKey = ch(control::escape);
inline const KeyEvent breakKey = KeyEvent::breakKey();
using Keys = std::vector<KeyEvent>;

}  // namespace support
}  // namespace vantrelo
