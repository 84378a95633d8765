// Mutation test over the executable: valid drawings of every version (made by the
// project's drawing maker, and the sample drawings when present) are damaged the
// ways real files get damaged, and the real talviren runs on each one in a
// temporary folder with every Examine setting off and no input. For each mutant
// it must end within its time limit (a second of processor time; half a minute on
// the clock for a program that waits), never by a signal or a sanitizer report, and
// either
//  - rewrite the drawing (exit 0; the old bytes now in the backup) into one that
//    it reads back completely (a second run: exit 0, no damage reported), or
//  - refuse it (exit 2) with a line saying the drawing was left unchanged, the
//    drawing and its old backup byte for byte as they were, no temporary file.
// A file cut before the end of its content has lost part of the drawing and must
// be refused. The sanitizer build runs a reduced set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/library_start.h"
#include "drawing_map.h"
#include "exe_runner.h"
#include "platform_fixture.h"
#include "samples.h"
#include "tools/lib/drawing_maker.h"

#if defined(__SANITIZE_ADDRESS__)
#define TALVIREN_REDUCED_MUTANTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVIREN_REDUCED_MUTANTS 1
#endif
#endif

namespace {

// The limit is on the processor time of the run (the kernel ends the program with
// SIGXCPU past it), so a loaded test machine cannot turn a quick run into a
// failure; the wall-clock limit only catches a program that waits forever.
#ifdef TALVIREN_REDUCED_MUTANTS
constexpr bool kReduced = true;
constexpr int kProcessorSeconds = 3;  // sanitizers slow the program down
#else
constexpr bool kReduced = false;
constexpr int kProcessorSeconds = 1;
#endif
constexpr int kClockSeconds = 30;

constexpr const char* kExamineNothing =
    "[Menu]\nExamineMenu=False\n[Fonts]\nExamineFonts=False\n[Xrefs]\nExamineXrefs=False\n";
constexpr const char* kOldBackup = "an older backup of the drawing\n";
constexpr uint8_t kTypeBlock = 12;
constexpr uint8_t kTypeEndblk = 13;
constexpr uint8_t kTypeJump = 18;
constexpr int kVxTable = 9;

struct Mutant {
  std::string family;
  std::string where;
  std::string bytes;
  bool mustRefuse = false;
};

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

class MutantSet {
 public:
  MutantSet(const std::string& original, const dmap::DrawingMap& map)
      : original_(original), map_(map), random_(0x7A1u + static_cast<unsigned>(original.size())) {}

  std::vector<Mutant> build() {
    addTruncations();
    addDirectoryFlips();
    addTableRecordFlips();
    addEntityHeaderChanges(map_.entities, "entity header");
    addEntityHeaderChanges(map_.definitionEntities, "definition entity header");
    addLengthWords();
    addSelfJumps();
    addMissingEndblk();
    addVxLoops();
    return std::move(mutants_);
  }

 private:
  uint32_t size() const { return static_cast<uint32_t>(original_.size()); }

  void add(const std::string& family, const std::string& where, std::string bytes,
           bool mustRefuse = false) {
    if (bytes == original_) return;
    mutants_.push_back({family, where, std::move(bytes), mustRefuse});
  }
  void flip(const std::string& family, uint32_t at, uint8_t mask) {
    if (at >= size()) return;
    std::string b = original_;
    b[at] = static_cast<char>(b[at] ^ mask);
    add(family, "byte " + hex(at) + " ^ " + hex(mask), b);
  }
  template <typename Put>
  void change(const std::string& family, const std::string& where, Put put,
              bool mustRefuse = false) {
    std::string b = original_;
    put(b);
    add(family, where, b, mustRefuse);
  }
  // Evenly spread picks of n out of `all` (all of them when n is larger).
  template <typename T>
  std::vector<T> spread(const std::vector<T>& all, std::size_t n) const {
    if (all.size() <= n) return all;
    std::vector<T> picked;
    for (std::size_t i = 0; i < n; ++i) picked.push_back(all[i * all.size() / n]);
    return picked;
  }

  void addTruncations() {
    std::set<uint32_t> boundaries = {0, 6, 0x14, 0x5E, 879, map_.entitiesStart, map_.entitiesEnd,
                                     map_.blocksStart, map_.blocksStart + map_.blocksSize,
                                     map_.extraStart, map_.contentEnd};
    for (const dmap::TableSpan& t : map_.tables) {
      boundaries.insert(t.start);
      boundaries.insert(t.end());
      if (map_.version == 4) boundaries.insert(t.start - 16);  // before its start sentinel
    }
    std::set<uint32_t> cuts;
    for (uint32_t b : boundaries)
      for (uint32_t c : {b - 1, b, b + 1})
        if (c < size()) cuts.insert(c);
    std::uniform_int_distribution<uint32_t> anywhere(0, size() - 1);
    for (int i = 0; i < (kReduced ? 6 : 40); ++i) cuts.insert(anywhere(random_));
    for (uint32_t c : cuts)
      add("truncated", "at " + hex(c), original_.substr(0, c), c < map_.contentEnd);
  }

  void addDirectoryFlips() {
    std::vector<uint32_t> offsets;
    for (uint32_t at = 0x06; at < 0x5E; ++at) offsets.push_back(at);
    for (const dmap::TableSpan& t : map_.tables)
      if (t.descriptorOffset >= 0x5E)
        for (uint32_t i = 0; i < 10; ++i) offsets.push_back(t.descriptorOffset + i);
    if (map_.version == 4)
      for (uint32_t i = 0; i < 2; ++i) offsets.push_back(dmap::kFirstVxIndexOffset + i);
    for (std::size_t i = 0; i < offsets.size(); i += kReduced ? 3 : 1) {
      flip("directory byte", offsets[i], 0xFF);
      if (!kReduced) {
        flip("directory byte", offsets[i], 0x01);
        flip("directory byte", offsets[i], 0x80);
      }
    }
  }

  void addTableRecordFlips() {
    for (const dmap::TableSpan& t : map_.tables) {
      if (t.count <= 0 || t.recordSize < 4) continue;
      std::set<int32_t> records = {t.count - 1};
      if (!kReduced) records.insert({0, t.count / 2});
      for (int32_t r : records) {
        std::set<uint32_t> at = {0, t.recordSize / 2u};
        if (!kReduced) at.insert({1u, t.recordSize - 3u, t.recordSize - 1u});
        for (uint32_t o : at) flip("table record", t.record(r) + o, 0xFF);
      }
    }
  }

  void addEntityHeaderChanges(const std::vector<dmap::EntitySpan>& all, const std::string& family) {
    for (const dmap::EntitySpan& e : spread(all, kReduced ? 4 : 16)) {
      const std::string where = "entity at " + hex(e.offset);
      change(family, where + ", type 25", [&](std::string& b) { b[e.offset] = 25; });
      flip(family, e.offset + 1, 0xFF);  // flags byte
      if (kReduced) continue;
      change(family, where + ", type 0", [&](std::string& b) { b[e.offset] = 0; });
      flip(family, e.offset, 0x80);      // erased bit
      flip(family, e.offset + 5, 0x7F);  // layer index, high byte
      flip(family, e.offset + 6, 0xFF);  // options word
      flip(family, e.offset + 7, 0xFF);
      flip(family, e.offset + 8, 0xFF);  // first byte after the fixed part
    }
  }

  void addLengthWords() {
    for (const auto* list : {&map_.entities, &map_.definitionEntities}) {
      for (const dmap::EntitySpan& e : spread(*list, kReduced ? 3 : 12)) {
        std::vector<uint32_t> lengths = {0, 0xFFFFu, e.length + 1u};
        if (!kReduced) lengths.insert(lengths.end(), {1u, 4u, 7u, e.length - 1u, 0x8000u});
        for (uint32_t n : lengths)
          change("entity length word", "entity at " + hex(e.offset) + " length " + hex(n),
                 [&](std::string& b) { dmap::putWord(b, e.offset + 2, n); });
      }
    }
    for (const dmap::TableSpan& t : map_.tables) {
      const std::string where = "table " + std::to_string(t.table);
      std::vector<uint32_t> sizes = {0, 0xFFFFu};
      if (!kReduced) sizes.insert(sizes.end(), {1u, t.recordSize - 1u, t.recordSize + 1u});
      for (uint32_t n : sizes)
        change("record size word", where + " size " + hex(n),
               [&](std::string& b) { dmap::putWord(b, t.descriptorOffset, n); });
      std::vector<uint32_t> counts = {static_cast<uint32_t>(t.count) + 1};
      if (!kReduced) counts.insert(counts.end(), {0x7FFFFFFFu, 0xFFFFFFFFu, 0x8000u, 32767u});
      for (uint32_t n : counts)
        change("entry count", where + " count " + hex(n),
               [&](std::string& b) { dmap::putLong(b, t.descriptorOffset + 2, n); });
    }
  }

  // A jump entity in place of an entity: to itself, back to its section's first
  // record (the walk comes back to the jump, or reads another definition), and
  // past the end of the file.
  void addSelfJumps() {
    for (bool definitions : {false, true}) {
      const auto& list = definitions ? map_.definitionEntities : map_.entities;
      const uint32_t base = definitions ? map_.blocksStart : 0;
      std::vector<dmap::EntitySpan> candidates;
      for (const dmap::EntitySpan& e : list)
        if (e.length >= 8) candidates.push_back(e);
      for (const dmap::EntitySpan& e : spread(candidates, kReduced ? 2 : 8)) {
        const uint32_t sectionStart = definitions ? map_.blocksStart : map_.entitiesStart;
        struct Target {
          std::string what;
          uint32_t address;
          bool mustRefuse;
        };
        // A definition's BLOCK replaced by a jump to the first definition reads as
        // that definition (definitions may share records through jumps): nothing
        // tells it from a drawing made so.
        std::vector<Target> targets = {{"itself", e.offset - base, true}};
        if (!kReduced) {
          targets.push_back({"its section start", sectionStart - base,
                             !definitions || e.type != kTypeBlock});
          targets.push_back({"past the end", size() + 100 - base, true});
        }
        for (const Target& target : targets)
          change("jump", std::string(definitions ? "definition " : "") + "entity at " +
                             hex(e.offset) + " jumps to " + target.what,
                 [&](std::string& b) {
                   b[e.offset] = static_cast<char>(kTypeJump);
                   dmap::putLong(b, e.offset + 4, target.address);
                 },
                 target.mustRefuse);
      }
    }
  }

  // An ENDBLK cut out of the block-definitions section: the definition simply has
  // no end, and reading on would take in the next one.
  void addMissingEndblk() {
    std::vector<dmap::EntitySpan> ends;
    for (const dmap::EntitySpan& e : map_.definitionEntities)
      if (e.type == kTypeEndblk) ends.push_back(e);
    for (const dmap::EntitySpan& e : spread(ends, kReduced ? 2 : 12)) {
      std::string b = dmap::withoutDefinitionRecord(original_, map_, e);
      add("definition without ENDBLK", "ENDBLK at " + hex(e.offset) + " removed", b, true);
    }
  }

  // "AC1009": the viewport chain made to loop (the last link back to the first
  // record, a record linked to itself) or to leave the table.
  void addVxLoops() {
    const dmap::TableSpan* vx = map_.table(kVxTable);
    if (!vx || vx->count < 2) return;
    const uint32_t first = dmap::wordAt(original_, dmap::kFirstVxIndexOffset);
    std::vector<uint32_t> chain;
    std::set<uint32_t> seen;
    for (uint32_t i = first; i != 0 && i < static_cast<uint32_t>(vx->count) && seen.insert(i).second;
         i = dmap::wordAt(original_, vx->record(static_cast<int32_t>(i)) + 39))
      chain.push_back(i);
    auto link = [&](uint32_t record, uint32_t next, const std::string& what) {
      change("VX chain", "record " + std::to_string(record) + " " + what, [&](std::string& b) {
        dmap::putWord(b, vx->record(static_cast<int32_t>(record)) + 39, next);
      });
    };
    if (!chain.empty()) {
      link(chain.back(), chain.front(), "links back to the first of the chain");
      link(chain.front(), chain.front(), "links to itself");
    }
    for (int32_t r = 1; r < vx->count; ++r) link(static_cast<uint32_t>(r), static_cast<uint32_t>(r), "links to itself");
    link(static_cast<uint32_t>(vx->count - 1), 0xFFFF, "links outside the table");
    change("VX chain", "first index outside the table", [&](std::string& b) {
      dmap::putWord(b, dmap::kFirstVxIndexOffset, 0x7FFF);
    });
  }

  const std::string& original_;
  const dmap::DrawingMap& map_;
  std::mt19937 random_;
  std::vector<Mutant> mutants_;
};

// A drawing to damage: made by the drawing maker, or a sample file.
struct Source {
  int16_t version;
  std::string sample;  // empty: made by the drawing maker
};

void PrintTo(const Source& s, std::ostream* os) {
  *os << (s.sample.empty() ? "made, version " + std::to_string(s.version) : s.sample);
}

std::string sourceName(const ::testing::TestParamInfo<Source>& info) {
  if (!info.param.sample.empty()) {
    std::string name;
    for (char c : info.param.sample)
      if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
  }
  return "made" + std::to_string(info.param.version);
}

std::vector<Source> allSources() {
  std::vector<Source> sources;
  for (int16_t v = 0; v < 5; ++v) {
    sources.push_back({v, ""});
    sources.push_back({v, samples::versions()[v] + "-plain.dwg"});
    sources.push_back({v, samples::versions()[v] + "-quirks.dwg"});
  }
  return sources;
}

struct Counts {
  int tried = 0, rewritten = 0, refused = 0;
  std::map<std::string, std::pair<int, int>> byFamily;  // rewritten, refused
};

class MutationTest : public TempDirTest, public ::testing::WithParamInterface<Source> {
 protected:
  std::string original() {
    const Source& s = GetParam();
    if (!s.sample.empty()) return read(samples::path(s.sample));
    EXPECT_TRUE(driver::startLibrary());
    tools::DrawingPlan plan;
    plan.version = s.version;
    plan.entityCount = 60;
    plan.seed = 11 + static_cast<uint64_t>(s.version);
    plan.output = at("made.dwg");
    EXPECT_TRUE(tools::makeDrawing(plan));
    driver::stopLibrary();
    return read("made.dwg");
  }
  std::string read(const std::string& path) const {
    std::ifstream in(path.find('/') == std::string::npos ? at(path) : path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  exe::Run run() {
    return exe::runLimited(TALVIREN_EXE, root_, {"plan"}, kProcessorSeconds, kClockSeconds);
  }

  // Checks one mutant and counts its outcome.
  void check(const Mutant& m, Counts& counts) {
    SCOPED_TRACE(m.family + ": " + m.where);
    write("plan.dwg", m.bytes);
    write("plan.bk1", kOldBackup);
    exe::Run first = run();
    ++counts.tried;
    if (std::getenv("TALVIREN_MUTATION_LOG"))
      std::printf("%-26s %-50s exit %d%s\n", m.family.c_str(), m.where.c_str(), first.status,
                  reasonLine(first.out).c_str());
    ASSERT_TRUE(healthy(first)) << first.out;
    ASSERT_FALSE(exists("plan.$$$")) << first.out;
    if (first.status == 0) {
      ++counts.rewritten;
      ++counts.byFamily[m.family].first;
      EXPECT_FALSE(m.mustRefuse) << "a drawing that lost part of its content was rewritten";
      EXPECT_TRUE(read("plan.bk1") == m.bytes) << "the backup is not the drawing as it was";
      exe::Run again = run();
      ASSERT_TRUE(healthy(again)) << again.out;
      EXPECT_EQ(again.status, 0) << "the rewritten drawing does not copy again:\n" << again.out;
      EXPECT_EQ(again.out.find("damaged"), std::string::npos) << again.out;
      return;
    }
    ++counts.refused;
    ++counts.byFamily[m.family].second;
    ASSERT_EQ(first.status, 2) << first.out;
    EXPECT_NE(first.out.find("left unchanged"), std::string::npos) << first.out;
    EXPECT_TRUE(read("plan.dwg") == m.bytes) << "a refused drawing was changed";
    EXPECT_EQ(read("plan.bk1"), kOldBackup) << "the backup of a refused drawing was changed";
  }

  // The line that says why a drawing was left unchanged (or the last line), for the log.
  static std::string reasonLine(const std::string& out) {
    std::size_t at = out.rfind("left unchanged");
    if (at == std::string::npos) at = out.find_last_not_of("\n");
    if (at == std::string::npos) return "";
    std::size_t start = out.find_last_of('\n', at);
    std::size_t end = out.find('\n', at);
    std::string line = out.substr(start == std::string::npos ? 0 : start + 1,
                                  end == std::string::npos ? std::string::npos : end - start - 1);
    return " | " + line.substr(line.find_first_not_of(" \r") == std::string::npos
                                   ? 0
                                   : line.find_first_not_of(" \r"));
  }

  static bool healthy(const exe::Run& r) {
    EXPECT_NE(r.status, 124) << "no end within the time limit";
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal
                           << (r.signal == 9 || r.signal == 24 ? " (past its processor-time limit)" : "");
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos);
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos);
    return r.status != 124 && r.signal == 0 && r.out.find("Sanitizer") == std::string::npos &&
           r.out.find("runtime error") == std::string::npos && (r.status == 0 || r.status == 2);
  }
};

TEST_P(MutationTest, EveryMutantIsRewrittenWholeOrLeftAsItWas) {
  if (!GetParam().sample.empty()) TALVIREN_REQUIRE_SAMPLES();
  const std::string drawing = original();
  const dmap::DrawingMap map = dmap::mapDrawing(drawing);
  ASSERT_EQ(map.version, GetParam().version);
  ASSERT_FALSE(map.entities.empty());
  write("TALVIREN.INI", kExamineNothing);
  Counts counts;
  for (const Mutant& m : MutantSet(drawing, map).build()) {
    check(m, counts);
    if (HasFatalFailure()) return;
  }
  std::printf("%s mutants tried %d, rewritten %d, refused %d\n",
              sourceName({GetParam(), 0}).c_str(), counts.tried, counts.rewritten,
              counts.refused);
  for (const auto& [family, outcome] : counts.byFamily)
    std::printf("  %-28s rewritten %4d  refused %4d\n", family.c_str(), outcome.first,
                outcome.second);
  EXPECT_GT(counts.refused, 0);
}

INSTANTIATE_TEST_SUITE_P(AllVersions, MutationTest, ::testing::ValuesIn(allSources()), sourceName);

}  // namespace
