// mkarchive: fills an existing folder with drawings of mixed versions and random
// sizes (see tools/lib/archive_maker.h), deterministic from a seed.
//
//   mkarchive [-n 5000] [-s 20K-200K] [-r seed] FOLDER
#include <cstdio>
#include <string>

#include "driver/library_start.h"
#include "tools/lib/archive_maker.h"
#include "tools/lib/drawing_maker.h"
#include "tools/lib/tool_arguments.h"

namespace {

void usage() {
  std::fputs("Usage: mkarchive [-n COUNT] [-s MIN-MAX] [-r SEED] FOLDER\n"
             "  -n  number of drawings, at most 99999 (default 5000)\n"
             "  -s  range of file sizes, e.g. 20K-200K (the default)\n",
             stderr);
}

// Walks the arguments once, and ++i consumes an option's value so that it is not taken for the
// folder. Options that are not given leave the plan's defaults in place.
bool parseArguments(int argc, char** argv, tools::ArchivePlan& plan) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "-n" && hasValue) {
      if (!tools::parseCount(argv[++i], plan.count) || plan.count > 99999) return false;
    } else if (a == "-s" && hasValue) {
      if (!tools::parseSizeRange(argv[++i], plan.minSize, plan.maxSize)) return false;
      // Checking the upper end is enough, because parseSizeRange has already ensured that minSize
      // is not above it.
      if (plan.maxSize > tools::kMaxDrawingSize) return false;
    } else if (a == "-r" && hasValue) {
      if (!tools::parseSeed(argv[++i], plan.seed)) return false;
    } else if (!a.empty() && a[0] != '-' && plan.folder.empty()) {
      plan.folder = a;
    } else {
      // Reached by an unknown option, an option with no value after it, an empty argument or a
      // second folder.
      return false;
    }
  }
  return !plan.folder.empty();
}

}  // namespace

int main(int argc, char** argv) {
  tools::ArchivePlan plan;
  if (!parseArguments(argc, argv, plan)) {
    usage();
    // Bad arguments exit with 2, before the library is started; a failed start or a failed fill
    // exits with 1.
    return 2;
  }
  if (!driver::startLibrary()) {
    std::fputs("mkarchive: the drawing library cannot start\n", stderr);
    // stopLibrary is called even after a failed start.
    driver::stopLibrary();
    return 1;
  }
  bool ok = tools::makeArchive(plan);
  // Stopped before the result is looked at, so success and failure share the same shutdown.
  driver::stopLibrary();
  if (!ok) {
    std::fprintf(stderr, "mkarchive: cannot fill %s\n", plan.folder.c_str());
    return 1;
  }
  return 0;
}
