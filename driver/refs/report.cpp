// Reading and locating on worker processes, with the reports passed back as
// length-prefixed text.
#include "driver/refs/report.h"

#include <algorithm>
#include <string_view>

#include "driver/refs/locate.h"
#include "platform/workers.h"

namespace refs {
namespace {

// Makes one report per drawing, either in this process or on worker processes. gatherReports
// chooses; for workers, ReportDispatch sends lists of DOS names, each worker runs reportOf and
// encodes the results, and the parent decodes them into the slots of the drawings sent. put and
// take are the two ends of the text format between the processes. Since each report is stored by
// its drawing's index, answers may arrive in any order.
constexpr std::size_t kDrawingsPerRequest = 32;
constexpr int kMostWorkers = 16;

// Writes the length in bytes, a colon and the bytes, so a text may itself hold colons or line
// breaks: A:B becomes 3:A:B.
void put(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}
void put(std::string& out, long long number) { put(out, std::to_string(number)); }

// Reads one field and moves `in` past it: from 3:A:B1:7 it takes A:B and leaves 1:7. It is false
// at the end of the input, for a length that is no number, and when fewer bytes follow than
// announced; `in` then stays where it was.
bool take(std::string_view& in, std::string& text) {
  const std::size_t colon = in.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::size_t size = 0;
  for (char c : in.substr(0, colon)) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + static_cast<std::size_t>(c - '0');
  }
  if (in.size() - colon - 1 < size) return false;
  text.assign(in.substr(colon + 1, size));
  in.remove_prefix(colon + 1 + size);
  return true;
}
bool take(std::string_view& in, long long& number) {
  std::string text;
  // An empty text is refused here because std::stoll throws on it.
  if (!take(in, text) || text.empty()) return false;
  number = std::stoll(text);
  return true;
}

DrawingReport reportOf(const DrawingItem& item, Locator& locator) {
  DrawingReport report;
  report.item = item;
  const DrawingRefs refs = readDrawingRefs(item.dos.c_str());
  report.readable = refs.readable;
  report.error = refs.error;
  report.version = refs.version;
  for (const StoredName& name : refs.names) {
    NameRow row;
    row.name = name;
    Location where;
    switch (name.kind) {
      case driver::NameKind::menu: break;
      case driver::NameKind::font:
      case driver::NameKind::bigFont: where = locator.font(name.value); break;
      case driver::NameKind::xref: where = locator.xref(item.dos, name.value); break;
    }
    // Without this test the menu, whose `where` is never filled, would be reported as missing.
    if (name.kind != driver::NameKind::menu) row.status = where.found ? Status::found : Status::missing;
    row.where = where.hostPath;
    report.rows.push_back(std::move(row));
  }
  return report;
}

// The order of the fields must stay the same as in decode, since nothing in the text names them.
// `item` is not sent because receive sets it from its own list; newValue and note are not sent
// because reportOf leaves them empty.
void encode(std::string& out, const DrawingReport& r) {
  put(out, r.readable ? 1 : 0);
  put(out, r.error);
  put(out, r.version);
  put(out, static_cast<long long>(r.rows.size()));
  for (const NameRow& row : r.rows) {
    put(out, static_cast<long long>(row.name.kind));
    put(out, row.name.record);
    put(out, row.name.entry);
    put(out, row.name.value);
    put(out, static_cast<long long>(row.status));
    put(out, row.where);
  }
}

// On false, `r` may be partly filled and must not be used.
bool decode(std::string_view& in, DrawingReport& r) {
  long long readable = 0, count = 0;
  if (!take(in, readable) || !take(in, r.error) || !take(in, r.version) || !take(in, count))
    return false;
  r.readable = readable != 0;
  for (long long i = 0; i < count; ++i) {
    NameRow row;
    long long kind = 0, record = 0, status = 0;
    if (!take(in, kind) || !take(in, record) || !take(in, row.name.entry) ||
        !take(in, row.name.value) || !take(in, status) || !take(in, row.where))
      return false;
    row.name.kind = static_cast<driver::NameKind>(kind);
    row.name.record = static_cast<int32_t>(record);
    row.status = static_cast<Status>(status);
    r.rows.push_back(std::move(row));
  }
  return true;
}

// Hands out the drawings in requests of a few, keeps the answers by request.
class ReportDispatch {
 public:
  ReportDispatch(const std::vector<DrawingItem>& drawings, std::vector<DrawingReport>& reports)
      : drawings_(drawings), reports_(reports) {}

  // False only when the workers do not start. No report has been written by then, so gatherReports
  // can do the whole set itself.
  bool run(int count) {
    Locator locator;
    platform::WorkerProcesses workers;
    // The worker's side. A request carries no count: the loop ends when take finds nothing more.
    // The DOS name also fills `shown`, which does no harm as the parent keeps its own item.
    const auto serve = [&locator](const std::string& request) {
      std::string_view in = request;
      std::string answer;
      for (std::string dos; take(in, dos);) encode(answer, reportOf(DrawingItem{dos, dos}, locator));
      return answer;
    };
    if (!workers.start(count, serve)) return false;
    // The first drawing of each worker's current request. That is enough to place an answer,
    // because send and receive work out the same end from it.
    std::vector<std::size_t> serving(static_cast<std::size_t>(workers.count()));
    std::size_t next = 0;
    int busy = 0;
    // `busy` counts the requests still unanswered, and `next` is the first drawing not yet handed
    // out.
    for (int w = 0; w < workers.count() && next < drawings_.size(); ++w, ++busy)
      next = send(workers, w, next, serving);
    while (busy > 0) {
      platform::WorkerProcesses::Answer answer = workers.next();
      const std::size_t first = serving[static_cast<std::size_t>(answer.worker)];
      --busy;
      receive(answer, first);
      // A worker that failed to answer gets no further request, so the loop also ends when all of
      // them are gone.
      if (answer.answered && next < drawings_.size()) {
        next = send(workers, answer.worker, next, serving);
        ++busy;
      }
    }
    // Requests no worker could take (every worker ended) are read here.
    for (std::size_t i = next; i < drawings_.size(); ++i) reports_[i] = reportOf(drawings_[i], locator);
    workers.stop();
    return true;
  }

 private:
  // Returns the index after the last drawing sent. For 70 drawings the requests start at 0, 32 and
  // 64, and the last one holds 6.
  std::size_t send(platform::WorkerProcesses& workers, int worker, std::size_t first,
                   std::vector<std::size_t>& serving) {
    const std::size_t end = std::min(first + kDrawingsPerRequest, drawings_.size());
    std::string request;
    for (std::size_t i = first; i < end; ++i) put(request, drawings_[i].dos);
    serving[static_cast<std::size_t>(worker)] = first;
    workers.send(worker, request);
    return end;
  }

  void receive(const platform::WorkerProcesses::Answer& answer, std::size_t first) {
    const std::size_t end = std::min(first + kDrawingsPerRequest, drawings_.size());
    std::string_view in = answer.data;
    for (std::size_t i = first; i < end; ++i) {
      DrawingReport report;
      report.item = drawings_[i];
      if (!answer.answered || !decode(in, report)) {
        // Drops whatever decode had filled in before it failed, which also sets `readable` back to
        // false.
        report = DrawingReport{};
        report.item = drawings_[i];
        report.error = "the work on it ended abnormally (status " + std::to_string(answer.status) + ")";
      }
      reports_[i] = std::move(report);
    }
  }

  const std::vector<DrawingItem>& drawings_;
  std::vector<DrawingReport>& reports_;
};

}  // namespace

const char* statusWord(Status status) {
  switch (status) {
    case Status::found: return "found";
    case Status::missing: return "missing";
    case Status::none: break;
  }
  return "";
}

std::vector<DrawingReport> gatherReports(const std::vector<DrawingItem>& drawings, int workers) {
  std::vector<DrawingReport> reports(drawings.size());
  // Rounded up: 33 drawings make 2 requests, and more than 2 workers would then have nothing to
  // do.
  const std::size_t requests = (drawings.size() + kDrawingsPerRequest - 1) / kDrawingsPerRequest;
  int count = std::min(workers, kMostWorkers);
  if (static_cast<std::size_t>(count) > requests) count = static_cast<int>(requests);
  // An empty set makes 0 requests and so a count of 0, which skips the workers.
  if (count > 1 && ReportDispatch(drawings, reports).run(count)) return reports;
  Locator locator;
  for (std::size_t i = 0; i < drawings.size(); ++i) reports[i] = reportOf(drawings[i], locator);
  return reports;
}

}  // namespace refs
