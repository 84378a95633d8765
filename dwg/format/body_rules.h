// The vocabulary of the body layouts: in which versions a field exists, which
// options bit announces it, and what decides on writing whether it is written.
// Every body is one sequence of steps in this vocabulary, run by BodyReader to
// decode and by BodyWriter to encode (body_io.h), so the two directions share one
// description of each layout.
#pragma once

#include <cstdint>

#include "dwg/tables.h"

namespace dwg {

// An inclusive range of version indices.
struct Versions {
  int16_t from;
  int16_t to;
  constexpr bool has(int16_t v) const { return from <= v && v <= to; }
};

inline constexpr Versions kAllVersions{AC1002, AC1009};
inline constexpr Versions kFromAC1003{AC1003, AC1009};
inline constexpr Versions kAC1003ToAC1004{AC1003, AC1004};
inline constexpr Versions kFromAC1006{AC1006, AC1009};
inline constexpr Versions kOnlyAC1006{AC1006, AC1006};
inline constexpr Versions kOnlyAC1009{AC1009, AC1009};

// An optional field: present in `versions` when `bit` of the options word is set.
// On writing, the field is written (and the bit set) when its value differs from
// the default, unless the step gives its own rule (Written, Given).
struct Opt {
  uint16_t bit;
  Versions versions;
};
constexpr Opt opt(uint16_t bit, Versions versions = kAllVersions) { return Opt{bit, versions}; }

// The writer's rule for an optional field when it is not "differs from the
// default": the field is written exactly when `yes`. The reader ignores it.
struct Written {
  bool yes;
};

// An optional field that comes with a given-flag of its own: the reader sets the
// flag to 1 when it reads the field, the writer writes the field when the flag is
// not 0. F is int16_t for the reader and const int16_t for the writer.
template <class F>
struct Given {
  F& flag;
};
template <class F>
Given<F> given(F& flag) {
  return Given<F>{flag};
}

}  // namespace dwg
