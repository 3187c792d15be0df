// The environment variable NO87: the first environment entry that begins
// with exactly "NO87=" (capital letters) counts. Its value, without its
// leading blanks (spaces only), is written to standard output with CR LF
// before anything else; an empty or all-blank value writes nothing.
#pragma once

#include <optional>
#include <string_view>

namespace vantrelo {

// The text to write for an environment (a null-terminated list of NAME=value
// entries), or none.
std::optional<std::string_view> no87Text(const char* const* environment);

}  // namespace vantrelo
