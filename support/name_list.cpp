// The list of drawing names.
#include "support/name_list.h"

#include <algorithm>
#include <cstring>

#include "support/memory.h"
#include "support/text_compare.h"

namespace support {

// Keeps texts in one array of entries and, beside it, a map from each folded text to its array
// position. Both add and contains search through the map, while get works on the index stored in
// the entry. The list owns the array and every text copy, so clear releases both and empties the
// map with them.
NameList::~NameList() { clear(); }

namespace {

std::string foldedKey(const char* text) {
  std::string key(text);
  for (char& c : key) c = upperAscii(c);
  return key;
}

}  // namespace

const NameList::Entry* NameList::find(const char* text) const {
  auto it = positions_.find(foldedKey(text));
  return it == positions_.end() ? nullptr : &entries_[it->second];
}

void NameList::indexEntries() {
  positions_.clear();
  for (int16_t i = 0; i < count_; ++i) positions_.emplace(foldedKey(entries_[i].text), i);
}

int16_t NameList::add(const char* text) {
  if (failed_) return 0;
  if (const Entry* known = find(text)) return static_cast<int16_t>(known - entries_);
  // The count is a signed 16-bit number: a full list behaves as one that cannot grow.
  Entry* grown = count_ == INT16_MAX ? nullptr
                                     : static_cast<Entry*>(allocateBlock(sizeof(Entry) *
                                                                         (count_ + 1u)));
  if (grown == nullptr) {
    failed_ = true;
    return 0;
  }
  // The first add has no old array, and the test keeps memcpy from being given a null source.
  if (count_ > 0) std::memcpy(grown, entries_, sizeof(Entry) * static_cast<unsigned>(count_));
  releaseBlock(entries_);
  entries_ = grown;
  std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(allocateBlock(size));
  // The array already has its extra slot here, but count_ is not raised, so no loop reads the
  // unfilled entry and clear does not release it.
  if (copy == nullptr) {
    failed_ = true;
    return count_;
  }
  std::memcpy(copy, text, size);
  entries_[count_] = Entry{copy, count_};
  positions_.emplace(foldedKey(copy), count_);
  return count_++;
}

const char* NameList::get(int16_t index) const {
  // Until the list is sorted, the entry with stored index i stands at position i.
  if (index >= 0 && index < count_ && entries_[index].index == index) return entries_[index].text;
  // After a sort an entry may stand anywhere, so its stored index is searched for one by one.
  for (int16_t i = 0; i < count_; ++i)
    if (entries_[i].index == index) return entries_[i].text;
  return nullptr;
}

bool NameList::contains(const char* text) const { return find(text) != nullptr; }

void NameList::sort() {
  // Entries move whole, so each text keeps the index it got when added.
  std::sort(entries_, entries_ + count_, [](const Entry& a, const Entry& b) {
    return std::strcmp(a.text, b.text) < 0;
  });
  // Sorting changes the positions the map holds; without the rebuild find would point at other
  // entries.
  indexEntries();
}

void NameList::clear() {
  for (int16_t i = 0; i < count_; ++i) releaseBlock(entries_[i].text);
  releaseBlock(entries_);
  entries_ = nullptr;
  count_ = 0;
  positions_.clear();
}

}  // namespace support
