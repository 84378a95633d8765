// Reads back the names the path rules change from a drawing on disk (see
// tools/lib/name_report.h), starting and stopping the library around the read.
#pragma once

#include <string>

#include "driver/library_start.h"
#include "tools/lib/name_report.h"

namespace content {

using Names = tools::DrawingNameReport;

inline Names read(const std::string& path) {
  Names names;
  if (driver::startLibrary()) names = tools::readDrawingNames(path.c_str());
  driver::stopLibrary();
  return names;
}

}  // namespace content
