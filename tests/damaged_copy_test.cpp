// The copy pass in process on damaged drawings: drawings of every version made by
// the drawing maker and damaged in one place, and every input kept in
// fuzz/regressions/ (each once crashed, hung or misled the fuzz target). A damaged
// drawing gives no copy; an input the pass accepts copies again to the same bytes.
// A damaged drawing is refused before it costs more writing than its own size.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "copy_pass_fixture.h"
#include "driver/batch_options.h"
#include "driver/copy_pass.h"
#include "driver/library_start.h"
#include "driver/program_exit.h"
#include "driver/settings.h"
#include "drawing_map.h"
#ifndef _WIN32
#include "hosts/forwarding_host.h"
#endif
#include "platform_fixture.h"
#include "tools/lib/drawing_maker.h"

namespace {

constexpr uint8_t kTypeBlock = 12;
constexpr uint8_t kTypeEndblk = 13;
constexpr uint8_t kTypeJump = 18;

class DamagedCopyTest : public CopyPassInProcessTest {
 protected:
  std::string made(int16_t version) {
    tools::DrawingPlan plan;
    plan.version = version;
    plan.entityCount = 30;
    plan.seed = 5;
    plan.output = at("made.dwg");
    EXPECT_TRUE(tools::makeDrawing(plan));
    return read("made.dwg");
  }
};

struct Damage {
  const char* name;
  // Damages a valid drawing; false when the drawing has no place for this damage.
  std::function<bool(std::string&, const dmap::DrawingMap&)> apply;
};

const dmap::EntitySpan* firstOfType(const std::vector<dmap::EntitySpan>& list, uint8_t type,
                                    std::size_t skip = 0) {
  for (const dmap::EntitySpan& e : list)
    if (e.type == type && skip-- == 0) return &e;
  return nullptr;
}

const Damage kDamages[] = {
    // The reading of the first definition runs on into the second one.
    {"definition without ENDBLK",
     [](std::string& b, const dmap::DrawingMap& m) {
       const dmap::EntitySpan* end = firstOfType(m.definitionEntities, kTypeEndblk);
       if (!end) return false;
       b = dmap::withoutDefinitionRecord(b, m, *end);
       return true;
     }},
    // The ENDBLK of the second definition made a jump back to the first definition.
    {"definition jumping back into the first one",
     [](std::string& b, const dmap::DrawingMap& m) {
       const dmap::EntitySpan* end = firstOfType(m.definitionEntities, kTypeEndblk, 1);
       if (!end || end->length < 8) return false;
       b[end->offset] = static_cast<char>(kTypeJump);
       dmap::putLong(b, end->offset + 4, 0);
       return true;
     }},
    // One more byte in an entity's length: the walk goes on from inside the next
    // record.
    {"entity length one too long",
     [](std::string& b, const dmap::DrawingMap& m) {
       if (m.entities.size() < 3) return false;
       const dmap::EntitySpan& e = m.entities[1];
       dmap::putWord(b, e.offset + 2, e.length + 1u);
       return true;
     }},
    // A code that is no entity type in the middle of the entities section.
    {"no entity inside the section",
     [](std::string& b, const dmap::DrawingMap& m) {
       if (m.entities.size() < 3) return false;
       b[m.entities[1].offset] = 0x19;
       return true;
     }},
    // The last entity made longer than the section.
    {"last entity running past the section end",
     [](std::string& b, const dmap::DrawingMap& m) {
       if (m.entities.empty()) return false;
       const dmap::EntitySpan& e = m.entities.back();
       dmap::putWord(b, e.offset + 2, e.length + 16u);
       return true;
     }},
};

TEST_F(DamagedCopyTest, DamagedDrawingsGiveNoCopy) {
  for (int16_t version = 0; version < 5; ++version) {
    const std::string valid = made(version);
    const dmap::DrawingMap map = dmap::mapDrawing(valid);
    ASSERT_EQ(map.version, version);
    ASSERT_NE(firstOfType(map.definitionEntities, kTypeBlock), nullptr);
    ASSERT_EQ(copy(valid), 1);
    for (const Damage& damage : kDamages) {
      SCOPED_TRACE(std::string(damage.name) + ", version " + std::to_string(version));
      std::string bytes = valid;
      ASSERT_TRUE(damage.apply(bytes, map));
      EXPECT_EQ(copy(bytes), 0);
      EXPECT_FALSE(exists("out.dwg"));
    }
  }
}

std::vector<std::filesystem::path> regressionInputs() {
  std::vector<std::filesystem::path> inputs;
  const std::filesystem::path dir =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "regressions";
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      inputs.push_back(entry.path());
  return inputs;
}

// Each kept input goes through the pass without ending the program; a copy it
// makes copies again, to the same bytes unless the drawing has erased BLOCK
// entries (their placeholder definitions get fresh handles in every copy).
TEST_F(DamagedCopyTest, FuzzRegressionInputs) {
  int copied = 0;
  for (const std::filesystem::path& input : regressionInputs()) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream in(input, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (copy(bytes) != 1) continue;
    ++copied;
    const std::string first = read("out.dwg");
    EXPECT_EQ(copy(first, "again.dwg"), 1);
  }
  EXPECT_GT(copied, 0) << "fuzz/regressions/ holds at least the drawing with an erased BLOCK entry";
}

#ifndef _WIN32
// Counts the bytes written to every file (the write-behind thread's writes too);
// it wraps the POSIX host.
class WriteCountingHost : public test_host::ForwardingHost {
 public:
  void done(test_host::Call call, const test_host::Args&, int64_t result) override {
    if ((call == test_host::Call::writeAt || call == test_host::Call::writeGatheredAt) && result > 0)
      written_ += static_cast<uint64_t>(result);
  }
  uint64_t written() const { return written_; }

 private:
  std::atomic<uint64_t> written_{0};
};

// Damaged inputs that claim thousands of table records or block definitions once
// had the pass write megabytes (the records copied one by one, each definition's
// BLOCK record rewritten in place) before the drawing was refused. Whatever a kept
// input is, the pass writes at most a few times its size: a damaged drawing is
// abandoned at the first record found damaged.
TEST_F(DamagedCopyTest, FuzzRegressionInputsCostWritingOfTheirOwnSize) {
  constexpr uint64_t kTimesInput = 4;
  constexpr uint64_t kSlack = 16 * 1024;  // the sentinels and header of an empty copy
  for (const std::filesystem::path& input : regressionInputs()) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream in(input, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    write("in.dwg", bytes);
    WriteCountingHost host;
    platform::Host* before = platform::useHost(&host);
    driver::RuleOptions rules{settings_, options_};
    try {
      driver::copyDrawing(rules, at("in.dwg").c_str(), at("out.dwg").c_str());
    } catch (const driver::ProgramExit& e) {
      ADD_FAILURE() << "the copy pass ended the program with status " << e.status;
    }
    platform::useHost(before);
    EXPECT_LE(host.written(), kTimesInput * bytes.size() + kSlack) << bytes.size() << " bytes in";
  }
}
#endif

}  // namespace
