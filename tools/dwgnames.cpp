// dwgnames: lists the names TALVIREN can change in drawings -- the menu name, the
// font of every text style and the path of every xref -- so a user can see what a
// run will find and what it changed.
//
//   dwgnames DRAWING...
#include <cstdio>

#include "driver/library_start.h"
#include "tools/lib/name_report.h"

namespace {

void printReport(const char* name, const tools::DrawingNameReport& report) {
  std::printf("%s\n  menu: %s\n", name, report.menu.c_str());
  for (const std::string& font : report.fonts) std::printf("  font: %s\n", font.c_str());
  for (std::size_t i = 0; i < report.definitionXrefs.size(); ++i) {
    if (report.definitionXrefs[i].empty()) continue;
    std::printf("  xref: %s%s\n", report.definitionXrefs[i].c_str(),
                report.definitionXrefErased[i] ? " (erased)" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: dwgnames DRAWING...\n", stderr);
    return 2;
  }
  if (!driver::startLibrary()) {
    std::fputs("dwgnames: the drawing library cannot start\n", stderr);
    driver::stopLibrary();
    return 1;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    tools::DrawingNameReport report = tools::readDrawingNames(argv[i]);
    if (!report.opened) {
      std::printf("%s: cannot be read as a drawing\n", argv[i]);
      status = 1;
      continue;
    }
    printReport(argv[i], report);
  }
  driver::stopLibrary();
  return status;
}
