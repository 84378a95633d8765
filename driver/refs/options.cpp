// Parsing the options and the combinations they may come in.
#include "driver/refs/options.h"

#include <functional>
#include <map>

namespace refs {
namespace {

// Turns the argument list into Options and then refuses options that do not go together.
// parseOptions looks each option up in one of two tables, whose entries are small functions that
// write to Options; words that are no option become paths. Seen records which options were given,
// because Options keeps only the last mode and format set. checkCombination runs after the last
// argument is read, so two options that conflict are caught in either order.
struct Seen {
  bool csv = false, json = false, plan = false, apply = false, undo = false, log = false, run = false;
};

// The rules are tried from top to bottom, and the first one broken supplies the message. Each
// refusal uses the comma operator to set `error` and still return false.
bool checkCombination(const Options& o, const Seen& s, std::string& error) {
  // A bool adds as 0 or 1, so this is how many of the three modes were given: --plan with --undo
  // makes 2 and is refused below.
  const int modes = s.plan + s.apply + s.undo;
  // With help or version as the final mode the other rules do not matter: `--csv --json --help`
  // still shows the text.
  if (o.mode == Mode::help || o.mode == Mode::version) return true;
  if (modes > 1) return (error = "--plan, --apply and --undo exclude each other", false);
  if (s.csv && s.json) return (error = "--csv and --json exclude each other", false);
  if ((s.apply || s.undo) && !o.paths.empty())
    return (error = "--apply and --undo take no PATH (the drawings come from the file)", false);
  // missingOnly, recursive and searchFolders need no flag in Seen: they start false or empty, so
  // any other state means the option was given.
  if ((s.apply || s.undo) && (s.csv || s.json || o.missingOnly || o.recursive || !o.searchFolders.empty()))
    return (error = "report options go with a report or --plan only", false);
  // Only a plain report can still fail here, since --apply and --undo with --search were refused
  // by the rule above.
  if (!s.plan && !o.searchFolders.empty()) return (error = "--search goes with --plan", false);
  if (o.dryRun && !s.apply) return (error = "--dry-run goes with --apply", false);
  if (s.log && !s.apply && !s.undo) return (error = "--log goes with --apply or --undo", false);
  if (s.run && !s.undo) return (error = "--run goes with --undo", false);
  if (s.plan && (s.csv || s.json || o.missingOnly))
    return (error = "a plan is always the whole report in CSV; --csv, --json and --missing go without --plan", false);
  // The mode is tested because --apply and --undo follow the opposite rule and must have no path.
  if ((o.mode == Mode::report || o.mode == Mode::plan) && o.paths.empty())
    return (error = "no PATH given", false);
  return true;
}

}  // namespace

// The table entries capture `o` and `seen` by reference, so they may be called only while this
// function runs. A repeated option overwrites its earlier value, except --search, whose folders
// add up in the order given. On failure `o` may be partly filled.
bool parseOptions(const std::vector<std::string>& arguments, Options& o, std::string& error) {
  Seen seen;
  using Setter = std::function<void(const std::string&)>;
  // --plan and --apply share planFile; that is unambiguous only because checkCombination refuses
  // the two together.
  const std::map<std::string, Setter> withValue = {
      {"--plan", [&](const std::string& v) { o.mode = Mode::plan, o.planFile = v, seen.plan = true; }},
      {"--apply", [&](const std::string& v) { o.mode = Mode::apply, o.planFile = v, seen.apply = true; }},
      {"--undo", [&](const std::string& v) { o.mode = Mode::undo, o.logFile = v, seen.undo = true; }},
      {"--log", [&](const std::string& v) { o.newLog = v, seen.log = true; }},
      {"--run", [&](const std::string& v) { o.run = v, seen.run = true; }},
      {"--search", [&](const std::string& v) { o.searchFolders.push_back(v); }},
  };
  using Flag = std::function<void()>;
  const std::map<std::string, Flag> flags = {
      {"--csv", [&] { o.format = Format::csv, seen.csv = true; }},
      {"--json", [&] { o.format = Format::json, seen.json = true; }},
      {"--missing", [&] { o.missingOnly = true; }},
      {"--dry-run", [&] { o.dryRun = true; }},
      {"--recursive", [&] { o.recursive = true; }},
      {"-r", [&] { o.recursive = true; }},
      {"--help", [&] { o.mode = Mode::help; }},
      {"-h", [&] { o.mode = Mode::help; }},
      {"--version", [&] { o.mode = Mode::version; }},
      {"-V", [&] { o.mode = Mode::version; }},
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // A lone "-" and an empty argument count as paths, and so does everything after "--": in `--
    // -r` the second word is a path named -r.
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      o.paths.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits, so `--log=a=b` gives the value a=b. Without one, find returns
    // npos and substr keeps the whole argument as the name.
    const std::size_t equals = a.find('=');
    const std::string name = a.substr(0, equals);
    if (const auto f = withValue.find(name); f != withValue.end()) {
      std::string value;
      if (equals != std::string::npos) {
        value = a.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like, so `--log --dry-run` names a log
        // called --dry-run. The ++i keeps the loop from reading it a second time.
        value = arguments[++i];
      } else {
        return (error = name + " needs a value", false);
      }
      // Refuses `--run=` too, so an empty string in Options can only mean that the option was not
      // given.
      if (value.empty()) return (error = name + " needs a value", false);
      f->second(value);
      continue;
    }
    // The whole argument is looked up, not the part before '=', so `--csv=x` is an unknown option,
    // and so are joined letters such as -rh.
    const auto f = flags.find(a);
    if (f == flags.end()) return (error = "unknown option " + a, false);
    f->second();
  }
  return checkCombination(o, seen, error);
}

// A raw string: line breaks, blanks and quotes are printed as typed here. A closing parenthesis
// directly followed by a double quote would end it early.
const char* const kUsageText = R"(NAME
    talviren-refs - list, plan, change and take back the names that old DWG
    drawings refer to: menu, text style fonts and xrefs

SYNOPSIS
    talviren-refs [-r] [--csv | --json] [--missing] PATH...
    talviren-refs [-r] --plan FILE.csv [--search DIR]... PATH...
    talviren-refs --apply FILE.csv [--dry-run] [--log FILE]
    talviren-refs --undo LOG [--run ID] [--log FILE]
    talviren-refs --help | --version

DESCRIPTION
    A PATH is a drawing, a folder (its .dwg files) or @LIST, a file that names
    one PATH a line. For each drawing the report gives its version, the header's
    menu name, the font and big font of every live text style and the path of
    every xref, and for each font and xref where it is on this host or that it
    is missing. Fonts are looked for as talviren /B looks for them (the current
    folder, then the folders of ACAD); xrefs from the drawing's folder and
    through the drive names of TALVIREN_DRIVES. The report reads only.

    Stored names are bytes of the DOS code page; every format shows each byte
    as its character of code page 437 in UTF-8, so every byte comes back
    exactly through a plan.

OPTIONS
    -r, --recursive
        Folders are walked with their sub-folders.
    --csv
        The report as RFC 4180 CSV: drawing,version,kind,record,name,stored,
        status,found,new,note.
    --json
        The report as one JSON document.
    --missing
        Only the fonts and xrefs that are missing (and drawings that cannot be
        read).
    --plan FILE.csv
        Writes the whole report as a plan to FILE.csv: one row per stored name.
        Fill the "new" column of the names to change, in any spreadsheet (save
        as CSV in UTF-8); an empty "new" changes nothing.
    --search DIR
        With --plan: indexes the files under DIR by name, without regard to
        case and by their 8.3 aliases, and fills "new" of each missing font or
        xref that has exactly one match; several matches are listed in "note".
        May be given more than once.
    --apply FILE.csv
        Changes exactly the names whose "new" column is filled, through the
        copy pass of talviren: backups and file dates as TALVIREN.INI says,
        damaged drawings refused, the safe replacement, every core. A drawing
        whose name no longer matches the plan, or with a bad row, is left
        unchanged with the line number and the reason; the rest goes on.
        Every change is logged.
    --dry-run
        With --apply: shows what would change and writes nothing.
    --log FILE
        The change log of --apply (default: FILE.log beside the plan) or of
        --undo (default: the LOG it takes back).
    --undo LOG
        Puts the drawings of a change log back from their backups, newest run
        first, each only while its checksum is what that run wrote. The undo is
        logged as a run of its own.
    --run ID
        With --undo: takes back that run only (an undo run too, which redoes
        what it took back).
    -h, --help
        Shows this text.
    -V, --version
        Shows the version.

EXIT STATUS
    0   every name found; every change made; every drawing put back
    1   some font or xref is missing; some plan row was bad or stale, or some
        drawing was left alone by --undo (each said on standard error)
    2   some drawing could not be read, changed or put back
    64  wrong command line
    65  the plan or the log is none (missing columns)
    66  a plan, log or list file cannot be read
    70  the drawing library cannot start
    73  the plan file cannot be written
    74  a write failed while changing a drawing (device full?)

ENVIRONMENT
    ACAD (font folders), TALVIREN_DRIVES (drive letters), TALVIREN_WORKERS
    (worker processes), as for talviren.
)";

}  // namespace refs
