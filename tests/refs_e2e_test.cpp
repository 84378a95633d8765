// talviren-refs end to end, run as a user runs it: the report against the
// drawings' known content (the samples and drawings made by the project's
// writer), plan -> edit -> apply changing exactly the edited names, stale and
// bad rows, the change log of --apply and of talviren, undo, and logging from
// several runs at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "exe_runner.h"
#include "generated_drawing.h"
#include "json.h"
#include "platform_fixture.h"
#include "samples.h"
#include "support/code_page.h"
#include "support/csv_text.h"
#include "tools/lib/name_report.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Columns of a plan and of a change log.
enum PlanColumn { kDrawing, kVersion, kKind, kRecord, kName, kStored, kStatus, kFound, kNew, kNote };
enum LogColumn { kLogRun = 1, kLogAction, kLogDrawing, kLogBackup, kLogKind, kLogRecord, kLogOld, kLogNew };

// TALVIREN_WORKERS for the programs this process starts; empty: none.
void setWorkers(const char* count) {
#ifdef _WIN32
  _putenv_s("TALVIREN_WORKERS", count);
#else
  if (*count != '\0')
    setenv("TALVIREN_WORKERS", count, 1);
  else
    unsetenv("TALVIREN_WORKERS");
#endif
}

class RefsTest : public TempDirTest {
 protected:
  exe::Run refs(const std::vector<std::string>& arguments, const std::string& prefix = "") {
    return exe::run(TALVIREN_REFS_EXE, root_, arguments, "", prefix);
  }
  exe::Run talviren(const std::vector<std::string>& arguments, const std::string& prefix = "") {
    return exe::run(TALVIREN_EXE, root_, arguments, "", prefix);
  }
  Rows csv(const std::string& name) const {
    Rows rows;
    for (const auto& r : support::readCsv(read(name))) rows.push_back(r.fields);
    return rows;
  }
  void writeCsv(const std::string& name, const Rows& rows) const {
    std::string text;
    for (const auto& r : rows) text += support::csvRecord(r);
    write(name, text);
  }
  // Sets "new" of the plan row of (drawing, kind, record).
  void edit(Rows& plan, const std::string& drawing, const std::string& kind, const std::string& record,
            const std::string& value) const {
    for (auto& r : plan)
      if (r[kDrawing] == drawing && r[kKind] == kind && r[kRecord] == record) {
        r[kNew] = value;
        return;
      }
    ADD_FAILURE() << "no plan row " << drawing << " " << kind << " " << record;
  }
  void makeDrawing(const std::string& name, int16_t version, uint64_t seed = 1) {
    ASSERT_TRUE(generated::make(at(name), version, 0, seed));
  }
  void copySample(const std::string& sample, const std::string& name) {
    std::filesystem::copy_file(samples::path(sample), at(name));
    // The samples are read-only, and a read-only drawing is left alone.
    std::filesystem::permissions(at(name), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  // The names a drawing holds, as the library reads them back (tools/lib).
  tools::DrawingNameReport namesOf(const std::string& name) {
    EXPECT_EQ(driver::startLibrary(), 1);
    tools::DrawingNameReport report = tools::readDrawingNames(at(name).c_str());
    driver::stopLibrary();
    return report;
  }
};

std::string bytesOf(const std::string& utf8) { return support::utf8ToCodePage(utf8).value_or("<not code page 437>"); }

// The stored names of one drawing in a JSON report, as "kind record value".
std::vector<std::string> reportedNames(const testjson::Value& drawing) {
  std::vector<std::string> names;
  for (const auto& n : drawing["names"].items)
    names.push_back(n["kind"].text + " " + std::to_string(static_cast<int>(n["record"].number)) + " " +
                    bytesOf(n["stored"].text));
  return names;
}

// The same from the decoded content of a sample.
std::vector<std::string> knownNames(const testjson::Value& content) {
  std::vector<std::string> names = {"menu 0 " + content["header"]["menuName"].text};
  const auto& styles = content["tables"]["STYLE"].items;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    if (styles[i].has("erased") && styles[i]["erased"].boolean) continue;
    names.push_back("font " + std::to_string(i) + " " + styles[i]["fontName"].text);
    if (!styles[i]["bigFontName"].text.empty())
      names.push_back("bigfont " + std::to_string(i) + " " + styles[i]["bigFontName"].text);
  }
  for (const auto& block : content["blocks"].items) {
    if (block["erased"].boolean || block["entities"].items.empty()) continue;
    const auto& head = block["entities"][0];
    if (head["type"].text == "BLOCK" && !head["erased"].boolean && !head["xrefPath"].text.empty())
      names.push_back("xref " + std::to_string(static_cast<int>(block["index"].number)) + " " +
                      head["xrefPath"].text);
  }
  return names;
}

TEST_F(RefsTest, ReportOfTheSamplesHoldsTheirKnownNames) {
  TALVIREN_REQUIRE_SAMPLES();
  std::vector<std::string> files;
  for (const std::string& v : samples::versions())
    for (const std::string kind : {"plain", "quirks"}) {
      copySample(v + "-" + kind + ".dwg", v + kind + ".dwg");
      files.push_back(v + kind + ".dwg");
    }
  std::vector<std::string> arguments = {"--json"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const exe::Run run = exe::run(TALVIREN_REFS_EXE, root_, arguments, "", "", false);
  EXPECT_EQ(run.status, 1) << run.out;  // their fonts are nowhere on this host
  const testjson::Value report = testjson::parse(run.out);
  ASSERT_EQ(report["drawings"].size(), files.size());
  std::size_t i = 0;
  for (const std::string& v : samples::versions())
    for (const std::string kind : {"plain", "quirks"}) {
      SCOPED_TRACE(v + kind);
      const testjson::Value& drawing = report["drawings"][i++];
      EXPECT_TRUE(drawing["readable"].boolean);
      EXPECT_EQ(drawing["version"].text, "AC" + v.substr(2));
      EXPECT_EQ(reportedNames(drawing), knownNames(testjson::load(samples::path(v + "-" + kind + ".json"))));
    }
}

TEST_F(RefsTest, ReportOfWrittenDrawingsFindsWhatIsThere) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kDriveMap);
  for (int16_t version = 0; version < 5; ++version) makeDrawing("d" + std::to_string(version) + ".dwg", version);
  makeDir("cad/fonts");
  makeDir("cad/proj");
  write("cad/fonts/Italic.shx");
  write("cad/proj/base.dwg");
  write("txt.shx");
  write("broken.dwg", "AC1009 but nothing else");
  const std::string drives = "TALVIREN_DRIVES='F=" + at("cad") + "'";
  const exe::Run run = exe::run(TALVIREN_REFS_EXE, root_, {"--csv", "."}, "", drives, false);
  EXPECT_EQ(run.status, 2) << run.out;
  std::map<std::string, std::string> status;  // "drawing kind stored" -> "status found"
  for (const auto& r : support::readCsv(run.out)) {
    ASSERT_EQ(r.fields.size(), 10u);
    status[r.fields[kDrawing] + " " + r.fields[kKind] + " " + r.fields[kStored]] =
        r.fields[kStatus] + " " + r.fields[kFound];
  }
  for (int16_t version = 0; version < 5; ++version) {
    const std::string d = "./d" + std::to_string(version) + ".dwg";
    SCOPED_TRACE(d);
    EXPECT_EQ(status[d + " font TXT"], "found " + at("txt.shx"));
    EXPECT_EQ(status[d + " font F:\\FONTS\\ITALIC.SHX"], "found " + at("cad/fonts/Italic.shx"));
    EXPECT_EQ(status[d + " font C:\\ACAD\\FONTS\\ROMANS.SHX"], "missing ");
    EXPECT_EQ(status[d + " font D:GOTHIC.SHX"], "missing ");
    const tools::DrawingNameReport names = namesOf(d);
    EXPECT_EQ(status.count(d + " menu " + names.menu), 1u);
    for (const std::string& xref : names.definitionXrefs)
      if (!xref.empty()) {
        EXPECT_EQ(status[d + " xref " + xref], "found " + at("cad/proj/base.dwg"));
      }
  }
  EXPECT_EQ(status["./broken.dwg drawing "], "unreadable ");
  // Nothing was written and no date changed.
  EXPECT_EQ(entries(), (std::set<std::string>{"broken.dwg", "cad", "d0.dwg", "d1.dwg", "d2.dwg", "d3.dwg",
                                              "d4.dwg", "txt.shx"}));
}

TEST_F(RefsTest, ExitStatusesAndTheTextAndMissingFormats) {
  makeDrawing("plan.dwg", 4);
  ASSERT_EQ(talviren({"plan", "/X"}).status, 0);  // fonts and xref lose their folders
  for (const std::string f : {"romans.shx", "txt.shx", "italic.shx", "gothic.shx"}) write(f);
  exe::Run run = refs({"plan.dwg"});
  EXPECT_EQ(run.status, 1) << run.out;  // the xref BASE.DWG is missing
  EXPECT_NE(run.out.find("xref"), std::string::npos);
  run = refs({"--missing", "plan.dwg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.find("font"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("BASE"), std::string::npos) << run.out;
  write("base.dwg");
  run = refs({"plan.dwg"});
  EXPECT_EQ(run.status, 0) << run.out;
  run = refs({"--missing", "--json", "plan.dwg"});
  EXPECT_EQ(testjson::parse(run.out)["drawings"].size(), 0u);
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  for (const Case& c : {Case{{"--help"}, 0}, Case{{"--version"}, 0}, Case{{}, 64}, Case{{"--bogus", "x"}, 64},
                        Case{{"--csv", "--json", "x"}, 64}, Case{{"--apply"}, 64}, Case{{"--apply", "p", "x"}, 64},
                        Case{{"--search", "d", "x"}, 64}, Case{{"--apply", "none.csv"}, 66},
                        Case{{"@none.txt"}, 66}, Case{{"missing.dwg"}, 2}}) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    EXPECT_EQ(refs(c.arguments).status, c.status);
  }
  EXPECT_NE(refs({"--help"}).out.find("EXIT STATUS"), std::string::npos);
}

// The drawing after plan -> edit -> apply of the edits, then the same edits
// taken back by a second plan: every byte as two copies that change nothing.
TEST_F(RefsTest, ApplyChangesExactlyTheEditedNames) {
  struct Case {
    std::string drawing;
    std::string kind, record, value;
  };
  std::vector<Case> cases = {{"g.dwg", "font", "1", "ROMANS.SHX"}, {"g.dwg", "xref", "", "G:\\XREF\\BASE"},
                             {"g.dwg", "menu", "", "\xC3\xA9QUIPE"}};  // é, byte 0x82
  makeDrawing("g.dwg", 4);
  makeDrawing("h.dwg", 1, 7);
  cases.push_back({"h.dwg", "font", "0", "C:\\NEW\\TXT"});
  if (samples::available()) {
    copySample("ac1006-plain.dwg", "s.dwg");
    cases.push_back({"s.dwg", "menu", "", "MYMENU"});
  }
  const std::string ini = "[DWGFiles]\nCreateBackupDWG=False\n";
  write("TALVIREN.INI", ini);
  std::vector<std::string> drawings;
  for (const Case& c : cases)
    if (std::find(drawings.begin(), drawings.end(), c.drawing) == drawings.end()) drawings.push_back(c.drawing);
  // Two copies that change nothing, made by talviren itself.
  makeDir("ref");
  for (const std::string& d : drawings) std::filesystem::copy_file(at(d), at("ref/" + d));
  write("ref/TALVIREN.INI", ini + "[Menu]\nExamineMenu=False\n[Fonts]\nExamineFonts=False\n[Xrefs]\nExamineXrefs=False\n");
  for (int copy = 0; copy < 2; ++copy) {
    const exe::Run unchanged = exe::run(TALVIREN_EXE, at("ref"), {"*", "/X"});
    ASSERT_EQ(unchanged.status, 0) << unchanged.out;
  }

  std::vector<std::string> arguments = {"--plan", "plan.csv"};
  arguments.insert(arguments.end(), drawings.begin(), drawings.end());
  ASSERT_LE(refs(arguments).status, 1);
  const Rows original = csv("plan.csv");
  std::map<std::string, std::string> xrefRecord;
  for (const auto& r : original)
    if (r[kKind] == "xref") xrefRecord[r[kDrawing]] = r[kRecord];
  Rows plan = original;
  for (Case& c : cases) {
    if (c.kind == "xref") c.record = xrefRecord[c.drawing];
    edit(plan, c.drawing, c.kind, c.record, c.value);
  }
  writeCsv("plan.csv", plan);
  exe::Run run = refs({"--apply", "plan.csv"});
  ASSERT_EQ(run.status, 0) << run.out;
  // The report now differs from the first in exactly the edited names.
  ASSERT_LE(refs({"--plan", "after.csv", "g.dwg", "h.dwg", samples::available() ? "s.dwg" : "h.dwg"}).status, 1);
  Rows after = csv("after.csv");
  std::size_t differing = 0;
  for (const auto& r : plan) {
    auto same = std::find_if(after.begin(), after.end(), [&](const auto& a) {
      return a[kDrawing] == r[kDrawing] && a[kKind] == r[kKind] && a[kRecord] == r[kRecord];
    });
    ASSERT_NE(same, after.end());
    if ((*same)[kStored] != r[kStored]) {
      ++differing;
      EXPECT_EQ((*same)[kStored], r[kNew]) << r[kDrawing] << " " << r[kKind];
    }
  }
  EXPECT_EQ(differing, cases.size());
  EXPECT_NE(read("plan.log").find("\xC3\xA9QUIPE"), std::string::npos);
  // Edit back: the second plan puts the old names in.
  for (std::size_t i = 1; i < after.size(); ++i) after[i][kNew].clear();
  for (std::size_t i = 1; i < plan.size(); ++i)
    if (const auto& r = plan[i]; !r[kNew].empty()) edit(after, r[kDrawing], r[kKind], r[kRecord], r[kStored]);
  writeCsv("after.csv", after);
  run = refs({"--apply", "after.csv"});
  ASSERT_EQ(run.status, 0) << run.out;
  for (const std::string& d : drawings) EXPECT_EQ(read(d), read("ref/" + d)) << d;
}

TEST_F(RefsTest, StaleAndBadRowsLeaveTheirDrawingsAloneAndTheRestGoesOn) {
  const std::vector<std::string> names = {"good.dwg", "stale.dwg", "long.dwg", "badchar.dwg", "record.dwg",
                                          "broken.dwg"};
  for (std::size_t i = 0; i < names.size(); ++i) makeDrawing(names[i], 4, i + 1);
  ASSERT_LE(refs({"--plan", "plan.csv", "."}).status, 1);
  Rows plan = csv("plan.csv");
  edit(plan, "./good.dwg", "font", "0", "GOOD.SHX");
  for (const std::string d : {"./stale.dwg", "./long.dwg", "./badchar.dwg", "./record.dwg", "./broken.dwg"})
    edit(plan, d, "font", "0", "OK.SHX");
  edit(plan, "./long.dwg", "font", "1", std::string(64, 'L'));
  edit(plan, "./badchar.dwg", "font", "1", "\xE2\x82\xAC.SHX");  // the euro sign is not in code page 437
  plan.push_back({"./record.dwg", "AC1009", "font", "99", "", "TXT", "", "", "X.SHX", ""});
  plan.push_back({"./nothere.dwg", "AC1009", "font", "0", "", "TXT", "", "", "X.SHX", ""});
  writeCsv("plan.csv", plan);
  // A broken line for broken.dwg, and stale.dwg changed since the plan was made.
  write("plan.csv", read("plan.csv") + "./broken.dwg,AC1009,font,1,\"open,TXT,,,X.SHX,\r\n");
  makeDrawing("stale.dwg", 4, 99);
  ASSERT_EQ(talviren({"stale", "/X"}).status, 0);
  std::map<std::string, std::string> before;
  for (const std::string& d : names) before[d] = read(d);
  const std::size_t lines = plan.size();
  const exe::Run run = refs({"--apply", "plan.csv"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(read("good.dwg"), before["good.dwg"]);
  for (const std::string& d : names)
    if (d != "good.dwg") {
      EXPECT_EQ(read(d), before[d]) << d;
    }
  for (const std::string& expected :
       {std::string("./stale.dwg: line "), std::string("the drawing changed since the plan was made"),
        std::string("the field holds at most 63"), std::string("cannot hold"), std::string("unknown record"),
        std::string("plan.csv:") + std::to_string(lines + 1) + ": broken CSV line",
        std::string("plan.csv:") + std::to_string(lines) + ": unknown drawing ./nothere.dwg",
        std::string("./record.dwg: left unchanged")})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  // The log holds the good drawing's change only.
  const Rows log = csv("plan.log");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1][kLogNew], "GOOD.SHX");
}

struct Stamp {
  long long seconds;
  bool operator==(const Stamp&) const = default;
};
Stamp stampOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return {static_cast<long long>(st.st_mtime) / 2};
}

TEST_F(RefsTest, UndoAfterApplyAndAfterTalvirenKeepsBackupDatesAndCanBeUndone) {
  makeDrawing("a.dwg", 4);
  makeDrawing("b.dwg", 2, 5);
  write("TALVIREN.INI", "[DWGFiles]\nChangeLog=CHANGES.LOG\n");
  const std::string a0 = read("a.dwg"), b0 = read("b.dwg");
  // talviren with the log key set.
  ASSERT_EQ(talviren({"*", "/X"}).status, 0);
  Rows log = csv("CHANGES.LOG");
  ASSERT_GT(log.size(), 2u);
  for (std::size_t i = 1; i < log.size(); ++i) EXPECT_EQ(log[i][kLogAction], "talviren");
  const std::string a1 = read("a.dwg");
  // --apply on top, logged beside the plan.
  ASSERT_LE(refs({"--plan", "p.csv", "a.dwg"}).status, 1);
  Rows plan = csv("p.csv");
  edit(plan, "a.dwg", "menu", "", "NEWMENU");
  writeCsv("p.csv", plan);
  ASSERT_EQ(refs({"--apply", "p.csv"}).status, 0);
  EXPECT_NE(read("a.dwg"), a1);
  // Undo of the apply: a.dwg as talviren left it, with that file's date.
  const Stamp backupDate = stampOf(at("a.bk1"));
  exe::Run run = refs({"--undo", "p.log"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read("a.dwg"), a1);
  EXPECT_EQ(stampOf(at("a.dwg")), backupDate);
  // Undo of talviren's run: a.dwg's backup is now the apply's drawing, so it is
  // left alone with the reason; b.dwg goes back.
  run = refs({"--undo", "CHANGES.LOG"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("is no longer the drawing run"), std::string::npos) << run.out;
  EXPECT_EQ(read("b.dwg"), b0);
  EXPECT_EQ(read("a.dwg"), a1);
  // The undo of the apply is in its log and can itself be undone.
  log = csv("p.log");
  const std::string undoRun = log.back()[kLogRun];
  EXPECT_EQ(log.back()[kLogAction], "undo");
  EXPECT_EQ(refs({"--undo", "p.log"}).out.find("put back"), std::string::npos);  // nothing in effect
  run = refs({"--undo", "p.log", "--run", undoRun});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(read("a.dwg"), a1);
  EXPECT_NE(namesOf("a.dwg").menu.find("NEWMENU"), std::string::npos);
  // A drawing changed since is left alone.
  makeDrawing("a.dwg", 4, 42);
  run = refs({"--undo", "p.log"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("it changed since"), std::string::npos) << run.out;
  (void)a0;
}

#ifndef _WIN32
// The undo's copy of a backup is its own file: a private drawing put back stays
// private whatever the umask, and a link planted under the temporary name is
// removed, never written through.
TEST_F(RefsTest, UndoKeepsTheDrawingsPermissionsAndWritesThroughNoPlantedLink) {
  makeDrawing("p.dwg", 3, 9);
  write("TALVIREN.INI", "[DWGFiles]\nChangeLog=CHANGES.LOG\n");
  const std::string original = read("p.dwg");
  ASSERT_EQ(talviren({"p", "/X"}).status, 0);
  ASSERT_NE(read("p.dwg"), original);
  ASSERT_EQ(chmod(at("p.dwg").c_str(), 0600), 0);
  write("victim", "not to be written");
  std::filesystem::create_symlink(at("victim"), at("p.$$$"));
  const mode_t was = umask(0);  // the widest umask the undo could meet
  const exe::Run run = refs({"--undo", "CHANGES.LOG"});
  umask(was);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read("p.dwg"), original);
  struct stat drawing {};
  ASSERT_EQ(stat(at("p.dwg").c_str(), &drawing), 0);
  EXPECT_EQ(drawing.st_mode & 0777, 0600u);
  EXPECT_TRUE(read("victim") == "not to be written") << "written through the planted link";
  EXPECT_FALSE(exists("p.$$$"));
}
#endif

TEST_F(RefsTest, RunsAndWorkersLoggingAtOnceWriteWholeRows) {
  constexpr int kRuns = 4, kPerRun = 6;
  for (int r = 0; r < kRuns; ++r) {
    // Each run in a folder of its own (its input and output files are kept
    // there), its list naming drawings of the folder above, its settings the
    // one log there.
    const std::string folder = "run" + std::to_string(r);
    makeDir(folder);
    std::string list;
    for (int i = 0; i < kPerRun; ++i) {
      const std::string name = "r" + std::to_string(r) + "d" + std::to_string(i) + ".dwg";
      makeDrawing(name, 4, static_cast<uint64_t>(r * 10 + i + 1));
      list += "..\\" + name + "\n";
    }
    write(folder + "/list.txt", list);
    write(folder + "/TALVIREN.INI", "[DWGFiles]\nChangeLog=..\\SHARED.LOG\n");
  }
  // Four runs at once, each on four worker processes.
  setWorkers("4");
  std::vector<exe::Run> results(kRuns);
  std::vector<std::thread> started;
  for (int r = 0; r < kRuns; ++r)
    started.emplace_back([&, r] { results[r] = exe::run(TALVIREN_EXE, at("run" + std::to_string(r)), {"x", "@list.txt", "/X"}); });
  for (std::thread& t : started) t.join();
  setWorkers("");
  for (const exe::Run& run : results) ASSERT_EQ(run.status, 0) << run.out;
  const auto records = support::readCsv(read("SHARED.LOG"));
  ASSERT_GT(records.size(), 1u);
  EXPECT_EQ(records[0].fields.size(), 12u);
  std::map<std::string, int> rowsPerDrawing;
  std::set<std::string> runs;
  for (std::size_t i = 1; i < records.size(); ++i) {
    ASSERT_TRUE(records[i].error.empty()) << records[i].line;
    ASSERT_EQ(records[i].fields.size(), 12u) << records[i].line;
    EXPECT_NE(records[i].fields[0], "time");  // the header once
    ++rowsPerDrawing[records[i].fields[kLogDrawing]];
    runs.insert(records[i].fields[kLogRun]);
  }
  EXPECT_EQ(rowsPerDrawing.size(), static_cast<std::size_t>(kRuns * kPerRun));
  EXPECT_EQ(runs.size(), static_cast<std::size_t>(kRuns));
  // Every drawing's rows are whole: the same count for every drawing (each has the
  // same names), and one undo takes every run back.
  for (const auto& [drawing, count] : rowsPerDrawing) EXPECT_EQ(count, rowsPerDrawing.begin()->second) << drawing;
  EXPECT_EQ(refs({"--undo", "SHARED.LOG"}).status, 0);
}

}  // namespace
