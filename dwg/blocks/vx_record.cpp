// VX record codec.
#include "blocks/vx_record.h"

#include <algorithm>
#include <cstring>

#include "io/crc.h"
#include "io/cursor.h"

namespace dwg {

VxRecord decodeVxRecord(const uint8_t* record, std::size_t size) {
  // A short record leaves the tail of this buffer zero; a longer one is cut to 43 bytes.
  uint8_t full[kVxRecordSize] = {};
  std::memcpy(full, record, std::min(size, kVxRecordSize));
  ReadCursor in(full, sizeof full);
  // Zeroing also sets name[32], which terminates a name that fills all 32 bytes.
  VxRecord vx{};
  vx.flag = in.u8();
  in.bytes(vx.name, kVxNameSize);
  vx.refIndex = in.i16();
  vx.viewportAddress = in.u32();
  vx.nextIndex = in.u16();
  return vx;
}

void encodeVxRecord(const VxRecord& vx, uint8_t* record) {
  WriteCursor out(record, kVxRecordSize);
  out.putByte(vx.flag);
  // Bytes after the first zero are written as zeros, whatever the name buffer holds there.
  const void* end = std::memchr(vx.name, 0, kVxNameSize);
  std::size_t n =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - vx.name) : kVxNameSize;
  out.putBytes(vx.name, n);
  out.putZeros(kVxNameSize - n);
  out.putWord(static_cast<uint16_t>(vx.refIndex));
  out.putLong(vx.viewportAddress);
  out.putWord(vx.nextIndex);
  // Room for the CRC, which sealRecord computes over the 41 bytes before it.
  out.putZeros(2);
  sealRecord(record, kVxRecordSize, kSealVx);
}

void setVxNextIndex(uint8_t* record, uint16_t nextIndex) {
  record[kVxNextOffset] = static_cast<uint8_t>(nextIndex);
  record[kVxNextOffset + 1] = static_cast<uint8_t>(nextIndex >> 8);
  // The CRC covers bytes 39 and 40, so changing them outdates the old seal.
  sealRecord(record, kVxRecordSize, kSealVx);
}

}  // namespace dwg
