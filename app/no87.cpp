/*
 * Finds the first NO87 entry and returns a view into it, past the leading spaces, valid only while
 * that entry's storage lives.
 */
#include "app/no87.h"

#include <algorithm>

namespace vantrelo {

std::optional<std::string_view> no87Text(const char* const* environment) {
    constexpr std::string_view name = "NO87=";
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        if (!text.starts_with(name)) continue;
        text.remove_prefix(name.size());
        // An all-blank value gives npos, which min cuts to the whole length.
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        if (text.empty()) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

}  // namespace vantrelo
