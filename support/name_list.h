// NameList: the growable list of texts in which the batch collects the drawings
// it will process. Texts are kept in the order they were added; a text that equals
// an entry with the letters a to z compared without case is not added again. Each
// entry is found again by the index it received when it was added.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace support {

class NameList {
 public:
  NameList() = default;
  ~NameList();
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  // Index of the entry that holds the text. When the list cannot grow it sets
  // `failed` and answers 0; when the text cannot be copied it sets `failed` and
  // answers the current count; after a failure nothing more is added.
  int16_t add(const char* text);
  int16_t count() const { return count_; }
  bool failed() const { return failed_; }
  // Text of the entry whose stored index is `index`, or nullptr.
  const char* get(int16_t index) const;
  bool contains(const char* text) const;
  // Orders the entries by text, bytes compared as unsigned values, case significant.
  void sort();
  // Releases every text and the array; the failed flag stays as it is.
  void clear();

 private:
  struct Entry {
    char* text;
    int16_t index;
  };
  const Entry* find(const char* text) const;
  void indexEntries();

  Entry* entries_ = nullptr;
  int16_t count_ = 0;
  bool failed_ = false;
  // Position in entries_ of each text with the letters a to z folded to upper
  // case, so that a list of tens of thousands of drawings is built in linear time.
  std::unordered_map<std::string, int16_t> positions_;
};

}  // namespace support
