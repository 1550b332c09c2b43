// The normative graph: reading the normative files into vNorm, the calendars
// of the trains' running days, the roll of the threads into the current
// days and the checks of the graph read.
#include "Hem/HemNorm.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

constexpr int32_t kDay = 86400;
// A block file's time that stands for "no such event" (89:28, 322080 s).
constexpr int32_t kNoTime = 8928;
// Lines of the block files are read up to this length; a longer one is
// reported and skipped.
constexpr size_t kBlockLineLimit = 10240;
constexpr int kTrainLineLimit = 2048;

// The calendars looked up in this game, and whether the missing calendar
// file was reported.
struct NormCalendarState {
  // Holds a record for each number asked about, also when no calendar was found for it.
  // ReapplyNormCalendars empties it to have the file read again.
  std::map<int32_t, HemNormCalendarRecord> cache;
  bool missingReported = false;
};
constinit const GameSlot<NormCalendarState> kCalendarSlot("normative graph calendars");

// A missing calendar, or a train split over several threads, is reported only for numbers in these
// two ranges.
bool NumberedTrain(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

std::filesystem::path FsPath(const std::string& path) { return plat::NormalizePath(plat::ToUtf8(path)); }

std::string ReadPathSetting(const char* section, const char* key, const char* defaultValue) {
  char path[1024] = {};
  ProfileReadPath(section, key, defaultValue, path, sizeof path, false);
  return path;
}

// The calendar file as the settings name it; empty when none is set.
// `hasExtension` tells whether a "Файлы" value ends in an extension.
std::string CalendarPath(bool& hasExtension) {
  // With the folder setting the file name is fixed and has an extension, so the flag stays true on
  // that path.
  hasExtension = true;
  std::string path = ReadPathSetting("Файлы", "РасписаниеНормГрафик", "");
  if (!path.empty()) {
    // Only the last four characters are searched for the point: "Plan.rsp" has an extension,
    // "Plan" has none, and "Plan.json" counts as having none.
    const size_t tail = path.size() >= 4 ? path.size() - 4 : 0;
    hasExtension = path.find('.', tail) != std::string::npos;
    return path;
  }
  char folder[1024] = {};
  ProfileReadPath("пути", "РасписаниеНормГрафик", "", folder, sizeof folder, true);
  if (folder[0] == '\0') return {};
  return std::string(folder) + "Plan.rsp";
}

// The error_code form does not throw for an unreadable path; such a path counts as no file.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(FsPath(path), ec);
}

// The month must be 1..12, as it indexes the table; HemCalendarMonthDays tests it before calling.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// The day of the year (0..365) of a game time.
int DayOfYear(time_t t) {
  struct tm local {};
  if (!localtime_r(&t, &local)) return -1;
  return local.tm_yday;
}


// While a file is being read, Moment holds seconds counted from midnight, not a game time.
// RefreshNormWindow later adds the whole days that bring the thread to the current date.
HemEvent NormEvent(uint32_t cat, int32_t seconds, int32_t station, int32_t park, int32_t way) {
  HemEvent e;
  e.Cat = cat;
  e.Moment = seconds;
  e.ESR = station;
  e.Park = park;
  e.Waynum = way;
  return e;
}

// One normative thread as it is read: its train and its events, before it
// goes into vNorm.
struct ReadThread {
  int32_t number = 0;
  std::vector<HemEvent> events;
};

// Sorts the events by time; a train that runs through midnight (the gap
// round midnight from the last event to the first is smaller than the
// largest gap between two events) gets a day added to its events up to the
// largest gap, so that it runs on in time.
void SortAndUnwrap(std::vector<HemEvent>& ev) {
  const auto byTime = [](const HemEvent& a, const HemEvent& b) { return a.Moment < b.Moment; };
  // The sort is stable so that a stop and a start at the same moment keep the order in which they
  // were read.
  std::stable_sort(ev.begin(), ev.end(), byTime);
  if (ev.size() < 2) return;
  size_t gapAt = 0;
  time_t largest = -1;
  for (size_t i = 0; i + 1 < ev.size(); ++i) {
    const time_t gap = ev[i + 1].Moment - ev[i].Moment;
    if (gap > largest) largest = gap, gapAt = i;
  }
  // Events at 23:00, 23:50, 0:20 and 1:00 sort to 0:20, 1:00, 23:00, 23:50. The largest gap is 22
  // hours, after 1:00, and the gap round midnight is 30 minutes. So 0:20 and 1:00 get a day added
  // and the train runs from 23:00 to 1:00 of the next day.
  const time_t roundMidnight = ((ev.front().Moment - ev.back().Moment) % kDay + kDay) % kDay;
  if (roundMidnight >= largest) return;
  for (size_t i = 0; i <= gapAt; ++i) ev[i].Moment += kDay;
  std::stable_sort(ev.begin(), ev.end(), byTime);
}

// The parks and ways that the normative items may name: the graph's way
// table. A station the table does not hold is not checked.
struct WayTable {
  // Only a reference is held, so the rows must outlive the table.
  const std::vector<HemTrackRow>& rows;
  bool Knows(int32_t station) const {
    return std::any_of(rows.begin(), rows.end(), [&](const HemTrackRow& r) { return r.station == station; });
  }
  int32_t HighestPark(int32_t station) const {
    int32_t p = 0;
    for (const HemTrackRow& r : rows)
      if (r.station == station) p = std::max(p, r.park);
    return p;
  }
  bool Has(int32_t station, int32_t park, int32_t way) const {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const HemTrackRow& r) { return r.station == station && r.park == park && r.way == way; });
  }
};

// The std::stoi calls below depend on this test together with a length limit: stoi throws on a
// text without digits and on a number that does not fit.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The reader of the train-line file: "<N>" and its items
// STATION[{P/T}|{T}]#ARR-DEP.
class TrainLineReader {
 public:
  TrainLineReader(const WayTable& ways, std::vector<ReadThread>& out) : ways_(ways), out_(out) {}

  // One line (leading blanks and a "//" comment already removed).
  void Line(std::string_view line) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\n') ++j;
      if (j > i) tokens.emplace_back(line.substr(i, j - i));
      i = j;
    }
    // A line that does not begin with a train header is passed over without a report, whereas a
    // damaged header throws and ends the reading.
    if (tokens.empty() || tokens[0][0] != '<') return;
    const std::string& head = tokens[0];
    const size_t close = head.find('>');
    if (close == std::string::npos) throw ParseErrorWithText(44, head);
    const std::string digits = head.substr(1, close - 1);
    // At most nine digits are taken, which keeps the number within int32_t; a longer one becomes 0
    // and is refused.
    const long number = AllDigits(digits) && digits.size() < 10 ? std::strtol(digits.c_str(), nullptr, 10) : 0;
    if (number <= 0) throw ParseErrorWithText(8, "Номер поезда ошибочен");
    ReadThread thread;
    thread.number = static_cast<int32_t>(number);
    for (size_t k = 1; k < tokens.size(); ++k) {
      // "5000#10:05 10:07" arrives as two tokens and is joined to "5000#10:05-10:07", the one form
      // that Item reads.
      std::string item = tokens[k];
      // "STATION#ARR DEP": a following token without '#' is the departure.
      if (k + 1 < tokens.size() && tokens[k + 1].find('#') == std::string::npos) item += "-" + tokens[++k];
      // Item reports and counts its own errors, so a bad item costs the train that item and the
      // rest of the line is still read.
      Item(thread, item);
    }
    out_.push_back(std::move(thread));
  }

  int Errors() const { return errors_; }

 private:
  void Error(int32_t number, int32_t stationValue, const std::string& text) {
    if (stationValue != 0)
      LogError("Нормативная нить НПЕ=%d. Станция %d. %s", number, stationValue, text.c_str());
    else
      LogError("Нормативная нить НПЕ=%d.  %s", number, text.c_str());
    ++errors_;
  }

  // A time of day "H:MM", "H.MM" or "H:MM:SS" in seconds; false with the
  // error's text.
  static bool Time(std::string_view s, int32_t& out, std::string& error) {
    const size_t sep = s.find_first_of(":.");
    const std::string_view h = s.substr(0, sep);
    // The hours are tested before the separator is required, so "25" is reported for its hours and
    // "7" for its missing minutes.
    if (!AllDigits(h) || h.size() > 2 || std::stoi(std::string(h)) > 23) return error = "неверные часы", false;
    if (sep == std::string_view::npos) return error = "неверные минуты", false;
    std::string_view rest = s.substr(sep + 1);
    // Seconds can follow only when the first separator is a colon. "10:05:30" is read in full,
    // while in "10.05.30" the rest "05.30" is taken as the minutes and refused.
    const size_t sep2 = s[sep] == ':' ? rest.find(':') : std::string_view::npos;
    const std::string_view m = rest.substr(0, sep2);
    if (!AllDigits(m) || m.size() > 2 || std::stoi(std::string(m)) > 59) return error = "неверные минуты", false;
    int32_t seconds = 0;
    if (sep2 != std::string_view::npos) {
      const std::string_view sec = rest.substr(sep2 + 1);
      if (!AllDigits(sec) || sec.size() > 2 || std::stoi(std::string(sec)) > 59)
        return error = "неверные секунды", false;
      seconds = std::stoi(std::string(sec));
    }
    // out is written only when the whole text is good, so a caller's -1 survives a failed read.
    // The largest result is 86399.
    out = std::stoi(std::string(h)) * 3600 + std::stoi(std::string(m)) * 60 + seconds;
    return true;
  }

  void Item(ReadThread& thread, const std::string& item) {
    const int32_t n = thread.number;
    size_t i = 0;
    while (i < item.size() && item[i] >= '0' && item[i] <= '9') ++i;
    const std::string digits = item.substr(0, i);
    const long value = !digits.empty() && digits.size() < 10 ? std::strtol(digits.c_str(), nullptr, 10) : 0;
    int32_t station = 0;
    // A number from 255 up is taken as the station code itself. A smaller one is translated by the
    // stationCode service; without that service station stays 0 and the item is refused.
    if (value >= 255) {
      station = static_cast<int32_t>(value);
    } else if (value > 0 && HemServices().stationCode) {
      station = HemServices().stationCode(static_cast<int32_t>(value));
    }
    const int32_t stationValue = static_cast<int32_t>(value);
    const std::string quoted = " \"" + item + "\"";
    if (station <= 0) return Error(n, stationValue, "неверный код станции" + quoted);
    // Without braces the park is 1 and the way follows the train number: 1 for an odd train, 2 for
    // an even one.
    int32_t park = 1, way = (n % 2) ? 1 : 2;
    if (i < item.size() && item[i] == '{') {
      const size_t close = item.find('}', i);
      // An opening brace without its partner leaves this text empty, which AllDigits refuses
      // below; so close is a real position by the time i is moved past it. "{3}" means way 3 of
      // park 1, and "{2/5}" way 5 of park 2.
      const std::string inside = close == std::string::npos ? std::string() : item.substr(i + 1, close - i - 1);
      const size_t slash = inside.find('/');
      const std::string p = slash == std::string::npos ? "1" : inside.substr(0, slash);
      const std::string t = slash == std::string::npos ? inside : inside.substr(slash + 1);
      if (!AllDigits(p) || !AllDigits(t) || p.size() > 4 || t.size() > 4)
        return Error(n, stationValue, "Неверное описание проследования станции" + quoted);
      park = std::stoi(p);
      way = std::stoi(t);
      if (ways_.Knows(station)) {
        // The park is compared with the highest one first, only so that a wrong park and a wrong
        // way get different messages.
        if (park > ways_.HighestPark(station)) return Error(n, stationValue, "Неверно указан парк" + quoted);
        if (!ways_.Has(station, park, way)) return Error(n, stationValue, "Неверно указан путь" + quoted);
      }
      i = close + 1;
    }
    if (i >= item.size() || item[i] != '#')
      return Error(n, stationValue, "Неверное описание проследования станции" + quoted);
    const std::string_view times = std::string_view(item).substr(i + 1);
    const size_t dash = times.find('-');
    const std::string_view arrText = times.substr(0, dash);
    const std::string_view depText = dash == std::string_view::npos ? std::string_view() : times.substr(dash + 1);
    std::string error;
    int32_t arr = -1, dep = -1;
    if (!arrText.empty() && !Time(arrText, arr, error)) return Error(n, stationValue, error);
    const bool depGiven = !depText.empty();
    const bool depRead = depGiven && Time(depText, dep, error);
    if (depGiven && !depRead) {
      // The arrival read before the bad departure stays.
      if (arr >= 0) thread.events.push_back(NormEvent(ha_STOP, arr % kDay, station, park, way));
      return Error(n, stationValue, error);
    }
    // "#10:05", "#10:05-" and "#10:05-10:05" each give one through event. "#10:05-10:07" gives a
    // stop and a start, and "#-10:07" a start alone.
    if (arr >= 0 && (!depGiven || arr == dep)) {
      thread.events.push_back(NormEvent(ha_THROUGH, arr % kDay, station, park, way));
      return;
    }
    if (arr >= 0) thread.events.push_back(NormEvent(ha_STOP, arr % kDay, station, park, way));
    if (dep >= 0 && dep % kDay != 0) thread.events.push_back(NormEvent(ha_START, dep % kDay, station, park, way));
  }

  const WayTable& ways_;
  std::vector<ReadThread>& out_;
  int errors_ = 0;
};

// Reads the train-line file. A bad train header ends the reading with its
// parse error (the threads before it are in `out`); item errors are
// counted into `errors`.
void ReadTrainLineFile(int fd, const WayTable& ways, std::vector<ReadThread>& out, int& errors) {
  TrainLineReader reader(ways, out);
  const char* marker = ResourceText(kTextHemNormFileEnd).narrow;
  char end[5] = {};
  // At most the first four bytes of the marker are compared, and end[4] stays zero as the
  // terminator. Without a marker the file is read to its end.
  if (marker) std::strncpy(end, marker, 4);
  char buffer[kTrainLineLimit] = {};
  int line = 0;
  struct Count {
    TrainLineReader& r;
    int& errors;
    // The count is handed over in a destructor so that it reaches the caller also when a
    // ParseError leaves the function. count is declared after reader and is therefore destroyed
    // while reader still exists.
    ~Count() { errors = r.Errors(); }
  } count{reader, errors};
  while (ReadTextLine(fd, buffer, sizeof buffer) > 0) {
    ++line;
    // The marker is looked for before the leading blanks are removed, so it has to stand at the
    // very start of the line.
    if (end[0] != '\0' && std::strncmp(buffer, end, std::strlen(end)) == 0) break;
    std::string_view text(buffer);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (const size_t comment = text.find("//"); comment != std::string_view::npos) text = text.substr(0, comment);
    if (text.empty()) continue;
    try {
      reader.Line(text);
    } catch (ParseError& e) {
      // TrainLineReader knows no line numbers, so the number is added here. The exception is
      // caught by reference and rethrown with a bare throw, which passes on the changed object.
      e.line = line;
      throw;
    }
  }
}

// The first number of `s` from `at` on (digits after any non-digits); false
// at the end of the text.
bool NextNumber(std::string_view s, size_t& at, long& value) {
  while (at < s.size() && !(s[at] >= '0' && s[at] <= '9')) ++at;
  if (at >= s.size()) return false;
  size_t end = at;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  const std::string digits(s.substr(at, end - at));
  // A number of ten or more digits is stepped over like any other but comes back as -1, which the
  // range tests for trains, stations, days and times turn down.
  value = digits.size() < 10 ? std::strtol(digits.c_str(), nullptr, 10) : -1;
  at = end;
  return true;
}

// An entry of a block's train: "A/B ARR DEP" or "ARR DEP" (HHMM).
bool ReadEntry(std::string_view s, size_t& at, int32_t& park, int32_t& way, long& arr, long& dep) {
  long first = 0;
  if (!NextNumber(s, at, first)) return false;
  // The slash is sought with a separate position: if there is none, at still stands right behind
  // the first number and the departure is read from there. "3/2 1005 1007" gives park 3, way 2;
  // "1005 1007" gives park 0, way 0 and the same times.
  size_t look = at;
  while (look < s.size() && s[look] == ' ') ++look;
  park = way = 0;
  if (look < s.size() && s[look] == '/') {
    at = look + 1;
    long track = 0;
    if (!NextNumber(s, at, track)) return false;
    park = static_cast<int32_t>(first);
    way = static_cast<int32_t>(track);
    if (!NextNumber(s, at, arr)) return false;
  } else {
    arr = first;
  }
  return NextNumber(s, at, dep) && arr >= 0 && dep >= 0;
}

// 1007 gives 10 * 3600 + 7 * 60 = 36420. The value kNoTime must be sorted out before the call, as
// it would be converted like any other.
int32_t HhmmSeconds(long hhmm) { return static_cast<int32_t>(hhmm / 100 * 3600 + hhmm % 100 * 60); }

// Reads one block file: "@N route" lines open a block of the listed
// stations, "#T entries" lines are its trains, ";" lines comments; any other
// line ends the block. A block counts only when one of its stations is a
// station row of the axis. An over-long line is reported and skipped.
void ReadBlockFile(const std::filesystem::path& file, const std::string& shownName, const THemGlobal& g,
                   std::vector<ReadThread>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::string line;
  int number = 0;
  bool inBlock = false, used = false;
  std::vector<int32_t> route;
  while (std::getline(in, line)) {
    ++number;
    // The file is opened in binary mode, so the carriage return of a CR LF line end is still there
    // and would count as text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= kBlockLineLimit) {
      LogError("ошибка в файле: %s,\nв строке %d", shownName.c_str(), number);
      continue;
    }
    if (inBlock) {
      if (!line.empty() && line[0] == ';') continue;
      if (!line.empty() && line[0] == '#') {
        // The trains of an unused block are passed over here, with inBlock still set, so that they
        // are consumed as part of their block.
        if (!used) continue;
        size_t at = 1;
        long train = 0;
        if (line.size() < 2 || !(line[1] >= '0' && line[1] <= '9') || !NextNumber(line, at, train) || train <= 0)
          continue;
        ReadThread t;
        t.number = static_cast<int32_t>(train);
        // The k-th entry belongs to the k-th station of the route. A line with too few entries, or
        // with a bad one, keeps the events read up to that point.
        for (size_t k = 0; k < route.size(); ++k) {
          int32_t park = 0, way = 0;
          long arr = 0, dep = 0;
          if (!ReadEntry(line, at, park, way, arr, dep)) break;
          // Equal times give one through event, different ones a stop and a start. A time of 8928
          // on one side leaves only the other event, and on both sides the station gets none.
          if (arr != kNoTime) t.events.push_back(NormEvent(arr == dep ? ha_THROUGH : ha_STOP, HhmmSeconds(arr), route[k], park, way));
          if (dep != kNoTime && dep != arr) t.events.push_back(NormEvent(ha_START, HhmmSeconds(dep), route[k], park, way));
        }
        out.push_back(std::move(t));
        continue;
      }
      // The line that ends a block is not used up: it goes on to the test below, since it may be
      // the "@" line of the next block.
      inBlock = false;
    }
    if (line.empty() || line[0] != '@') continue;
    size_t at = 1;
    long block = 0;
    if (at >= line.size() || !(line[at] >= '0' && line[at] <= '9') || !NextNumber(line, at, block) || block <= 0)
      continue;
    // A block line refused above leaves inBlock false, so the train lines after it are ignored
    // until a good "@" line comes.
    route.clear();
    long code = 0;
    while (NextNumber(line, at, code) && code > 0) route.push_back(static_cast<int32_t>(code));
    inBlock = true;
    // One station of the route found on the axis is enough for the block's trains to be read, with
    // all their stations.
    used = std::any_of(route.begin(), route.end(), [&](int32_t s) {
      return std::any_of(g.stationRows.begin(), g.stationRows.end(),
                         [s](const HemStationRow& r) { return r.SecondESR == 0 && r.FirstESR == s; });
    });
  }
}

// Whether `name` matches "norm_??.??" (any one character for each '?',
// letters compared without regard to case).
bool IsBlockFileName(const std::string& name) {
  static constexpr char kPattern[] = "norm_??.??";
  // sizeof counts the terminating zero, hence the subtraction. "NORM_01.25" matches; "norm_1.25"
  // is one character short.
  if (name.size() != sizeof kPattern - 1) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (kPattern[i] == '?') continue;
    // tolower is defined only for unsigned char values and EOF, and a byte above 127 may be
    // negative as a plain char.
    if (std::tolower(static_cast<unsigned char>(name[i])) != kPattern[i]) return false;
  }
  return true;
}

std::vector<std::filesystem::path> BlockFiles(const std::string& configured) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  std::filesystem::path folder = FsPath(configured);
  // The setting may name the folder or a file in it; for a file, or a path that does not exist,
  // the parent folder is searched.
  if (!std::filesystem::is_directory(folder, ec)) folder = folder.parent_path();
  if (folder.empty()) return found;
  // The order in which a directory is listed is unspecified, so the caller must not expect the
  // files sorted by name.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (IsBlockFileName(it->path().filename().string())) found.push_back(it->path());
  }
  return found;
}

void ShowErrorCount(int errors) {
  char text[160];
  std::snprintf(text, sizeof text, "Число ошибок = %d. \r\n См.файл \"serious.err\"", errors);
  wl::MessageBox(wl::kNoHandle, text, "Разбор файла нормативного графика",
                 wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST | wl::MB_TASKMODAL);
}

// Whether two threads pass the same stations event by event.
bool SameStations(std::span<HemEvent> a, std::span<HemEvent> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].ESR != b[i].ESR) return false;
  return true;
}

void ShiftEvents(std::span<HemEvent> events, time_t by) {
  for (HemEvent& e : events) e.Moment += by;
}

// Rounds up to whole days for both signs: 1 and 86400 give 1, 86401 gives 2, -1 gives 0 and -90000
// gives -1. The negative branch relies on integer division cutting towards zero.
int64_t CeilDays(int64_t seconds) { return seconds >= 0 ? (seconds + kDay - 1) / kDay : -((-seconds) / kDay); }

}  // namespace

// Reads a full buffer, cuts it at the first line end and seeks back to the start of the next line,
// so the descriptor must be seekable. The result is the number of bytes read, not the line's
// length: it is positive for an empty line, 0 at the end of the file and negative on an error. A
// line longer than the buffer comes out in pieces over several calls.
int ReadTextLine(int descriptor, char* buffer, int size) {
  if (!buffer || size <= 1) return -1;
  ssize_t n;
  do {
    n = ::read(descriptor, buffer, static_cast<size_t>(size - 1));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    buffer[0] = '\0';
    return static_cast<int>(n);
  }
  size_t cut = 0;
  while (cut < static_cast<size_t>(n) && buffer[cut] != '\r' && buffer[cut] != '\n') ++cut;
  // The whole run of line-end characters is skipped, which handles CR LF and also swallows the
  // blank lines that follow.
  size_t next = cut;
  while (next < static_cast<size_t>(n) && (buffer[next] == '\r' || buffer[next] == '\n')) ++next;
  buffer[cut] = '\0';
  // The offset is negative: if 2047 bytes were read and the line with its end took 40, the
  // position goes back by 2007.
  if (next < static_cast<size_t>(n)) ::lseek(descriptor, static_cast<off_t>(next) - n, SEEK_CUR);
  return static_cast<int>(n);
}

// Gives days counted from 0 at the first of January, as tm_yday counts them. For March 2023 the
// text "1, 31" gives 59 and 89, for March 2024 it gives 60 and 90. Days that the month does not
// have are dropped.
std::vector<int> HemCalendarMonthDays(int year, int month, const std::string& value) {
  std::vector<int> out;
  if (month < 1 || month > 12) return out;
  int before = 0;
  for (int m = 1; m < month; ++m) before += DaysInMonth(year, m);
  size_t at = 0;
  long day = 0;
  while (NextNumber(value, at, day))
    if (day >= 1 && day <= DaysInMonth(year, month)) out.push_back(before + static_cast<int>(day) - 1);
  return out;
}

HemNormCalendarRecord HemNormCalendar(int32_t number, bool& found) {
  NormCalendarState& s = *kCalendarSlot;
  if (auto it = s.cache.find(number); it != s.cache.end()) {
    found = true;
    return it->second;
  }
  HemNormCalendarRecord r;
  r.number = number;
  std::fill(std::begin(r.days), std::end(r.days), 0xFFFFFFFFu);
  // Word 11 begins at day 352, and its 14 low bits reach day 365; so the mask covers exactly the
  // 366 days of a leap year. This full mask is the answer for a train without a calendar.
  r.days[11] &= 0x3FFFu;
  bool hasExtension = true;
  const std::string path = CalendarPath(hasExtension);
  qz_ini::IniText file;
  if (path.empty() || !hasExtension || !FileExists(path) || !file.Load(FsPath(path))) {
    // An unset path is not reported. A path that is set but cannot be used is logged once,
    // whatever number is asked for.
    if (!path.empty() && !s.missingReported) {
      s.missingReported = true;
      LogError("Не найден файл календаря для нормативного графика");
    }
    s.cache[number] = r;
    found = false;
    return r;
  }
  const std::string section = "поезд_" + std::to_string(number);
  const std::vector<std::string> sections = file.SectionNames();
  if (std::find(sections.begin(), sections.end(), section) != sections.end()) {
    r.has = true;
    // A train with a section runs only on the days listed there, so the mask starts empty, and a
    // month without a key leaves its days off.
    std::fill(std::begin(r.days), std::end(r.days), 0u);
    // The days are those of the game's year: the threads they are tested
    // against run in game time.
    const time_t now = GameClock::Instance().CurrentGameTime();
    struct tm local {};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    for (int month = 1; month <= 12; ++month) {
      char key[16];
      std::snprintf(key, sizeof key, "месяц_%02d", month);
      const std::optional<std::string> value = file.Value(section, key);
      if (!value) continue;
      // Day 59 sets bit 27 of word 1.
      for (int d : HemCalendarMonthDays(year, month, *value)) r.days[d / 32] |= 1u << (d % 32);
    }
  } else if (NumberedTrain(number)) {
    LogError("В файле календаря \"%s\" нет календаря для нормативного графика поезда №%d", path.c_str(), number);
  }
  s.cache[number] = r;
  found = true;
  return r;
}

// Looks only in the cache and reads no file, so the answer is false until HemNormCalendar has been
// called for the number.
bool HemNormHasCalendar(int32_t number) {
  const NormCalendarState& s = *kCalendarSlot;
  const auto it = s.cache.find(number);
  return it != s.cache.end() && it->second.has;
}

// Sets or clears TF_PREDICT by the day of the thread's first event, so a train that runs past
// midnight is judged by the day it begins. It has to be called again after each shift of the
// events, or the flag would belong to the old day. A train without a calendar runs daily.
void HemApplyNormCalendar(HemThread& t) {
  bool found = false;
  const HemNormCalendarRecord r = HemNormCalendar(t.ident.numberTrain, found);
  const bool runs = !r.has || (t.UsedEvents() > 0 && t.ArrayBody && r.RunsOn(DayOfYear(t.ArrayBody[0].Moment)));
  if (runs)
    t.flags_data |= TF_PREDICT;
  else
    t.flags_data &= ~uint32_t(TF_PREDICT);
}

void THemGlobal::LoadNormativeGraph() {
  // The old graph is dropped before anything is read, so every early return below leaves vNorm
  // empty.
  vNorm.Clear(true);
  const WayTable ways{trackRows};
  std::vector<ReadThread> read;
  // A parse error is kept here until the threads read before it are in vNorm and checked, and only
  // then goes on to the caller.
  std::optional<ParseError> stopped;
  const std::string configured = ReadPathSetting("Файлы", "НормГрафик", "<inipath>");
  const std::vector<std::filesystem::path> blocks = BlockFiles(configured);
  if (!blocks.empty()) {
    // The setting is changed to the first file found. The next load still finds all of them,
    // because BlockFiles turns to the parent folder when given a file.
    ProfileWriteString("Файлы", "НормГрафик", plat::FromUtf8(blocks.front().string()).c_str());
    for (const std::filesystem::path& file : blocks) ReadBlockFile(file, plat::FromUtf8(file.string()), *this, read);
  } else {
    // The setting is read again with an empty default: the default folder serves the search for
    // block files only, and a single train-line file has to be named.
    std::string path = ReadPathSetting("Файлы", "НормГрафик", "");
    if (path.empty()) {
      path = ReadPathSetting("ГИД", "НормГрафик", "");
      if (!path.empty()) {
        char raw[1024] = {};
        // The value is moved to the other section as it was written, not as the path that
        // ReadPathSetting made of it.
        ProfileReadString("ГИД", "НормГрафик", "", raw, sizeof raw);
        ProfileWriteString("Файлы", "НормГрафик", raw);
        ProfileWriteString("ГИД", "НормГрафик", "");
      }
    }
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(FsPath(path), ec)) return;
    const int fd = ::open(FsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    int errors = 0;
    try {
      ReadTrainLineFile(fd, ways, read, errors);
    } catch (const ParseError& e) {
      stopped = e;
    }
    ::close(fd);
    if (errors > 0) ShowErrorCount(errors);
  }
  for (ReadThread& r : read) {
    // A train line whose items were all refused still arrives here, without events.
    if (r.events.empty()) continue;
    SortAndUnwrap(r.events);
    HemThread t;
    t.Init(0, static_cast<int32_t>(r.events.size()), r.events.data());
    t.ident.numberTrain = r.number;
    t.flags_data = TF_NORM;
    t.forecast.v196 = 1;
    if (vNorm.Add(t) < 0) {
      LogError("Нормативная нить НПЕ=%d не принята: нет свободного номера нити", r.number);
      break;
    }
  }
  CheckNormative(1);
  if (stopped) throw *stopped;
}

// Mode 1 logs the trains split over several threads, rolls the graph into the current day and
// returns false. Mode 2 returns whether neighbouring stations without a run time were found. Other
// modes do nothing.
bool THemGlobal::CheckNormative(int mode) {
  bool missing = false;
  if (mode == 1) {
    for (int32_t i = 0; i < vNorm.Count(); ++i) {
      const HemThread* t = vNorm.At(i);
      // Frozen threads are the day copies made by RefreshNormWindow; counting them would make each
      // copied train look split.
      if ((t->flags_data & TF_FREEZED) || !NumberedTrain(t->ident.numberTrain)) continue;
      int count = 1;
      for (int32_t j = i + 1; j < vNorm.Count(); ++j) {
        const HemThread* u = vNorm.At(j);
        if ((u->flags_data & TF_FREEZED) || u->ident.numberTrain != t->ident.numberTrain) continue;
        LogError("Нормативка на поезд НПЕ=%d разорвана на %d нити.", t->ident.numberTrain, ++count);
      }
    }
    const time_t now = GameClock::Instance().CurrentGameTime();
    // The remainder is taken twice to keep it within 0..86399 for a negative time as well.
    const time_t day = now - ((now % kDay) + kDay) % kDay;
    RefreshNormWindow(day, day + kDay - 1);
    return false;
  }
  if (mode != 2) return false;
  const auto known = [this](int32_t s) {
    return std::any_of(runTimes.begin(), runTimes.end(), [s](const PvhPairRecord& p) { return p.a == s || p.b == s; });
  };
  const auto hasPair = [this](int32_t a, int32_t b) {
    return std::any_of(runTimes.begin(), runTimes.end(),
                       [&](const PvhPairRecord& p) { return (p.a == a && p.b == b) || (p.a == b && p.b == a); });
  };
  const auto exempt = [](int32_t a, int32_t b) {
    const auto is = [&](int32_t x, int32_t y) { return (a == x && b == y) || (a == y && b == x); };
    return is(30010, 30000) || is(26780, 30840);
  };
  for (int32_t i = 0; i < vNorm.Count(); ++i) {
    const int32_t number = vNorm.At(i)->ident.numberTrain;
    const std::span<HemEvent> ev = vNorm.Events(i);
    for (size_t k = 1; k < ev.size(); ++k) {
      const int32_t a = ev[k - 1].ESR, b = ev[k].ESR;
      // A pair is reported only if both stations occur somewhere in runTimes, though not together.
      // A run time in either direction is enough.
      if (a == b || !known(a) || !known(b) || hasPair(a, b) || exempt(a, b)) continue;
      LogError("Нормативная нить НПЕ=%d. ПВХ между станциями ЕСР=%05d ЕСР=%05d отсутствует.", number, a, b);
      missing = true;
    }
  }
  return missing;
}

// Moves each original thread by whole days so that its last event is not yet past, then puts its
// day copies in line behind it, one day apart. Copies that begin after the window are removed, and
// one more is added if the chain ends too early. A call adds at most one copy for each original,
// so a long window fills up over several calls.
void THemGlobal::RefreshNormWindow(time_t start, time_t end) {
  const time_t now = GameClock::Instance().CurrentGameTime();
  end = std::max<time_t>(end, now + normLookAhead);
  for (int32_t i = 0; i < vNorm.Count(); ++i) {
    HemThread* t = vNorm.At(i);
    // The originals stand before the copies, which are added at the end, so the first frozen
    // thread ends the work. This also stops the loop at copies added during this very call.
    if (t->flags_data & TF_FREEZED) break;
    if (t->UsedEvents() == 0) continue;
    const int32_t number = t->ident.numberTrain;
    const std::span<HemEvent> own = vNorm.Events(i);
    // After the shift the last event lies at the reference time or less than a day after it. With
    // a reference of 100000 and a last event at 85800 the difference of 14200 rounds up to one
    // day, which puts the event at 172200.
    const int64_t d = CeilDays(static_cast<int64_t>(std::min(now, start)) - own.back().Moment);
    if (d != 0) {
      ShiftEvents(own, static_cast<time_t>(d * kDay));
      HemApplyNormCalendar(*t);
      t->idBinded = 0;
      HemRefreshThread(*t);
    }
    // The day copies of this thread follow it at the end of the vector,
    // one day apart.
    int32_t later = 0;
    // This also counts other originals with the same number, so it is only an upper limit for the
    // copies to look at.
    for (int32_t j = i + 1; j < vNorm.Count(); ++j)
      if (vNorm.At(j)->ident.numberTrain == number) ++later;
    // The number of whole days from the first event to the window's end: with two and a half days
    // between them, two copies can begin inside it.
    const int64_t reach = (static_cast<int64_t>(end) - own.front().Moment) / kDay;
    const int64_t m = std::min<int64_t>(later, reach);
    int32_t chainEnd = i;
    if (m >= 1) {
      int64_t walked = 0;
      for (int32_t j = i + 1; j < vNorm.Count() && walked < m;) {
        HemThread* c = vNorm.At(j);
        HemThread* base = vNorm.At(i);
        // The number alone does not identify a copy, as a train may have several originals. The
        // frozen flag, both event counts and the order of the stations have to agree too.
        if (!(c->flags_data & TF_FREEZED) || c->ident.numberTrain != number || c->fact != base->fact ||
            c->predict != base->predict || !SameStations(vNorm.Events(j), vNorm.Events(i))) {
          ++j;
          continue;
        }
        ++walked;
        const time_t expected = vNorm.Events(chainEnd).front().Moment + kDay;
        const time_t begins = vNorm.Events(j).front().Moment;
        if (begins > end) {
          // j stays where it is, because the next thread now has this index. chainEnd lies before
          // j and so remains valid.
          vNorm.RemoveAt(j);
          continue;
        }
        if (begins != expected) {
          // The copy is set one day after its predecessor in the chain, not after its own old
          // place, so a moved original draws its whole chain along.
          ShiftEvents(vNorm.Events(j), expected - begins);
          HemThread* moved = vNorm.At(j);
          HemApplyNormCalendar(*moved);
          moved->flags_data |= TF_MUSNTTRANSFER;
          HemRefreshThread(*moved);
        }
        chainEnd = j;
        ++j;
      }
    }
    if (end >= vNorm.Events(chainEnd).front().Moment + kDay) {
      // The events go into a vector of their own, as the shift must leave those of the chain's
      // last thread alone.
      std::vector<HemEvent> events(vNorm.Events(chainEnd).begin(), vNorm.Events(chainEnd).end());
      ShiftEvents(events, kDay);
      HemThread copy = *vNorm.At(chainEnd);
      copy.ArrayBody = events.data();
      // The struct copy takes over the pointers too; they are cleared so that two threads do not
      // hold the same ones.
      copy.Image = copy.hNewImage = copy.hMyRegion = copy.specInfo = nullptr;
      // The vector holds just the events, with no spare slots behind them.
      copy.reserv = 0;
      copy.flags_data |= TF_MUSNTTRANSFER | TF_FREEZED;
      const int32_t added = vNorm.Add(copy);
      if (added < 0) {
        LogError("Нормативная нить НПЕ=%d: копия на следующие сутки не создана, нет свободного номера нити", number);
        continue;
      }
      HemThread* fresh = vNorm.At(added);
      HemApplyNormCalendar(*fresh);
      HemRefreshThread(*fresh);
    }
  }
}

bool THemGlobal::ReapplyNormCalendars() {
  kCalendarSlot->cache.clear();
  bool hasExtension = true;
  const std::string path = CalendarPath(hasExtension);
  for (int32_t i = 0; i < vNorm.Count(); ++i) {
    // The file is tested before each thread is touched. Without it HemNormCalendar would return
    // records without a calendar and every train would be marked as running, whereas returning
    // here keeps the flag as it is.
    if (path.empty() || !hasExtension || !FileExists(path)) return false;
    HemApplyNormCalendar(*vNorm.At(i));
  }
  return true;
}

// Finds the normative time nearest to the reference by minute of the day, whatever date the thread
// stands on, and returns it as a game time in whole minutes, or -1 if nothing fits. '"' matches
// stops only; '#' and '$' match starts and through events.
time_t HemNormTimeAt(int32_t number, int32_t station, char operation, time_t reference) {
  THemGlobal& g = HEM_global();
  const int32_t refMinute = static_cast<int32_t>(((reference % kDay) + kDay) % kDay / 60);
  int32_t best = INT_MAX;
  for (int32_t i = 0; i < g.vNorm.Count(); ++i) {
    if (g.vNorm.At(i)->ident.numberTrain != number) continue;
    for (const HemEvent& e : g.vNorm.Events(i)) {
      if (e.ESR != station) continue;
      const bool fits = operation == '"' ? e.Cat == ha_STOP
                                         : (operation == '#' || operation == '$') && (e.Cat == ha_START || e.Cat == ha_THROUGH);
      if (!fits) continue;
      int32_t diff = static_cast<int32_t>(((e.Moment % kDay) + kDay) % kDay / 60) - refMinute;
      // Takes the shorter way round midnight: with a reference of 23:50 (1430) and a norm of 0:10
      // (10) the difference of -1420 becomes 20, which puts the norm on the next day.
      if (diff > 720) diff -= 1440;
      if (diff < -720) diff += 1440;
      if (std::abs(diff) < std::abs(best)) best = diff;
    }
  }
  if (best == INT_MAX || std::abs(best) >= 1440) return -1;
  return (reference / 60 + best) * 60;
}

int32_t HemNormDeviation(int32_t number, int32_t station, char operation, time_t actual) {
  const time_t norm = HemNormTimeAt(number, station, operation, actual);
  // 1441 stands for "no norm"; real deviations lie within 720 minutes either way. A positive
  // result means later than the norm.
  if (norm < 0) return 1441;
  return static_cast<int32_t>((actual / 60) - norm / 60);
}

void TraceNormativeGraph() {
  Vect_thread& v = HEM_global().vNorm;
  char line[96];
  std::snprintf(line, sizeof line, "Нормативный график: нитей %d", v.Count());
  DebugTrace().Print(line);
  for (int32_t i = 0; i < v.Count(); ++i) {
    const HemThread* t = v.At(i);
    const std::span<HemEvent> ev = v.Events(i);
    // front() and back() below must not be called on an empty span.
    if (ev.empty()) continue;
    const std::string text = "Норматив поезд " + std::to_string(t->ident.numberTrain) + " нить " +
                             std::to_string(t->ThId) + ": " + HemDescribeEvent(ev.front()) + " ... " +
                             HemDescribeEvent(ev.back());
    DebugTrace().Print(text.c_str());
  }
  DebugTrace().Flush();
}
