// Typed allocation of the library's records through the allocation seam
// (libraryAlloc / libraryFree), so that every record, buffer and pool of the
// library can be made to fail in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace dwg {

// Every allocation of the library goes through here, so tests can make the n-th
// allocation fail (failAllocationAfter(n): n more allocations succeed, then all fail;
// -1 switches failure injection off).
void* libraryAlloc(std::size_t size);
void libraryFree(void* p);
void failAllocationAfter(int n);

// A value-initialized T, or nullptr when the allocation fails.
template <typename T>
T* newRecord() {
  void* p = libraryAlloc(sizeof(T));
  return p ? new (p) T{} : nullptr;
}

// Releases a record made by newRecord and clears the pointer; nothing when null.
template <typename T>
void deleteRecord(T*& p) {
  if (!p) return;
  p->~T();
  libraryFree(p);
  p = nullptr;
}

// A zeroed byte buffer, or nullptr.
inline uint8_t* newBuffer(std::size_t size) { return static_cast<uint8_t*>(libraryAlloc(size)); }

inline void deleteBuffer(uint8_t*& p) {
  libraryFree(p);
  p = nullptr;
}

}  // namespace dwg
