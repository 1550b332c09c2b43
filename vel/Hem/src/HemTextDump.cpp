// The graph's text printouts: one file per printout, written from a copy
// of the vector it prints.
#include "Hem/HemTextDump.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#include "Hem/HemEvents.h"
#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Hem/Idtf.h"
#include "Hem/VectThread.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/lang.h"

namespace {

// The top bit of an event's Ops, set by HemMatchEvents on an event that has found its partner.
constexpr uint32_t kMatched = 0x80000000u;

std::string Text(uint32_t id) {
  const char* t = ResourceText(id).narrow;
  return t ? t : "";
}

// A language text with one value: the text is the program's own format.
template <class T>
std::string Format(uint32_t id, T value) {
  char line[600];
  // The type of value has to suit the conversion in the resource text, which is why callers cast
  // numbers and pass strings as c_str. A longer result is cut to 599 characters.
  std::snprintf(line, sizeof line, Text(id).c_str(), value);
  return line;
}

// Takes a character field that may fill its whole size without a closing zero, so the length is
// bounded by size as well as by the first zero.
std::string Fixed(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n]) ++n;
  return std::string(field, n);
}

// One printout: the constructor opens the file and copies the vector, one of the four print
// methods writes, and the destructor closes the file. The print methods use out_ without a test,
// so Open must be true before one is called.
class CPrintHEMToTxt {
 public:
  CPrintHEMToTxt(const std::string& folder, const char* name, const Vect_thread& from) : copy_(ids_) {
    // Takes the first number whose file does not exist yet: with 1 and 2 present for a name, the
    // printout goes to 3. Only that one name is tried, so a failed open is not repeated with later
    // numbers.
    for (int n = 1; n < INT_MAX; ++n) {
      char file[300];
      std::snprintf(file, sizeof file, "hem_txt_%s_%d.dbg", name, n);
      const std::string path = folder.empty() ? file : (std::filesystem::path(folder) / file).string();
      std::error_code ec;
      if (std::filesystem::exists(plat::NormalizePath(plat::ToUtf8(path)), ec)) continue;
      out_ = std::fopen(plat::NormalizePath(plat::ToUtf8(path)).c_str(), "w");
      break;
    }
    if (!out_) {
      LogError("Не создать файл для распечатки графика");
      return;
    }
    // The copy also takes the marks that Coincidences sets, so the graph's own events stay
    // unmarked.
    copy_.CopyFrom(from);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    char when[64] = "";
    if (localtime_r(&now, &tm)) std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", &tm);
    std::fprintf(out_, "%s\n\n%s\n", when, kHemBuildText);
  }
  ~CPrintHEMToTxt() {
    if (out_) std::fclose(out_);
  }
  // A copied object would close the same file a second time.
  CPrintHEMToTxt(const CPrintHEMToTxt&) = delete;
  CPrintHEMToTxt& operator=(const CPrintHEMToTxt&) = delete;
  bool Open() const { return out_ != nullptr; }

  void Listing();
  void Timetable(const THemGlobal& g);
  void Coincidences(const char* title);
  void Statistics(const THemGlobal& g);

 private:
  void Item(const std::string& s) { std::fprintf(out_, "%s ", s.c_str()); }
  void Block(int32_t index);

  // Must be declared before copy_, which is constructed from it; members are built in order of
  // declaration.
  Idtf_t ids_;
  Vect_thread copy_;
  std::FILE* out_ = nullptr;
};

// Prints one thread. A bound thread gets its identification, flags and numbered events; an unbound
// one only its unit address and flags.
void CPrintHEMToTxt::Block(int32_t index) {
  const HemThread& t = *copy_.At(index);
  const HemTrainIdent& id = t.ident;
  if (t.IsUnitBound()) {
    Item(Format(12157, qz::Value(id.numberTrain)));
    Item(Format(12158, static_cast<int>(qz::Value(id.type_pe))));
    Item(Format(12159, Fixed(id.index, sizeof id.index).c_str()));
    Item(Format(12160, qz::Value(id.CondLen)));
    Item(Format(12161, qz::Value(id.WeightBrutto)));
    const std::string gauge = id.Negabarit[0] == '\0' ? "0000" : Fixed(id.Negabarit, sizeof id.Negabarit);
    char qzd[600];
    // This text takes two values, so the one-value Format does not serve.
    std::snprintf(qzd, sizeof qzd, Text(12162).c_str(), static_cast<unsigned>(qz::Value(id.QZD)), gauge.c_str());
    Item(qzd);
    Item(Format(12163, static_cast<unsigned>(t.flags_data)));
    char binded[32];
    std::snprintf(binded, sizeof binded, "Binded: %5d", static_cast<int>(t.idBinded));
    Item(binded);
    Item(Text(12164));
    const std::span<HemEvent> events = copy_.Events(index);
    for (int32_t i = 0; i < t.fact && i < static_cast<int32_t>(events.size()); ++i) {
      char line[512];
      HemDescribeEvent(events[static_cast<size_t>(i)], line, sizeof line);
      char item[560];
      std::snprintf(item, sizeof item, "  %d.%s", i, line);
      Item(item);
    }
  } else {
    Item(Format(12165, static_cast<int>(t.PeDBA)));
    Item(Format(12163, static_cast<unsigned>(t.flags_data)));
    Item(Text(12164));
  }
  Item(Text(12166));
}

// Bound threads come first, then the rest, each group sorted by itself.
void CPrintHEMToTxt::Listing() {
  for (const bool bound : {true, false}) {
    // Ascending by the first event's moment (1 without events), equal keys
    // in vector order.
    std::vector<std::pair<int64_t, int32_t>> order;
    for (int32_t i = 0; i < copy_.Count(); ++i) {
      if (copy_.At(i)->IsUnitBound() != bound) continue;
      const std::span<HemEvent> events = copy_.Events(i);
      const int64_t key = events.empty() ? 1 : static_cast<int64_t>(events.front().Moment);
      // A first moment of zero or below, or of INT_MAX, leaves the thread out of the listing.
      if (key > 0 && key < INT_MAX) order.push_back({key, i});
    }
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& [key, index] : order) Block(index);
  }
}

// Prints a line per numbered train and a column per station. The columns are the distinct stations
// of the rows without a second station, in row order; events at other stations are passed over.
// Trains come in ascending number, and one that repeats the number before it is marked with
// asterisks.
void CPrintHEMToTxt::Timetable(const THemGlobal& g) {
  std::vector<int32_t> columns;
  for (const HemStationRow& r : g.stationRows)
    if (r.FirstESR != 0 && r.SecondESR == 0 && std::find(columns.begin(), columns.end(), r.FirstESR) == columns.end())
      columns.push_back(r.FirstESR);
  std::vector<std::pair<int32_t, int32_t>> trains;  // number, index
  for (int32_t i = 0; i < copy_.Count(); ++i) {
    const HemThread& t = *copy_.At(i);
    if (t.IsUnitBound() && qz::Value(t.ident.numberTrain) > 0) trains.push_back({qz::Value(t.ident.numberTrain), i});
  }
  std::stable_sort(trains.begin(), trains.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // Lies outside the minutes of a day, 0 to 1439, so it cannot be taken for a time.
  constexpr unsigned kNone = 1500;
  for (size_t k = 0; k < trains.size(); ++k) {
    const auto [number, index] = trains[k];
    const bool again = k > 0 && trains[k - 1].first == number;
    if (copy_.At(index)->flags_data & TF_ASOUP) continue;
    std::vector<unsigned> arrive(columns.size(), kNone), leave(columns.size(), kNone);
    for (const HemEvent& e : copy_.Events(index)) {
      if (!e.IsStationEvent()) continue;
      const auto at = std::find(columns.begin(), columns.end(), e.ESR);
      if (at == columns.end()) continue;
      const size_t c = static_cast<size_t>(at - columns.begin());
      // Up to 30 seconds past the minute is rounded down and more is rounded up: 36030 gives
      // minute 600, or 10:00, and 36031 gives 601, or 10:01.
      const unsigned minute = static_cast<unsigned>(((static_cast<int64_t>(e.Moment) + 29) / 60) % 1440);
      // A later event at the same station overwrites the earlier time, so the last visit is the
      // one printed.
      if (e.Cat == ha_START || e.Cat == ha_THROUGH) leave[c] = minute;
      if (e.Cat == ha_STOP || e.Cat == ha_THROUGH) arrive[c] = minute;
    }
    std::fprintf(out_, again ? "<%4u>** " : "<%4u>   ", static_cast<unsigned>(number));
    auto hm = [](unsigned m) {
      char s[16];
      std::snprintf(s, sizeof s, "%02u:%02u", m / 60, m % 60);
      return std::string(s);
    };
    for (size_t c = 0; c < columns.size(); ++c) {
      std::fprintf(out_, " %u#", static_cast<unsigned>(columns[c]));
      std::string cell;
      // Equal minutes print once, as for a pass: 10:00. Otherwise 600 and 605 give 10:00-10:05, an
      // arrival alone 10:00- and a departure alone -10:05. With neither, the cell is blank.
      if (arrive[c] == leave[c]) {
        if (arrive[c] != kNone) cell = hm(arrive[c]);
      } else {
        if (arrive[c] != kNone) cell = hm(arrive[c]);
        cell += "-";
        if (leave[c] != kNone) cell += hm(leave[c]);
      }
      if (cell.size() < 12) cell.resize(12, ' ');
      std::fputs(cell.c_str(), out_);
    }
    std::fputs("\n", out_);
  }
}

// Compares each pair of threads once and prints the first thread's block only when a partner turns
// up. Marks stay in the copy from pair to pair, so an event of thread j already matched with one
// thread is not reported again for a later one.
void CPrintHEMToTxt::Coincidences(const char* title) {
  std::fprintf(out_, "%s\n", title);
  for (int32_t i = 0; i < copy_.Count(); ++i) {
    bool any = false;
    for (int32_t j = i + 1; j < copy_.Count(); ++j) {
      std::vector<int32_t> matched;
      if (!HemMatchEvents(*copy_.At(i), *copy_.At(j), matched, true)) continue;
      if (!any) Block(i);
      any = true;
      std::fputs(Text(14355).c_str(), out_);
      for (const int32_t m : matched) std::fprintf(out_, "%d, ", m);
      std::fputs("\n", out_);
      Block(j);
    }
    if (any) std::fputs("\n\n\n", out_);
  }
}

// Counts, by graph row and hour, the threads that begin and end there. Moments are first gathered
// per row, then sorted, and the hours between the earliest and the latest become the columns.
void CPrintHEMToTxt::Statistics(const THemGlobal& g) {
  struct Entry {
    int64_t moment;
    int end;
  };
  std::vector<std::vector<Entry>> rows(g.stationRows.size());
  auto give = [&](const HemEvent& e, int end) {
    const HemEvent::PlacePair p = e.Place();
    for (size_t r = 0; r < rows.size(); ++r) {
      const HemStationRow& row = g.stationRows[r];
      // The two stations are compared without regard to order, so a span row takes events of both
      // directions.
      if (std::minmax(row.FirstESR, row.SecondESR) == std::minmax(p.station, p.second))
        rows[r].push_back({static_cast<int64_t>(e.Moment), end});
    }
  };
  for (int32_t i = 0; i < copy_.Count(); ++i) {
    const HemThread& t = *copy_.At(i);
    if (!t.IsUnitBound() || t.fact <= 0) continue;
    const std::span<HemEvent> events = copy_.Events(i);
    give(events[0], 0);
    if (t.fact >= 2) {
      // Trailing information events are passed over to find the real end. A thread with a single
      // event counts as a beginning only.
      for (int32_t k = t.fact - 1; k >= 0; --k)
        if (!HemIsInfo(events[static_cast<size_t>(k)])) {
          give(events[static_cast<size_t>(k)], 1);
          break;
        }
    }
  }
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::stable_sort(rows[r].begin(), rows[r].end(), [](const Entry& a, const Entry& b) { return a.moment < b.moment; });
    if (rows[r].empty() || (g.stationRows[r].FirstESR == 0 && g.stationRows[r].SecondESR == 0)) continue;
    first = std::min(first, rows[r].front().moment);
    last = std::max(last, rows[r].back().moment);
  }
  // Rounds down to the hour for negative moments too: -1 gives -3600, where plain division would
  // give 0.
  auto hourOf = [](int64_t t) { return t - ((t % 3600) + 3600) % 3600; };
  const int64_t start = first == INT64_MAX ? 0 : hourOf(first);
  // Both end hours count: moments 36100 and 43300 give hours 36000 and 43200, hence 3 columns.
  // With no events there are none.
  const int64_t columns = first == INT64_MAX ? 0 : (hourOf(last) - start + 3600) / 3600;
  auto dayHour = [](int64_t t) { return static_cast<int>(((t / 3600) % 24 + 24) % 24); };
  std::fprintf(out_, "%20s ", "");
  // Runs one step past the columns to print the hour at which the last one closes.
  for (int64_t c = 0; c <= columns && columns > 0; ++c) {
    char hour[8];
    std::snprintf(hour, sizeof hour, "%.2d", dayHour(start + c * 3600));
    if (c < columns)
      std::fprintf(out_, "%-7s ", hour);
    else
      std::fputs(hour, out_);
  }
  std::fprintf(out_, "%-7s \n", Text(12167).c_str());
  auto cell = [](int b, int e) {
    char s[32];
    if (b == 0 && e == 0) return std::string(7, ' ');
    // Seven characters wide for counts of up to three digits, to line up with the blank cell for
    // zeros.
    std::snprintf(s, sizeof s, "% 3d%c%-3u", b, '\xB7', static_cast<unsigned>(e));
    return std::string(s);
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const HemStationRow& row = g.stationRows[r];
    if (row.FirstESR == 0 && row.SecondESR == 0) continue;
    const HemIntakeServices& s = HemServices();
    const std::string label = row.SecondESR == 0 && s.stationName ? s.stationName(row.FirstESR) : std::string();
    std::fprintf(out_, "%-20.20s :", label.c_str());
    size_t k = 0;
    int totalB = 0, totalE = 0;
    for (int64_t c = 0; c < columns; ++c) {
      int b = 0, e = 0;
      // The moments are sorted, so k passes over each row once and carries on from column to
      // column.
      while (k < rows[r].size() && hourOf(rows[r][k].moment) == start + c * 3600) {
        (rows[r][k].end ? e : b) += 1;
        ++k;
      }
      totalB += b;
      totalE += e;
      std::fprintf(out_, "%s%c", cell(b, e).c_str(), c + 1 < columns ? ':' : '|');
    }
    if (columns > 0)
      std::fprintf(out_, "%s \n", cell(totalB, totalE).c_str());
    else
      std::fprintf(out_, "%7s \n", "");
  }
}

}  // namespace

// Collects in out the positions in b of events that equal an event of a in place and moment; each
// event of a takes the first that fits. With mark set, a matched event of b is flagged in its Ops
// and skipped from then on, so b is altered and the caller should pass a copy if that matters.
bool HemMatchEvents(const HemThread& a, HemThread& b, std::vector<int32_t>& out, bool mark) {
  out.clear();
  const auto number = [](const HemThread& t) {
    // A unit address outside the valid range makes the train number count as 0.
    return t.PeDBA < 0 || t.PeDBA > kHighestUnitAddress ? 0 : qz::Value(t.ident.numberTrain);
  };
  if (!a.ArrayBody || !b.ArrayBody) return false;
  for (int32_t i = 0; i < a.fact; ++i) {
    const HemEvent& e = a.ArrayBody[i];
    // A station event without a park or way is too vague by itself, so it is compared only when
    // the train numbers agree. A span event needs a nonzero Spanway.
    if (e.IsStationEvent() ? (e.Park < 1 || e.Waynum == 0) && number(a) != number(b) : e.Spanway == 0) continue;
    for (int32_t j = 0; j < b.fact; ++j) {
      HemEvent& f = b.ArrayBody[j];
      if (mark && (static_cast<uint32_t>(f.Ops) & kMatched)) continue;
      if (!e.SameAs(f) || e.Moment != f.Moment) continue;
      if (mark) f.Ops = static_cast<int32_t>(static_cast<uint32_t>(f.Ops) | kMatched);
      out.push_back(j);
      break;
    }
  }
  return !out.empty();
}

// Writes one file for each debug switch that is on and returns how many were opened and written.
// The statistics are printed only when name is Shutdown.
int HemTextDump(THemGlobal& g, const char* name, const std::string& folder) {
  struct Switch {
    const char* key;
    int kind;  // 0 statistics, 1 listing, 2 timetable, 3 coincidences
    bool asoup;
  };
  static constexpr Switch kSwitches[] = {
      {"ПечататьТаблицуСтатистики", 0, false}, {"ВыводГид2Текст", 1, false},
      {"ВыводГид2Норм", 2, false},             {"ВыводГид2Асоуп", 1, true},
      {"ПроверкаНаСовпадениеСобытий", 3, false}, {"ПроверкаНаСовпадениеАСОУП", 3, true},
  };
  bool on[std::size(kSwitches)] = {};
  bool any = false;
  for (size_t i = 0; i < std::size(kSwitches); ++i) any |= on[i] = ProfileReadBool("отладка", kSwitches[i].key, false);
  // An empty vReal stops every printout, those made from vASOUP included.
  if (!any || g.vReal.Count() == 0) return 0;
  int written = 0;
  for (size_t i = 0; i < std::size(kSwitches); ++i) {
    const Switch& s = kSwitches[i];
    if (!on[i] || (s.kind == 0 && std::string(name) != "Shutdown")) continue;
    // Lives for one pass of the loop, so its file is closed before the next printout looks for a
    // free number.
    CPrintHEMToTxt print(folder, name, s.asoup ? g.vASOUP : g.vReal);
    if (!print.Open()) continue;
    switch (s.kind) {
      case 0: print.Statistics(g); break;
      case 1: print.Listing(); break;
      case 2: print.Timetable(g); break;
      default: print.Coincidences(s.key); break;
    }
    ++written;
  }
  return written;
}
