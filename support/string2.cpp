// The String class. The assertion texts and line numbers are part of the
// program's output and are kept as constants, independent of where the checks
// stand in this file.
#include "support/string2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <istream>
#include <ostream>

#include "support/memory.h"

namespace support {
namespace {

constexpr const char* kSourceName = "STRING2.CPP";
constexpr const char* kBlockCheck = "sPtr != 0";
constexpr int kLineConstruct = 15;
constexpr int kLineCopy = 25;
constexpr int kLineAssign = 45;
constexpr int kLineAppend = 60;
constexpr int kLineIndex = 100;
constexpr int kLineSubRange = 110;
constexpr int kLineSubBlock = 123;
constexpr std::streamsize kWordWidth = 100;  // a word of at most 99 characters

// The cap is applied before the cast, because a length above 32767 would not fit in int16_t. A
// length of 40000 gives 32767, and 12 stays 12.
int16_t cappedLength(std::size_t length) {
  return static_cast<int16_t>(length > static_cast<std::size_t>(String::kMaxLength)
                                  ? String::kMaxLength
                                  : length);
}

// The sum is formed in size_t, so the longest text, 32767, asks for 32768 bytes without
// overflowing. The result may be null; callers test it before they write to it.
char* newBlock(int16_t length) {
  return static_cast<char*>(allocateBlock(static_cast<std::size_t>(length) + 1));
}

}  // namespace

// Flushing stdout first puts earlier program output ahead of the message. _Exit runs no
// destructors or exit handlers and need not flush streams, so both are flushed by hand.
void stringAssertionFailed(const char* expression, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, kSourceName, line);
  std::fflush(stderr);
  std::_Exit(3);
}

// Overwrites sPtr without releasing it, so an object that already owns a block must release that
// block first, as assignment does. The text is copied by count, and `line` only tells the
// assertion message which caller failed.
void String::adopt(const char* text, int16_t textLength, int line) {
  length = textLength;
  sPtr = newBlock(length);
  if (sPtr == nullptr) stringAssertionFailed(kBlockCheck, line);
  std::memcpy(sPtr, text, static_cast<std::size_t>(length));
  sPtr[length] = '\0';
}

String::String(const char* text) { adopt(text, cappedLength(std::strlen(text)), kLineConstruct); }

String::String(const String& other) { adopt(other.sPtr, other.length, kLineCopy); }

String::~String() { releaseBlock(sPtr); }

const String& String::operator=(const String& other) {
  // This test has to come before the release: for the same object, releasing sPtr would free the
  // very text that is about to be copied.
  if (&other == this) {
    std::fputs("Attempted assignment of a String to itself\n", stdout);
    return *this;
  }
  releaseBlock(sPtr);
  adopt(other.sPtr, other.length, kLineAssign);
  return *this;
}

// Appends only what still fits under kMaxLength. With length 32760 and 20 characters to add, 7 are
// taken and the new length is 32767.
const String& String::operator+=(const String& other) {
  int16_t added = cappedLength(static_cast<std::size_t>(kMaxLength - length));
  if (other.length < added) added = other.length;
  int16_t newLength = static_cast<int16_t>(length + added);
  char* block = newBlock(newLength);
  if (block == nullptr) stringAssertionFailed(kBlockCheck, kLineAppend);
  std::memcpy(block, sPtr, static_cast<std::size_t>(length));
  // `other` may be this object: its text is still the old block here.
  std::memcpy(block + length, other.sPtr, static_cast<std::size_t>(added));
  block[newLength] = '\0';
  releaseBlock(sPtr);
  sPtr = block;
  length = newLength;
  return *this;
}

// The six operators below all rest on this one result, so they cannot contradict each other. Case
// matters, and the comparison ends at the first zero byte even if length counts further.
int String::compare(const String& other) const { return std::strcmp(sPtr, other.sPtr); }
bool String::operator==(const String& other) const { return compare(other) == 0; }
bool String::operator!=(const String& other) const { return compare(other) != 0; }
bool String::operator<(const String& other) const { return compare(other) < 0; }
bool String::operator>(const String& other) const { return compare(other) > 0; }
bool String::operator>=(const String& other) const { return compare(other) >= 0; }
bool String::operator<=(const String& other) const { return compare(other) <= 0; }

// The terminator is out of bounds here, so an empty String has no valid subscript. The reference
// points into the current block and dangles after the next += or assignment.
char& String::operator[](int16_t subscript) {
  if (!(subscript >= 0 && subscript < length))
    stringAssertionFailed("subscript >= 0 && subscript < length", kLineIndex);
  return sPtr[subscript];
}

const char& String::operator[](int16_t subscript) const {
  if (!(subscript >= 0 && subscript < length))
    stringAssertionFailed("subscript >= 0 && subscript < length", kLineIndex);
  return sPtr[subscript];
}

// An index equal to length fails too, so nothing can be taken from an empty String. On "PLAN.DWG",
// (0, 4) gives "PLAN", while (5, 0) and (5, 9) both give "DWG".
String String::operator()(int16_t index, int16_t subLength) const {
  if (!(index >= 0 && index < length && subLength >= 0))
    stringAssertionFailed("index >= 0 && index < length && subLength >= 0", kLineSubRange);
  int16_t rest = static_cast<int16_t>(length - index);
  int16_t taken = (subLength == 0 || subLength > rest) ? rest : subLength;
  // The private constructor takes the block as it is, null included, so the check follows on
  // sub.sPtr.
  String sub(newBlock(taken), taken);
  if (sub.sPtr == nullptr) stringAssertionFailed("sub.sPtr != 0", kLineSubBlock);
  std::memcpy(sub.sPtr, sPtr + index, static_cast<std::size_t>(taken));
  sub.sPtr[taken] = '\0';
  return sub;
}

std::ostream& operator<<(std::ostream& out, const String& s) { return out << s.sPtr; }

std::istream& operator>>(std::istream& in, String& s) {
  char word[kWordWidth] = {};
  in >> std::setw(kWordWidth) >> word;
  // The rest of a word longer than 99 characters stays in the stream for the next read. When no
  // word can be read, the buffer is empty and so is the String.
  s = String(word);
  return in;
}

}  // namespace support
