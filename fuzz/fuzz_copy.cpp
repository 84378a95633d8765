// Fuzz target: arbitrary bytes as a drawing through the whole copy pass (open,
// every section copied into an output drawing, finish), with every rule switched
// to a mode that asks nothing. A crash, a hang, a sanitizer report or a write
// error on the scratch folder is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/batch_options.h"
#include "driver/copy_pass.h"
#include "driver/library_start.h"
#include "driver/program_exit.h"
#include "driver/settings.h"

namespace {

std::string gInput;
std::string gOutput;
driver::Settings gSettings;
driver::BatchOptions gOptions;

void setUp() {
  char pattern[] = "/tmp/talviren-fuzz-XXXXXX";
  if (!::mkdtemp(pattern)) std::abort();
  gInput = std::string(pattern) + "/IN.DWG";
  gOutput = std::string(pattern) + "/IN.$$$";
  // /X: fonts and xrefs stripped, the menu kept; nothing is asked.
  gOptions.pathMode = driver::PathMode::PartialReset;
  gOptions.stripXrefPaths = true;
  if (!driver::startLibrary()) std::abort();
  std::atexit(driver::stopLibrary);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(gInput.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  driver::RuleOptions rules{gSettings, gOptions};
  try {
    driver::copyDrawing(rules, gInput.c_str(), gOutput.c_str());
  } catch (const driver::ProgramExit&) {
    // A write error while the scratch folder has room means the writer was asked
    // for something it cannot encode: that is a finding too.
    std::abort();
  }
  std::remove(gOutput.c_str());
  return 0;
}
