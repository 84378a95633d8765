// Number arguments of the tools.
#include "tools/lib/tool_arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tools {
namespace {

// The result 0 marks an unknown suffix, which parseSize turns into a refusal.
double unitOf(char suffix) {
  switch (suffix) {
    case 'k': case 'K': return 1024.0;
    case 'm': case 'M': return 1024.0 * 1024;
    case 'g': case 'G': return 1024.0 * 1024 * 1024;
    default: return 0;
  }
}

}  // namespace

bool parseSize(const char* text, int64_t& size) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  // Written as a negated comparison so that NaN, which strtod accepts, is refused along with
  // negative values.
  if (end == text || !(value >= 0)) return false;
  double unit = 1;
  if (*end) {
    unit = unitOf(*end);
    // One suffix letter may follow the number: "20K" passes, "20KB" fails on the B.
    if (unit == 0 || end[1]) return false;
  }
  double bytes = value * unit;
  // Keeps the cast below in range, as int64 ends near 9.22e18; infinity is stopped here too.
  if (bytes >= 9.2e18) return false;
  size = static_cast<int64_t>(bytes);
  return true;
}

bool parseSizeRange(const char* text, int64_t& low, int64_t& high) {
  const char* dash = std::strchr(text, '-');
  if (dash == nullptr) return parseSize(text, low) && parseSize(text, high);
  // Splits at the first dash: "20K-200K" gives "20K" and "200K". A leading dash leaves an empty
  // first part, which parseSize refuses.
  std::string first(text, dash);
  return parseSize(first.c_str(), low) && parseSize(dash + 1, high) && low <= high;
}

bool parseCount(const char* text, int64_t& count) {
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text, &end, 10);
  // Overflow shows up only in errno, which is why it is cleared before the call.
  if (end == text || *end || errno || value < 0) return false;
  count = value;
  return true;
}

bool parseSeed(const char* text, uint64_t& seed) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  // strtoull takes a minus sign and wraps, so "-1" would otherwise become 18446744073709551615.
  if (end == text || *end || errno || text[0] == '-') return false;
  seed = value;
  return true;
}

}  // namespace tools
