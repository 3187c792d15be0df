// The key strings of one terminal, each with what it gives: a key event, or
// nothing (a key the system has no event for, consumed whole and dropped).
// Built once at start-up from the terminal's description; the decoder asks
// it, byte by byte, whether what it has read is a key string or the start of
// one. Sorted, so that both questions are one binary search.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_event.h"

namespace vantrelo {

struct KeyString {
    std::string bytes;
    std::optional<KeyEvent> event;  // none: consumed and dropped
};

class KeyTable {
public:
    // Of several strings with the same bytes, the first one given stays.
    // Empty strings are left out.
    explicit KeyTable(std::vector<KeyString> strings);

    struct Match {
        const KeyString* exact = nullptr;  // the string that is exactly these bytes
        bool longer = false;               // a longer string begins with them
    };
    Match find(std::string_view bytes) const;

    // Some string begins with this byte.
    bool begins(unsigned char byte) const { return firstBytes_[byte]; }

private:
    std::vector<KeyString> strings_;  // sorted by their bytes, each bytes once
    std::bitset<256> firstBytes_;
};

}  // namespace vantrelo
