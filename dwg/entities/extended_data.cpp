// The extended-data pass-through (copyExtendedData) and the item-by-item filling
// of the extended-data output buffer (resetExtendedData, appendExtendedDataItem).
#include "entities/extended_data.h"

#include <cstring>

#include "entities/entities.h"

namespace dwg {
namespace {

// How the value of a group code is encoded after the code byte.
enum class ValueForm : uint8_t {
  // Also the result for a code that no range lists: the item is then its code byte alone.
  None,
  Text,
  IndexOrText,
  Brace,
  Bytes,
  Handle,
  Point,
  Real,
  Word,
  Long
};

struct CodeRange {
  int16_t first, last;
  ValueForm form;
};
// Both ends of a range are included, so 1012 is a Point, while 1020 lies in a gap and gets None.
constexpr CodeRange kValueForms[] = {
    {1000, 1000, ValueForm::Text},  {1001, 1001, ValueForm::IndexOrText},
    {1002, 1002, ValueForm::Brace}, {1003, 1003, ValueForm::IndexOrText},
    {1004, 1004, ValueForm::Bytes}, {1005, 1005, ValueForm::Handle},
    {1010, 1013, ValueForm::Point}, {1040, 1042, ValueForm::Real},
    {1070, 1070, ValueForm::Word},  {1071, 1071, ValueForm::Long},
};

ValueForm formOf(int16_t code) {
  for (const CodeRange& r : kValueForms)
    if (code >= r.first && code <= r.last) return r.form;
  return ValueForm::None;
}

// Copies the bytes out because the value is a plain byte array with no promised alignment for a
// double; k counts doubles, so k = 2 reads bytes 16 to 23.
double realAt(const uint8_t* value, int k) {
  double v;
  std::memcpy(&v, value + 8 * k, sizeof v);
  return v;
}

bool putShortText(WriteCursor& out, const uint8_t* value) {
  // The bound keeps the scan inside the value when its text fills it without a terminating zero.
  const std::size_t n = strnlen(reinterpret_cast<const char*>(value), kExtendedDataValueSize);
  if (n > 0xFF) return false;
  return out.putByte(static_cast<uint8_t>(n)) && out.putBytes(value, n);
}

}  // namespace

bool encodeExtendedDataItem(WriteCursor& out, const ExtendedDataItem& item, bool dwgOutput) {
  const uint8_t* v = item.value;
  // Code 1071 is stored as 71. This byte is already in the cursor when a value is refused below,
  // so a caller must discard the cursor's bytes on false.
  if (!out.putByte(static_cast<uint8_t>(item.code - 1000))) return false;
  switch (formOf(item.code)) {
    case ValueForm::None:
      return true;
    case ValueForm::Text:
      return putShortText(out, v);
    case ValueForm::IndexOrText:
      return dwgOutput ? out.putWord(static_cast<uint16_t>(v[0] | (v[1] << 8)))
                       : putShortText(out, v);
    case ValueForm::Brace:
      return out.putByte(v[0] == '{' ? 0 : 1);
    case ValueForm::Bytes:
      return out.putByte(item.length) && out.putBytes(v, item.length);
    case ValueForm::Handle:
      return out.putBytes(v, 8);
    case ValueForm::Point:
      return out.putReal(realAt(v, 0)) && out.putReal(realAt(v, 1)) && out.putReal(realAt(v, 2));
    case ValueForm::Real:
      return out.putReal(realAt(v, 0));
    case ValueForm::Word:
      return out.putWord(static_cast<uint16_t>(v[0] | (v[1] << 8)));
    case ValueForm::Long:
      // The top byte is widened before its shift, since 0x80 or more shifted by 24 as an int would
      // reach the sign bit.
      return out.putLong(static_cast<uint32_t>(v[0] | (v[1] << 8) | (v[2] << 16)) |
                         (static_cast<uint32_t>(v[3]) << 24));
  }
  return false;
}

namespace format {

void copyExtendedData(SharedRecords& L) {
  if (!L.inputExtendedData || !L.outputExtendedData) return;
  // A length beyond the buffer passes on nothing rather than a cut-off item.
  const uint16_t n =
      L.inputExtendedDataLength <= kExtendedDataBufferSize ? L.inputExtendedDataLength : 0;
  std::memcpy(L.outputExtendedData, L.inputExtendedData, n);
  L.outputExtendedDataEnd = n;
}

void resetExtendedData(SharedRecords& L) { L.outputExtendedDataEnd = 0; }

int16_t appendExtendedDataItem(DrawingRecord& d) {
  SharedRecords& L = *d.shared;
  // An end past the buffer would make the unsigned room computed below wrap to a huge size.
  if (!L.outputExtendedData || !L.extendedDataItem ||
      L.outputExtendedDataEnd > kExtendedDataBufferSize)
    return 0;
  WriteCursor out(L.outputExtendedData + L.outputExtendedDataEnd,
                  kExtendedDataBufferSize - L.outputExtendedDataEnd);
  if (!encodeExtendedDataItem(out, *L.extendedDataItem, d.format == 0)) return 0;
  // The end moves only after a whole item: from 10, a Word item (code byte and two bytes) takes it
  // to 13. After a failure it stays, so the next item overwrites the partial bytes.
  L.outputExtendedDataEnd = static_cast<uint16_t>(L.outputExtendedDataEnd + out.size());
  return 1;
}

}  // namespace format
}  // namespace dwg
