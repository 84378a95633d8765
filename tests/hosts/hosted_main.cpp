// The program on a host for tests: the real run, with the failing host beneath
// the DOS layer. TALVIREN_TEST_FAULT="N:kind" fails the Nth call of the run
// (worker processes included), "N:kind:call[@folder]" the Nth call of one name
// (tests/hosts/failing_host.h); TALVIREN_TEST_REPORT names a file that receives,
// at the end, the number of calls of the run, the call that was failed and the
// count of each kind of call. TALVIREN_TEST_LOG names a file that receives the
// operation log of the run (tests/hosts/recording_host.h); TALVIREN_TEST_NO_LINK=1
// refuses every second name (link) as a file system without hard links does;
// TALVIREN_TEST_SYNC_APART=1 refuses the sync of the whole file system, as a file
// system that cannot be synced whole does, so that each file is synced alone;
// TALVIREN_TEST_PAUSE="N:call:path" holds the run at the Nth call of that name
// until the file `path` exists (tests/hosts/failing_host.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/program.h"
#include "hosts/recording_host.h"

namespace {

void writeReport(const char* path, const test_host::SharedCounts& counts) {
  std::FILE* out = path ? std::fopen(path, "w") : nullptr;
  if (out == nullptr) return;
  std::fprintf(out, "calls %llu\n", static_cast<unsigned long long>(counts.calls.load()));
  const int which = counts.injectedCall.load();
  std::fprintf(out, "injected %llu %s\n", static_cast<unsigned long long>(counts.injected.load()),
               counts.injected.load() != 0 ? test_host::kCallNames[which] : "-");
  for (int c = 0; c < test_host::kCallCount; ++c)
    std::fprintf(out, "%s %llu\n", test_host::kCallNames[c],
                 static_cast<unsigned long long>(counts.byCall[c].load()));
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t at = 0;
  test_host::Fault fault = test_host::Fault::none;
  test_host::Choice choice;
  test_host::SharedCounts* counts = test_host::mapSharedCounts();
  test_host::Pause pause;
  if (counts == nullptr ||
      !test_host::parsePlan(std::getenv("TALVIREN_TEST_FAULT"), at, fault, choice) ||
      !test_host::parsePause(std::getenv("TALVIREN_TEST_PAUSE"), pause)) {
    std::fprintf(stderr,
                 "talviren_hosted: bad TALVIREN_TEST_FAULT or TALVIREN_TEST_PAUSE, or no shared "
                 "memory\n");
    return 125;
  }
  // Never destroyed: the C library flushes streams at the very end.
  const char* log = std::getenv("TALVIREN_TEST_LOG");
  const char* noLink = std::getenv("TALVIREN_TEST_NO_LINK");
  const char* apart = std::getenv("TALVIREN_TEST_SYNC_APART");
  auto* host = new test_host::RecordingHost(*counts, at, fault, log ? log : "",
                                            noLink && std::strcmp(noLink, "1") == 0, choice,
                                            apart && std::strcmp(apart, "1") == 0);
  host->pauseAt(pause);
  platform::useHost(host);
  const int status = driver::runProgram(argc, argv, driver::libraryProgramSteps());
  writeReport(std::getenv("TALVIREN_TEST_REPORT"), *counts);
  return status;
}
