// mkdrawing: writes a valid drawing of any version through the library's own
// writer (see tools/lib/drawing_maker.h), of a requested size or entity count,
// deterministic from a seed.
//
//   mkdrawing [-v AC1009] [-s 200M | -n 5000] [-r seed] OUTPUT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/library_start.h"
#include "dwg/library.h"
#include "tools/lib/drawing_maker.h"

namespace {

void usage() {
  std::fputs(
      "Usage: mkdrawing [-v AC1002|AC1003|AC1004|AC1006|AC1009] [-s SIZE[K|M|G] | -n ENTITIES]\n"
      "                 [-r SEED] OUTPUT\n",
      stderr);
}

// "200M" -> 209715200.
bool parseSize(const char* text, int64_t& size) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || value < 0) return false;
  double unit = 1;
  switch (*end) {
    case 'k': case 'K': unit = 1024.0; ++end; break;
    case 'm': case 'M': unit = 1024.0 * 1024; ++end; break;
    case 'g': case 'G': unit = 1024.0 * 1024 * 1024; ++end; break;
    default: break;
  }
  if (*end) return false;
  size = static_cast<int64_t>(value * unit);
  return true;
}

bool parseArguments(int argc, char** argv, tools::DrawingPlan& plan) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "-v" && hasValue) {
      plan.version = dwg::lookupVersion(argv[++i]);
      if (plan.version < 0) return false;
    } else if (a == "-s" && hasValue) {
      if (!parseSize(argv[++i], plan.targetSize)) return false;
    } else if (a == "-n" && hasValue) {
      plan.entityCount = std::strtoll(argv[++i], nullptr, 10);
    } else if (a == "-r" && hasValue) {
      plan.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a[0] != '-' && plan.output.empty()) {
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
