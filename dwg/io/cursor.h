// Bounds-checked cursors over byte buffers: every drawing byte is decoded through a
// ReadCursor and every record is assembled through a WriteCursor. A failed read or
// put sets a sticky error, does not move the cursor, and makes every later call fail
// too, so a caller checks the error once per record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dwg {

// Little-endian loads and stores of whole words: one memory access on a
// little-endian host, byte by byte elsewhere.
template <class T>
inline T loadLittle(const uint8_t* p) {
  T v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    v = 0;
    for (std::size_t i = sizeof v; i-- > 0;) v = static_cast<T>((v << 8) | p[i]);
  }
  return v;
}
template <class T>
inline void storeLittle(uint8_t* p, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

// Copies n bytes; runs of up to 15 bytes (handles, short names) by fixed-size
// pieces, which the compiler turns into plain moves instead of a library call.
inline void copyBytes(uint8_t* dst, const uint8_t* src, std::size_t n) {
  if (n >= 16) {
    std::memcpy(dst, src, n);
    return;
  }
  if (n & 8) {
    std::memcpy(dst, src, 8);
    dst += 8;
    src += 8;
  }
  if (n & 4) {
    std::memcpy(dst, src, 4);
    dst += 4;
    src += 4;
  }
  if (n & 2) {
    std::memcpy(dst, src, 2);
    dst += 2;
    src += 2;
  }
  if (n & 1) *dst = *src;
}

class ReadCursor {
 public:
  ReadCursor() = default;
  ReadCursor(const uint8_t* data, std::size_t size) : begin_(data), pos_(data), end_(data + size) {}

  bool failed() const { return failed_; }
  std::size_t offset() const { return static_cast<std::size_t>(pos_ - begin_); }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  const uint8_t* position() const { return pos_; }

  // Moves to an absolute offset inside the buffer (the end is allowed).
  bool seek(std::size_t offset) {
    if (failed_ || offset > size()) return fail();
    pos_ = begin_ + offset;
    return true;
  }
  bool skip(std::size_t n) {
    if (!take(n)) return false;
    pos_ += n;
    return true;
  }
  uint8_t u8() {
    if (!take(1)) return 0;
    return *pos_++;
  }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  uint16_t u16() {
    if (!take(2)) return 0;
    const uint16_t v = loadLittle<uint16_t>(pos_);
    pos_ += 2;
    return v;
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() {
    if (!take(4)) return 0;
    const uint32_t v = loadLittle<uint32_t>(pos_);
    pos_ += 4;
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  double real() {
    if (!take(8)) return 0.0;
    const uint64_t bits = loadLittle<uint64_t>(pos_);
    pos_ += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  void point2(double* p) {
    p[0] = real();
    p[1] = real();
  }
  void point3(double* p) {
    p[0] = real();
    p[1] = real();
    p[2] = real();
  }
  // Copies n raw bytes; on failure the destination is left untouched.
  bool bytes(void* dst, std::size_t n) {
    if (!take(n)) return false;
    copyBytes(static_cast<uint8_t*>(dst), pos_, n);
    pos_ += n;
    return true;
  }
  // A string of the entity format: a word n, then n bytes. Copies at most
  // capacity - 1 of them and terminates; *truncated is set when bytes were cut.
  bool text(char* dst, std::size_t capacity, bool* truncated = nullptr) {
    uint16_t n = u16();
    if (failed_ || !take(n)) return false;
    std::size_t kept = n < capacity ? n : (capacity ? capacity - 1 : 0);
    if (capacity) {
      std::memcpy(dst, pos_, kept);
      dst[kept] = 0;
    }
    if (truncated) *truncated = kept < n;
    pos_ += n;
    return true;
  }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  bool take(std::size_t n) {
    if (failed_) return false;
    if (n > remaining()) return fail();
    return true;
  }

  const uint8_t* begin_ = nullptr;
  const uint8_t* pos_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool failed_ = false;
};

class WriteCursor {
 public:
  WriteCursor() = default;
  WriteCursor(uint8_t* data, std::size_t capacity) : begin_(data), pos_(data), end_(data + capacity) {}

  bool failed() const { return failed_; }
  std::size_t size() const { return static_cast<std::size_t>(pos_ - begin_); }
  std::size_t capacity() const { return static_cast<std::size_t>(end_ - begin_); }
  uint8_t* data() const { return begin_; }

  bool seek(std::size_t offset) {
    if (failed_ || offset > capacity()) return fail();
    pos_ = begin_ + offset;
    return true;
  }
  bool putByte(uint8_t v) {
    if (!room(1)) return false;
    uint8_t* p = pos_;
    *p = v;
    pos_ = p + 1;
    return true;
  }
  bool putWord(uint16_t v) {
    if (!room(2)) return false;
    uint8_t* p = pos_;
    storeLittle(p, v);
    pos_ = p + 2;
    return true;
  }
  bool putLong(uint32_t v) {
    if (!room(4)) return false;
    uint8_t* p = pos_;
    storeLittle(p, v);
    pos_ = p + 4;
    return true;
  }
  bool putReal(double v) {
    if (!room(8)) return false;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    uint8_t* p = pos_;
    storeLittle(p, bits);
    pos_ = p + 8;
    return true;
  }
  bool putPoint2(const double* p) { return putReal(p[0]) && putReal(p[1]); }
  bool putPoint3(const double* p) { return putReal(p[0]) && putReal(p[1]) && putReal(p[2]); }
  bool putBytes(const void* src, std::size_t n) {
    if (!room(n)) return false;
    uint8_t* p = pos_;
    copyBytes(p, static_cast<const uint8_t*>(src), n);
    pos_ = p + n;
    return true;
  }
  bool putZeros(std::size_t n) {
    if (!room(n)) return false;
    uint8_t* p = pos_;
    std::memset(p, 0, n);
    pos_ = p + n;
    return true;
  }
  // A string of the entity format: its length as a word, then its characters.
  bool putText(const char* text) {
    std::size_t n = std::strlen(text);
    if (n > 0xFFFF) return fail();
    return putWord(static_cast<uint16_t>(n)) && putBytes(text, n);
  }
  // Overwrites a word at an earlier offset (length fields, CRCs).
  bool patchWord(std::size_t offset, uint16_t v) {
    if (failed_ || offset + 2 > size()) return fail();
    storeLittle(begin_ + offset, v);
    return true;
  }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  bool room(std::size_t n) {
    if (failed_) return false;
    if (n > static_cast<std::size_t>(end_ - pos_)) return fail();
    return true;
  }

  uint8_t* begin_ = nullptr;
  uint8_t* pos_ = nullptr;
  uint8_t* end_ = nullptr;
  bool failed_ = false;
};

}  // namespace dwg
