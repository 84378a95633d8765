// resetDrawingDefaults: the default drawing state of HeaderRecord (the values of a
// new "AC1009" drawing). Every field is 0 except those in the table below.
#include <cstddef>
#include <cstring>
#include <string>

#include "dwg/header_record.h"
#include "dwg/library.h"
#include "header/header_defaults.h"

namespace dwg {
namespace {

// Fills a HeaderRecord with its starting values from a table built at compile time. Each row pairs
// a field's byte offset and size with one value, and the macros take both numbers from the record
// itself. The build checks that the rows fit their fields. At run time setDrawingDefaults zeroes
// the record and then copies the rows in, so a field that starts at 0 needs no row.
enum class DefaultKind : uint8_t { Reals, Integer, Text };

struct FieldDefault {
  uint16_t field;
  uint16_t size;
  DefaultKind kind;
  // Only the member that matches kind is read: reals, integer or text.
  double reals[3];
  int32_t integer;
  const char* text;
};

// Values left out become 0, and the field's size decides how many of the three are copied.
constexpr FieldDefault reals(std::size_t f, std::size_t size, double a, double b = 0, double c = 0) {
  return {static_cast<uint16_t>(f), static_cast<uint16_t>(size), DefaultKind::Reals, {a, b, c}, 0, nullptr};
}
constexpr FieldDefault integer(std::size_t f, std::size_t size, int32_t v) {
  return {static_cast<uint16_t>(f), static_cast<uint16_t>(size), DefaultKind::Integer, {}, v, nullptr};
}
constexpr FieldDefault text(std::size_t f, std::size_t size, const char* t) {
  return {static_cast<uint16_t>(f), static_cast<uint16_t>(size), DefaultKind::Text, {}, 0, t};
}

// Expands to two arguments, offset and size, which fill the first two parameters of the helpers
// above.
#define TALVIREN_AT(name) offsetof(HeaderRecord, name), sizeof(HeaderRecord::name)
#define REALS(name, ...) reals(TALVIREN_AT(name), __VA_ARGS__)
#define INT(name, v) integer(TALVIREN_AT(name), v)
#define TEXT(name, t) text(TALVIREN_AT(name), t)

constexpr double kHuge = 1e20;

// Defaults other than zero, in HeaderRecord order.
// clang-format off
constexpr FieldDefault kDefaults[] = {
  TEXT(menuName, "acad"), TEXT(versionText, "AC1009"),
  INT(hdr192, 1), INT(hdr3D9, 1), INT(hdr2E3, 1), INT(hdr31B, 32767), INT(hdr31D, 32767),
  INT(hdr52C, -1), INT(hdr510, -1), INT(hdr520, 1), INT(hdr51E, 5), INT(hdr3A2, 2),
  REALS(hdr3C5, 25.4), INT(hdr3A3, 1), REALS(hdr1AB, 0.18), REALS(hdr1E3, 0.09),
  REALS(hdr1BB, 0.38), REALS(hdr1C3, 0.18), REALS(hdr1B3, 0.0625), REALS(hdr6AB, 0.09),
  REALS(hdr3CD, 1.0), REALS(hdr1A3, 1.0), INT(hdr3A4, 1), REALS(hdr5DF, 1.0), INT(hdr1F5, 1),
  INT(hdr1F6, 1), REALS(hdr1DB, 0.18), INT(hdr130, 2),
  REALS(hdr078, kHuge, kHuge, kHuge), REALS(hdr090, -kHuge, -kHuge, -kHuge),
  INT(hdr341, 1), INT(hdr12C, 1), REALS(hdr45B, 50.0), REALS(hdr0B8, 12.0, 9.0), REALS(hdr132, 1.0),
  INT(hdr164, 2), INT(hdr166, 4), INT(hdr6A9, 16), INT(hdr3ED, 1),
  REALS(hdr637, -kHuge, -kHuge, -kHuge), REALS(hdr64F, -kHuge, -kHuge, -kHuge), REALS(hdr677, 12.0, 9.0),
  INT(hdr076, 1), INT(hdr62F, -1), REALS(hdr5FF, 1.0, 0.0, 0.0), REALS(hdr617, 0.0, 1.0, 0.0),
  INT(hdr12A, 1), INT(hdr537, 3), INT(hdr539, 70), REALS(hdr17A, 0.1), REALS(hdr0EA, 1.0, 1.0),
  INT(hdr3D5, 8), INT(hdr50C, 6), INT(hdr4FC, 6), INT(hdr4FE, 6), INT(hdr4FA, 6), INT(hdr4F6, 6),
  INT(hdr4F8, 6), REALS(hdr13A, 0.2), INT(hdr631, 1), REALS(hdr142, 0.05), INT(hdr158, 3020),
  INT(hdr50E, 1), REALS(hdr413, 1.0, 0.0, 0.0), REALS(hdr42B, 0.0, 1.0, 0.0), INT(hdr33F, 1),
  REALS(hdr0C8, 6.591288, 4.579184, 0.0), REALS(hdr0E0, 9.158369), REALS(hdr239, 0.0, 0.0, 1.0),
  INT(hdr51C, 1),
  TEXT(clayerName, "0"), TEXT(celtypeName, "CONTINUOUS"), TEXT(dimstyleName, "*UNNAMED"),
  TEXT(textstyleName, "STANDARD"),
};
// clang-format on

#undef TALVIREN_AT
#undef REALS
#undef INT
#undef TEXT

constexpr bool fits(const FieldDefault& f) {
  switch (f.kind) {
    // One, two or three doubles of 8 bytes each.
    case DefaultKind::Reals: return f.size == 8 || f.size == 16 || f.size == 24;
    case DefaultKind::Integer: return f.size == 1 || f.size == 2;
    // Strictly less, so that a zero byte remains after the text: "AC1009" has 6 characters and
    // needs at least 7 bytes.
    case DefaultKind::Text: return std::char_traits<char>::length(f.text) < f.size;
  }
  return false;
}
constexpr bool allFit() {
  for (const FieldDefault& f : kDefaults)
    if (!fits(f)) return false;
  return true;
}
// A row with an unsuitable size stops the build, which is why apply has no run-time size checks.
static_assert(allFit());

void apply(const FieldDefault& f, uint8_t* at) {
  switch (f.kind) {
    case DefaultKind::Reals: std::memcpy(at, f.reals, f.size); return;
    case DefaultKind::Integer:
      if (f.size == 1) {
        *at = static_cast<uint8_t>(f.integer);
      } else {
        // Narrowed first so that exactly two bytes are copied; memcpy also works where the field
        // is not aligned.
        auto w = static_cast<int16_t>(f.integer);
        std::memcpy(at, &w, sizeof w);
      }
      return;
    // Copies no terminator: it is the zero left by the memset in setDrawingDefaults.
    case DefaultKind::Text: std::memcpy(at, f.text, std::strlen(f.text)); return;
  }
}

}  // namespace

void setDrawingDefaults(HeaderRecord& h) {
  // Must come before the rows, since it would wipe them and the texts rely on its zeros.
  std::memset(&h, 0, sizeof h);
  for (const FieldDefault& f : kDefaults) apply(f, reinterpret_cast<uint8_t*>(&h) + f.field);
}

}  // namespace dwg
