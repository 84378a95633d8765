// Number arguments of the tools: sizes with a K, M or G suffix ("200M"), size
// ranges ("20K-200K") and plain counts, each refused when malformed.
#pragma once

#include <cstdint>

namespace tools {

// "200M" -> 209715200, "1.5K" -> 1536; false for anything else, a negative value
// or a size beyond int64.
bool parseSize(const char* text, int64_t& size);
// "20K-200K" -> 20480 and 204800; a single size gives both; false when the low
// end is above the high end.
bool parseSizeRange(const char* text, int64_t& low, int64_t& high);
// A decimal count of at least 0; false for anything else.
bool parseCount(const char* text, int64_t& count);
// A decimal unsigned 64-bit number.
bool parseSeed(const char* text, uint64_t& seed);

}  // namespace tools
