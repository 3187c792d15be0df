// The generated constants (tools/make_elementary_tables.cpp, `make
// elementary-tables`; the layout in real/elementary_table_layout.h): π and
// π / ln 2 as values of the format, the bits of 2/π of the reduction of sine
// and cosine, and the enclosure evaluation's constants at its first two
// precisions.
#pragma once

#include <array>
#include <cstdint>

#include "real/elementary_table_layout.h"
#include "real/extended_magnitude.h"

namespace vantrelo {

#include "real/elementary_tables.inc"

}  // namespace vantrelo
