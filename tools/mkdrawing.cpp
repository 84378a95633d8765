// mkdrawing: writes a valid drawing of any version through the library's own
// writer (see tools/lib/drawing_maker.h), of a requested size or entity count,
// deterministic from a seed. It streams: memory does not grow with the size.
//
//   mkdrawing [-v AC1009] [-s 200M | -n 5000] [-r seed] [-b blocks] [-k] OUTPUT
#include <cstdio>
#include <string>

#include "driver/library_start.h"
#include "dwg/library.h"
#include "tools/lib/drawing_maker.h"
#include "tools/lib/tool_arguments.h"

namespace {

void usage() {
  std::fputs(
      "Usage: mkdrawing [-v AC1002|AC1003|AC1004|AC1006|AC1009] [-s SIZE[K|M|G] | -n ENTITIES]\n"
      "                 [-r SEED] [-b BLOCKS] [-k] OUTPUT\n"
      "  -s  size of the whole file (at most 2000M); -n  number of entities (default 200)\n"
      "  -b  block definitions beyond the fixed five (at most 32000), on top of the size\n"
      "  -k  entities mostly of the smallest records (lines, points, vertices)\n",
      stderr);
}

bool parseArguments(int argc, char** argv, tools::DrawingPlan& plan) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "-v" && hasValue) {
      plan.version = dwg::lookupVersion(argv[++i]);
      if (plan.version < 0) return false;
    } else if (a == "-s" && hasValue) {
      if (!tools::parseSize(argv[++i], plan.targetSize)) return false;
      if (plan.targetSize > tools::kMaxDrawingSize) return false;
    } else if (a == "-n" && hasValue) {
      if (!tools::parseCount(argv[++i], plan.entityCount)) return false;
    } else if (a == "-b" && hasValue) {
      int64_t blocks = 0;
      if (!tools::parseCount(argv[++i], blocks) || blocks > tools::kMaxExtraBlocks) return false;
      plan.extraBlocks = static_cast<int32_t>(blocks);
    } else if (a == "-k") {
      plan.smallRecords = true;
    } else if (a == "-r" && hasValue) {
      if (!tools::parseSeed(argv[++i], plan.seed)) return false;
    } else if (!a.empty() && a[0] != '-' && plan.output.empty()) {
      plan.output = a;
    } else {
      return false;
    }
  }
  return !plan.output.empty();
}

}  // namespace

int main(int argc, char** argv) {
  tools::DrawingPlan plan;
  if (!parseArguments(argc, argv, plan)) {
    usage();
    return 2;
  }
  if (!driver::startLibrary()) {
    std::fputs("mkdrawing: the drawing library cannot start\n", stderr);
    driver::stopLibrary();
    return 1;
  }
  bool ok = tools::makeDrawing(plan);
  driver::stopLibrary();
  if (!ok) {
    std::fprintf(stderr, "mkdrawing: cannot write %s\n", plan.output.c_str());
    return 1;
  }
  return 0;
}
