/*
 * Judges UTF-8 by byte ranges alone: the lead byte fixes the length and the second byte's range,
 * take() checks and adds each later byte, and characterAtStartOf drives both over a text.
 */
#include "terminal/utf8.h"

namespace vantrelo::utf8 {

std::optional<CharacterInProgress> CharacterInProgress::startedBy(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return CharacterInProgress(2, lead & 0x1Fu, 0x80, 0xBF);
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would give a code point under U+0800; after 0xED one
        // above 0x9F gives a surrogate.
        return CharacterInProgress(3, lead & 0x0Fu, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF);
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return CharacterInProgress(4, lead & 0x07u, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF);
    }
    return std::nullopt;
}

bool CharacterInProgress::take(std::uint8_t byte) {
    if (complete() || byte < low_ || byte > high_) return false;
    // For C3 A9 the lead left 3, and 3 << 6 | 0x29 is U+00E9.
    codePoint_ = codePoint_ << 6 | static_cast<char32_t>(byte & 0x3F);
    ++taken_;
    // Only the second byte's range depends on the lead.
    low_ = 0x80;
    high_ = 0xBF;
    return true;
}

bool isLeadByte(std::uint8_t byte) { return byte >= 0xC2 && byte <= 0xF4; }

std::optional<Character> characterAtStartOf(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) return Character{lead, 1};
    std::optional<CharacterInProgress> character = CharacterInProgress::startedBy(lead);
    if (!character) return std::nullopt;
    std::size_t length = 1;
    for (; !character->complete(); ++length) {
        // The size is tested first, so a character cut short is never read past the text's end.
        if (length == text.size() || !character->take(static_cast<std::uint8_t>(text[length]))) return std::nullopt;
    }
    return Character{character->codePoint(), length};
}

}  // namespace vantrelo::utf8
