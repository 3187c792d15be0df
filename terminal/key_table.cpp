#include "terminal/key_table.h"

#include <algorithm>

namespace vantrelo {

KeyTable::KeyTable(std::vector<KeyString> strings) {
    std::erase_if(strings, [](const KeyString& string) { return string.bytes.empty(); });
    // A stable sort keeps the first of equal strings first; unique keeps it.
    std::stable_sort(strings.begin(), strings.end(),
                     [](const KeyString& a, const KeyString& b) { return a.bytes < b.bytes; });
    const auto duplicates = std::unique(strings.begin(), strings.end(),
                                        [](const KeyString& a, const KeyString& b) { return a.bytes == b.bytes; });
    strings.erase(duplicates, strings.end());
    strings_ = std::move(strings);
    for (const KeyString& string : strings_) firstBytes_.set(static_cast<unsigned char>(string.bytes.front()));
}

KeyTable::Match KeyTable::find(std::string_view bytes) const {
    // std::string orders its bytes as unsigned char, so every string that
    // begins with `bytes` follows it directly.
    auto at = std::lower_bound(strings_.begin(), strings_.end(), bytes,
                               [](const KeyString& string, std::string_view key) { return string.bytes < key; });
    Match match;
    if (at != strings_.end() && at->bytes == bytes) match.exact = &*at++;
    match.longer = at != strings_.end() && at->bytes.size() > bytes.size() && at->bytes.starts_with(bytes);
    return match;
}

}  // namespace vantrelo
