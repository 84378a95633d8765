// String: the program's small owning text class. The settings file reader hands
// every line and value it finds to its caller as a String. Every allocation and
// every precondition is guarded by an assertion that names the source file
// STRING2.CPP and a fixed line number; a failed assertion ends the program with
// exit status 3.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace support {

class String {
 public:
  // The longest text a String holds (its length is a signed 16-bit count); a
  // longer text is cut to this many characters.
  static constexpr int16_t kMaxLength = INT16_MAX;

  String(const char* text = "");
  String(const String& other);
  ~String();

  // Assigning a String to itself prints a notice and changes nothing.
  const String& operator=(const String& other);
  const String& operator+=(const String& other);

  bool operator!() const { return length == 0; }
  bool operator==(const String& other) const;
  bool operator!=(const String& other) const;
  bool operator<(const String& other) const;
  bool operator>(const String& other) const;
  bool operator>=(const String& other) const;
  bool operator<=(const String& other) const;

  char& operator[](int16_t subscript);
  const char& operator[](int16_t subscript) const;
  // The subLength characters from index on; subLength 0, or one that reaches
  // past the end, gives the characters from index to the end.
  String operator()(int16_t index, int16_t subLength) const;

  const char* c_str() const { return sPtr; }
  int16_t size() const { return length; }

  friend std::ostream& operator<<(std::ostream& out, const String& s);
  // Skips white space and reads one word of at most 99 characters.
  friend std::istream& operator>>(std::istream& in, String& s);

 private:
  // Takes over a block of length + 1 bytes (the sub-string result).
  String(char* block, int16_t blockLength) : sPtr(block), length(blockLength) {}
  int compare(const String& other) const;
  void adopt(const char* text, int16_t textLength, int line);

  char* sPtr;      // the text and its terminator, in a block of length + 1 bytes
  int16_t length;  // characters, terminator not counted
};

// Reports a failed assertion of the String class and ends the program (status 3).
[[noreturn]] void stringAssertionFailed(const char* expression, int line);

}  // namespace support
