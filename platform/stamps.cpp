// DOS date and time of an open file: the file's modification time in local time.
// Times before 1980 read as 1 January 1980 00:00:00, times after 2107 as
// 31 December 2107 23:59:58 (the range of the DOS date); odd seconds round down.
#include <algorithm>
#include <ctime>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace platform {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;
constexpr uint32_t kEarliestStamp = (((0u << 9) | (1u << 5) | 1u) << 16);
constexpr uint32_t kLatestStamp = ((((kLastYear - kFirstYear) << 9) | (12u << 5) | 31u) << 16) |
                                  ((23u << 11) | (59u << 5) | 29u);

struct DosFields {
  int year, month, day, hour, minute, second;
};

DosFields unpack(uint32_t stamp) {
  const uint32_t date = stamp >> 16;
  const uint32_t time = stamp & 0xFFFFu;
  return {static_cast<int>(date >> 9) + kFirstYear, static_cast<int>((date >> 5) & 0x0F),
          static_cast<int>(date & 0x1F),            static_cast<int>(time >> 11),
          static_cast<int>((time >> 5) & 0x3F),     static_cast<int>(time & 0x1F) * 2};
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool valid(const DosFields& f) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (f.month < 1 || f.month > 12 || f.day < 1) return false;
  const int days = kDays[f.month - 1] + ((f.month == 2 && isLeap(f.year)) ? 1 : 0);
  return f.day <= days && f.hour <= 23 && f.minute <= 59 && f.second <= 58;
}

}  // namespace

bool getFileStamp(int handle, uint32_t& stamp) {
  Host& host = currentHost();
  HostFileInfo info;
  if (host.infoOf(handle, info) != 0) return false;
  std::tm local{};
  const int64_t when = info.modified.seconds;
  // A time too far out for the calendar lies beyond one end of the DOS range.
  const int year =
      host.localTime(when, local) ? local.tm_year + 1900 : (when < 0 ? 0 : kLastYear + 1);
  if (year < kFirstYear) {
    stamp = kEarliestStamp;
  } else if (year > kLastYear) {
    stamp = kLatestStamp;
  } else {
    const uint32_t date = (static_cast<uint32_t>(year - kFirstYear) << 9) |
                          (static_cast<uint32_t>(local.tm_mon + 1) << 5) | static_cast<uint32_t>(local.tm_mday);
    const uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) |
                          (static_cast<uint32_t>(local.tm_min) << 5) |
                          static_cast<uint32_t>(std::min(local.tm_sec, 59) / 2);  // 60: a leap second
    stamp = (date << 16) | time;
  }
  return true;
}

bool setFileStamp(int handle, uint32_t stamp) {
  const DosFields fields = unpack(stamp);
  if (!valid(fields)) return false;
  std::tm local{};
  local.tm_year = fields.year - 1900;
  local.tm_mon = fields.month - 1;
  local.tm_mday = fields.day;
  local.tm_hour = fields.hour;
  local.tm_min = fields.minute;
  local.tm_sec = fields.second;
  local.tm_isdst = -1;
  Host& host = currentHost();
  int64_t when = 0;
  if (!host.fromLocalTime(local, when)) return false;
  return host.setModified(handle, when) == 0;
}

}  // namespace platform
