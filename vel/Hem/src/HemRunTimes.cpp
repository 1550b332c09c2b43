#include "Hem/HemRunTimes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Hem/HemGlobal.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

constexpr size_t kLineLength = 127;
// Larger files are no running-time files.
constexpr std::streamoff kLargestFile = 16 << 20;
// The option bit that is off while the file is read, and the bits the graph
// drops when no pair was read.
constexpr uint32_t kOptionNorms = 0x1000u;

ForecastFileReaders g_fileReaders = nullptr;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  return s;
}

// The lines as the file's line reader gives them: cut at CR or LF, a run of
// line ends taken as one (empty lines never come back), a line longer than
// 127 characters coming back in pieces.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t end = std::min(text.find_first_of("\r\n"), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end);
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    while (line.size() > kLineLength) {
      out.push_back(line.substr(0, kLineLength));
      line.remove_prefix(kLineLength);
    }
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// Minutes as written, in seconds; values beyond a day's worth of minutes
// many times over are cut before they are multiplied.
int32_t Seconds(long minutes) { return static_cast<int32_t>(std::clamp<long>(minutes, -100000, 100000) * 60); }

// A station code as written: 1 .. INT32_MAX, else 0.
int32_t Code(long value) { return value > 0 && value <= INT32_MAX ? static_cast<int32_t>(value) : 0; }

// The numbers of one half of a value line: each a whole number of minutes,
// optionally followed directly by '+' and an addition.
struct Value {
  int32_t value = 0, addition = 0;
};
std::vector<Value> Values(std::string_view half) {
  std::vector<Value> out;
  const std::string text(half);
  const char* p = text.c_str();
  while (*p) {
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-') {
      ++p;
      continue;
    }
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    Value value{Seconds(v), 0};
    p = end;
    if (*p == '+') {
      const long add = std::strtol(p + 1, &end, 10);
      if (end != p + 1) value.addition = Seconds(add), p = end;
    }
    out.push_back(value);
  }
  return out;
}

int32_t At(const std::vector<Value>& v, size_t i) { return i < v.size() ? v[i].value : 0; }

// The first number after the line's first blank (the station of a "~", "$"
// or closure line); 0 when none.
int32_t NumberAfterFirstBlank(std::string_view line) {
  const size_t blank = line.find_first_of(" \t");
  if (blank == std::string_view::npos) return 0;
  const std::string rest(TrimLeft(line.substr(blank)));
  return Code(std::strtol(rest.c_str(), nullptr, 10));
}

// The first number anywhere after the line's first blank (the station of
// a "$" line of the direction records, which may name it first); 0 when
// none.
int32_t FirstNumberAfterFirstBlank(std::string_view line) {
  const size_t blank = line.find_first_of(" \t");
  if (blank == std::string_view::npos) return 0;
  const std::string rest(line.substr(blank));
  const size_t digit = rest.find_first_of("0123456789");
  if (digit == std::string::npos) return 0;
  return Code(std::strtol(rest.c_str() + digit, nullptr, 10));
}

void SetBlock(PvhPairRecord& r, int block, const int32_t (&values)[4]) {
  for (int i = 0; i < 4; ++i) r.blocks[block][i] = values[i];
}

// A single-class line outside the chains: "^" station A, station B, the
// class letter (Г freight, П passenger, Э, Д), then acceleration, running
// time (optionally "+" and an addition) and deceleration, or the four as
// separate values. The block of the class is chosen by the running time:
// one of 0 qualifies for none, and the line becomes a pair of its own, as
// it does when neither (A, B) nor (B, A) is held. False for any other line.
bool ApplySingleClassLine(std::string_view line, std::vector<PvhPairRecord>& pairs) {
  if (line.empty() || line.front() != '^') return false;
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : line.substr(1)) {
    if (Blank(c) || c == ',') {
      if (!token.empty()) tokens.push_back(token), token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  if (tokens.size() < 6 || tokens.size() > 7) return false;
  const auto number = [](const std::string& t, long& out) {
    char* end = nullptr;
    out = std::strtol(t.c_str(), &end, 10);
    return end != t.c_str();
  };
  long a = 0, b = 0;
  if (!number(tokens[0], a) || !number(tokens[1], b) || Code(a) == 0 || Code(b) == 0) return false;
  static const std::string_view kLetters[] = {"Г", "П", "Э", "Д"};
  static const int kClassAB[] = {PvhPairRecord::kFreightAB, PvhPairRecord::kPassengerAB, PvhPairRecord::kExpressAB,
                                 PvhPairRecord::kLongAB};
  int cls = -1;
  for (int i = 0; i < 4; ++i)
    if (tokens[2] == kLetters[i]) cls = i;
  if (cls < 0) return false;
  std::vector<Value> values;
  for (size_t i = 3; i < tokens.size(); ++i) {
    const std::vector<Value> v = Values(tokens[i]);
    if (v.size() != 1) return false;
    values.push_back(v[0]);
  }
  int32_t block[4];
  if (values.size() == 3) {
    block[0] = values[0].value, block[1] = values[1].value, block[2] = values[1].addition, block[3] = values[2].value;
  } else {
    block[0] = values[0].value, block[1] = values[1].value, block[2] = values[2].value, block[3] = values[3].value;
  }
  const int32_t from = Code(a), to = Code(b);
  auto found = std::find_if(pairs.begin(), pairs.end(), [&](const PvhPairRecord& p) { return p.a == from && p.b == to; });
  bool reversed = false;
  if (found == pairs.end()) {
    found = std::find_if(pairs.begin(), pairs.end(), [&](const PvhPairRecord& p) { return p.a == to && p.b == from; });
    reversed = found != pairs.end();
  }
  if (found == pairs.end() || block[PvhPairRecord::kRunning] == 0) {
    PvhPairRecord added;
    added.a = from;
    added.b = to;
    SetBlock(added, kClassAB[cls], block);
    pairs.push_back(added);
    return true;
  }
  SetBlock(*found, kClassAB[cls] + (reversed ? 1 : 0), block);
  return true;
}

bool StartsWithAny(std::string_view line, std::initializer_list<std::string_view> words) {
  for (const std::string_view w : words)
    if (line.substr(0, w.size()) == w) return true;
  return false;
}

// A letter of the 1251 text: Latin, or Cyrillic (0xC0..0xFF, Ё, ё).
bool Letter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) || u >= 0xC0 || u == 0xA8 || u == 0xB8;
}

// Up to `count` comma-separated whole minutes from the line's first digit,
// in seconds; how many were read.
size_t CommaMinutes(std::string_view line, int32_t* out, size_t count) {
  const std::string text(line);
  const char* p = text.c_str();
  while (*p && !std::isdigit(static_cast<unsigned char>(*p)) && *p != '-') ++p;
  size_t n = 0;
  while (*p && n < count) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    out[n++] = Seconds(v);
    p = end;
    while (Blank(*p)) ++p;
    if (*p != ',') break;
    ++p;
  }
  return n;
}

IntervalNormRecord ZeroNorm() {
  IntervalNormRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

}  // namespace

bool PvhReadPairs(std::string_view text, std::vector<PvhPairRecord>& out, PvhReadError* error) {
  out.clear();
  int state = 0, lineNumber = 0;
  PvhPairRecord pending;
  const auto fail = [&](uint32_t id, const char* what) {
    out.clear();
    if (error) *error = {lineNumber, id, what};
    return false;
  };
  for (const std::string_view line : Lines(text)) {
    ++lineNumber;
    const std::string_view body = TrimLeft(line);
    if (state == 0 && ApplySingleClassLine(line, out)) continue;
    if (line.front() == '~') {
      if (state >= 1 && state <= 4) return fail(kTextPvhMissingValues, "строка \"~\" до четырёх строк значений");
      const int32_t station = NumberAfterFirstBlank(line);
      if (station == 0) return fail(kTextPvhStationZero, "код станции 0");
      if (state == 5) {
        pending.b = station;
        out.push_back(pending);
      }
      pending = PvhPairRecord{};
      pending.a = station;
      state = 1;
      continue;
    }
    if (state == 1 && line.front() == '@') {
      state = 0;
      continue;
    }
    if (state < 1 || state > 4 || body.empty()) continue;
    const size_t bar = body.find('|');
    const std::vector<Value> left = Values(body.substr(0, bar));
    const std::vector<Value> right = bar == std::string_view::npos ? std::vector<Value>{} : Values(body.substr(bar + 1));
    auto& p = pending.blocks;
    using B = PvhPairRecord;
    switch (state) {
      case 1:  // leaving A (freight, passenger) | arriving at A
        if (right.empty()) return fail(kTextPvhMissingValues, "нет значений после \"|\"");
        p[B::kFreightAB][B::kAcceleration] = At(left, 0);
        p[B::kPassengerAB][B::kAcceleration] = At(left, 1);
        p[B::kFreightBA][B::kDeceleration] = At(right, 0);
        p[B::kPassengerBA][B::kDeceleration] = At(right, 1);
        break;
      case 2:  // passenger running times A to B | B to A
      case 3: {  // freight
        const int ab = state == 2 ? B::kPassengerAB : B::kFreightAB, ba = state == 2 ? B::kPassengerBA : B::kFreightBA;
        if (!left.empty()) p[ab][B::kRunning] = left[0].value, p[ab][B::kAddition] = left[0].addition;
        if (!right.empty()) p[ba][B::kRunning] = right[0].value, p[ba][B::kAddition] = right[0].addition;
        break;
      }
      case 4:  // arriving at B | leaving B
        if (right.empty()) return fail(kTextPvhMissingValues, "нет значений после \"|\"");
        p[B::kFreightAB][B::kDeceleration] = At(left, 0);
        p[B::kPassengerAB][B::kDeceleration] = At(left, 1);
        p[B::kFreightBA][B::kAcceleration] = At(right, 0);
        p[B::kPassengerBA][B::kAcceleration] = At(right, 1);
        break;
    }
    ++state;
  }
  return true;
}

bool PvhReadDirectionIntervals(std::string_view text, std::vector<IntervalNormRecord>& out, PvhReadError* error) {
  out.clear();
  int lineNumber = 0;
  int32_t open = 0;  // the open station, 0 none
  IntervalNormRecord even = ZeroNorm(), odd = ZeroNorm();
  bool haveEven = false, haveOdd = false;
  size_t groupStart = 0;           // the first record since the last "@"
  int32_t stationBefore = -1;      // the last station linked, -1 none yet
  const auto link = [&] {
    // Records come in pairs, even first.
    for (size_t i = groupStart; i + 1 < out.size(); i += 2) {
      out[i].neighbour = stationBefore;
      stationBefore = out[i].station;
      out[i + 1].neighbour = i + 2 < out.size() ? out[i + 2].station : -1;
    }
    groupStart = out.size();
  };
  const auto fail = [&](uint32_t id, const char* what) {
    out.clear();
    if (error) *error = {lineNumber, id, what};
    return false;
  };
  for (const std::string_view line : Lines(text)) {
    ++lineNumber;
    const std::string_view body = TrimLeft(line);
    if (!body.empty() && body.front() == '@') {
      open = 0;
      haveEven = haveOdd = false;
      link();
      continue;
    }
    if (line.front() != '$' && open == 0) continue;
    const auto letter = std::find_if(line.begin() + 1, line.end(), Letter);
    if (letter == line.end()) continue;
    if (open == 0) {
      const std::string_view fromLetter = line.substr(static_cast<size_t>(letter - line.begin()));
      open = FirstNumberAfterFirstBlank(fromLetter);
      if (open == 0) return fail(kTextPvhStationZero, "код станции 0");
      haveEven = haveOdd = false;
      continue;
    }
    // "чет", "Чет", "ЧЕТ" and "нечет", "Нечет", "НЕЧЕТ" as their 1251 bytes.
    const bool isEven = StartsWithAny(body, {"\xF7\xE5\xF2", "\xD7\xE5\xF2", "\xD7\xC5\xD2"});
    const bool isOdd =
        StartsWithAny(body, {"\xED\xE5\xF7\xE5\xF2", "\xCD\xE5\xF7\xE5\xF2", "\xCD\xC5\xD7\xC5\xD2"});
    if (!isEven && !isOdd) continue;
    if (isEven && haveEven) return fail(kTextPvhSecondEven, "вторая строка \"чет\"");
    if (isOdd && haveOdd) return fail(kTextPvhSecondOdd, "вторая строка \"нечет\"");
    int32_t v[4] = {};
    if (CommaMinutes(body, v, 4) < 4) return fail(kTextPvhMissingValues, "меньше четырёх значений");
    IntervalNormRecord& r = isEven ? even : odd;
    r = ZeroNorm();
    r.station = open;
    r.neighbour = -1;
    r.direction = isEven ? 0 : 1;
    r.I1 = v[0], r.I2 = v[1], r.I3 = v[2], r.I4 = v[3];
    (isEven ? haveEven : haveOdd) = true;
    if (haveEven && haveOdd) {
      out.push_back(even);
      out.push_back(odd);
      open = 0;
      haveEven = haveOdd = false;
    }
  }
  link();
  return true;
}

void PvhReadPairIntervals(std::string_view text, std::vector<IntervalNormRecord>& out) {
  int32_t a = 0;
  for (const std::string_view line : Lines(text)) {
    const std::string_view body = TrimLeft(line);
    if (body.empty()) continue;
    if (body.front() == '$') {
      a = NumberAfterFirstBlank(body);
      continue;
    }
    // A section ends at its "@": what follows is written for another reader.
    if (body.front() == '@') {
      a = 0;
      continue;
    }
    if (a == 0) continue;
    const std::string text(body);
    const char* p = text.c_str();
    char* end = nullptr;
    const long b = std::strtol(p, &end, 10);
    if (end == p || Code(b) == 0) continue;
    p = end;
    int32_t values[8] = {};
    size_t count = 0;
    for (;;) {
      while (Blank(*p)) ++p;
      if (*p != ',') break;
      const char* start = p + 1;
      const long v = std::strtol(start, &end, 10);
      if (end == start) break;
      if (count < 8) values[count] = Seconds(v);
      ++count;
      p = end;
    }
    IntervalNormRecord r = ZeroNorm();
    r.station = a;
    r.neighbour = Code(b);
    if (count >= 4 && count <= 7) {
      r.I1 = values[0], r.I2 = values[1], r.I3 = values[2], r.I4 = values[3];
      r.I5 = count > 4 ? values[4] : 0;
      r.I6 = count > 5 ? values[5] : 0;
      r.I7 = count > 6 ? values[6] : 0;
    }
    while (Blank(*p)) ++p;
    if (*p == '(') {
      const long n = std::strtol(p + 1, &end, 10);
      if (end != p + 1) r.number = static_cast<int16_t>(std::clamp<long>(n, INT16_MIN, INT16_MAX));
    }
    out.push_back(r);
  }
}

int32_t ForecastPvhCheck(const std::vector<PvhPairRecord>& pairs, int request, int32_t a, int32_t b) {
  if (a == b) {
    LogError("ПВХ #%d-#%d ?", a, b);
    return -1;
  }
  const auto found = std::find_if(pairs.begin(), pairs.end(), [a, b](const PvhPairRecord& p) {
    return (p.a == a && p.b == b) || (p.a == b && p.b == a);
  });
  if (found == pairs.end()) return -1;
  const bool forward = found->a == a;
  const bool passenger = (request & kRunTimePassenger) != 0;
  const int32_t* block =
      found->blocks[passenger ? (forward ? PvhPairRecord::kPassengerAB : PvhPairRecord::kPassengerBA)
                              : (forward ? PvhPairRecord::kFreightAB : PvhPairRecord::kFreightBA)];
  int64_t sum = 0;
  if (request & kRunTimeRunning) sum += block[PvhPairRecord::kRunning];
  if (request & kRunTimeAddition) sum += block[PvhPairRecord::kAddition];
  if (request & kRunTimeAcceleration) sum += block[PvhPairRecord::kAcceleration];
  if (request & kRunTimeDeceleration) sum += block[PvhPairRecord::kDeceleration];
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

int32_t ForecastPvhCheck(int request, int32_t a, int32_t b) {
  return ForecastPvhCheck(HEM_global().runTimes, request, a, b);
}

bool ForecastPairKnown(int32_t a, int32_t b) {
  for (const PvhPairRecord& p : HEM_global().runTimes) {
    if (b == 0 ? (p.a == a || p.b == a) : ((p.a == a && p.b == b) || (p.a == b && p.b == a))) return true;
  }
  return false;
}

IntervalNormRecord IntervalNormLookup(int32_t station, int32_t neighbour) {
  for (const IntervalNormRecord& r : HEM_global().intervalNorms)
    if (r.station == station && r.neighbour == neighbour) return r;
  return ZeroNorm();
}

void SetForecastFileReaders(ForecastFileReaders readers) { g_fileReaders = readers; }

namespace {

// The box of a format error: the pack's format with the line number and
// the text of the error, top-most, with the error beep.
void ShowPvhError(uint32_t format, uint32_t caption, const PvhReadError& error) {
  const char* what = ResourceText(error.text).narrow;
  const char* pattern = ResourceText(format).narrow;
  // The pack's text is a format of a number and a text; any other text is
  // shown before them, never used as a format.
  std::string text = pattern ? pattern : "";
  char tail[64];
  std::snprintf(tail, sizeof tail, " %d: ", error.line);
  if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(error.line));
  else text += tail;
  const std::string reason = what ? what : error.what;
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, reason);
  else text += reason;
  const char* title = ResourceText(caption).narrow;
  wl::MessageBeep(wl::MB_ICONERROR);
  wl::MessageBox(wl::kNoHandle, text.c_str(), title ? title : "", wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
}

// The file's name: [Файлы] "файл_ПВХ", or [вводные] "файл_ПВХ", which is
// then moved under [Файлы].
std::string PvhFilePath() {
  char path[260] = "";
  ProfileReadPath("Файлы", "файл_ПВХ", "", path, sizeof path, false);
  if (path[0] != '\0') return path;
  char stored[260] = "";
  ProfileReadString("вводные", "файл_ПВХ", "", stored, sizeof stored);
  if (stored[0] == '\0') return {};
  if (ProfileWriteString("Файлы", "файл_ПВХ", stored)) ProfileDeleteKey("вводные", "файл_ПВХ");
  ProfileReadPath("Файлы", "файл_ПВХ", "", path, sizeof path, false);
  return path[0] != '\0' ? std::string(path) : std::string();
}

}  // namespace

int32_t LoadForecastInputs(THemGlobal& g) {
  g.runTimes.clear();
  const bool normsOn = (g.options & kOptionNorms) != 0;
  if (normsOn) {
    g.options &= ~kOptionNorms;
    g.SaveOptions();
  }
  const std::string path = PvhFilePath();
  if (path.empty()) return 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kLargestFile) {
    LogError("Файл ПВХ \"%s\" не прочитан: размер %lld", path.c_str(), static_cast<long long>(size));
    return 0;
  }
  in.seekg(0);
  if (const char* text = ResourceText(kTextPvhLoading).narrow) Mprintf("%s", text);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  PvhReadError error;
  if (!PvhReadPairs(text, g.runTimes, &error)) {
    LogError("Файл ПВХ \"%s\", строка %d: %s", path.c_str(), error.line, error.what.c_str());
    ShowPvhError(kTextPvhChainError, kTextPvhChainCaption, error);
  }
  if (!g.runTimes.empty()) {
    if (normsOn) {
      g.options |= kOptionNorms;
      g.SaveOptions();
    }
    PvhReadError intervalError;
    if (!PvhReadDirectionIntervals(text, g.intervalNorms, &intervalError)) {
      LogError("Файл ПВХ \"%s\", интервалы, строка %d: %s", path.c_str(), intervalError.line,
               intervalError.what.c_str());
      ShowPvhError(kTextPvhIntervalError, kTextPvhIntervalCaption, intervalError);
    }
    PvhReadPairIntervals(text, g.intervalNorms);
  }
  if (g_fileReaders) g_fileReaders(g, text);
  return static_cast<int32_t>(g.runTimes.size());
}

int32_t HemRunNormThreshold() {
  const int32_t t = ProfileReadInt("настройка", "ПорогНевыдержкиПВХ", 160);
  return t < 100 ? 160 : t;
}

namespace {

time_t Minute(time_t m) { return (m + 30) / 60; }

bool PassengerNorms(const HemThread& t) {
  const int32_t n = t.ident.numberTrain;
  return t.IsUnitBound() && ((n >= 1 && n <= 999) || (n >= 6001 && n <= 6999));
}

// The norm of a run from event j to the station of event k (or to
// `station`), with the acceleration after a start and the deceleration
// before a stop; -1 when none.
int32_t RunNorm(const THemGlobal& g, const HemThread& t, const HemEvent& j, int32_t station, bool stops, int extra) {
  int request = (PassengerNorms(t) ? kRunTimePassenger : kRunTimeFreight) | kRunTimeRunning | extra;
  if (j.Cat == ha_START) request |= kRunTimeAcceleration;
  if (stops) request |= kRunTimeDeceleration;
  return ForecastPvhCheck(g.runTimes, request, j.ESR, station);
}

int16_t Minutes(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

void HemComputeDeviations(HemThread& t, const THemGlobal& g) {
  if (g.runTimes.empty() || t.fact < 2 || !t.ArrayBody) return;
  HemEvent* e = t.ArrayBody;
  int32_t j = 0;
  while (j < t.fact && !e[j].IsStationEvent()) ++j;
  while (j < t.fact) {
    int32_t k = j + 1;
    for (; k < t.fact && !e[k].IsStationEvent(); ++k) e[k].Deviation = 0;
    if (k >= t.fact) break;
    if (e[k].ESR == e[j].ESR) {
      e[k].Deviation = 0;
    } else if (const int32_t n = RunNorm(g, t, e[j], e[k].ESR, e[k].Cat == ha_STOP, 0); n >= 0) {
      e[k].Deviation = Minutes(int64_t(Minute(e[k].Moment)) - Minute(e[j].Moment) - n / 60);
    }
    j = k;
  }
  // A run still on its span: late once it took longer than the norm to the
  // span's far end.
  int32_t last = t.fact - 1;
  if (e[last].Cat == ha_SPANSTOP_INFO && last > 0) --last;
  if (e[last].IsStationEvent() || e[last].Cat == ha_ERROR) return;
  int32_t from = last - 1;
  while (from >= 0 && !e[from].IsStationEvent()) --from;
  if (from < 0) return;
  const int32_t station = e[from].ESR;
  const int32_t far = e[last].ESR == station ? e[last].Park : e[last].Park == station ? e[last].ESR : 0;
  if (far == 0) return;
  const int32_t n = RunNorm(g, t, e[from], far, false, 0);
  if (n < 0) return;
  const int64_t elapsed = int64_t(Minute(e[last].Moment)) - Minute(e[from].Moment);
  if (elapsed > n / 60) e[last].Deviation = Minutes(elapsed - n / 60);
}

bool HemRunNormExceeded(const HemThread& t, const THemGlobal& g) {
  const int32_t number = t.ident.numberTrain;
  if (!t.IsUnitBound() || t.fact < 2 || !t.ArrayBody || number == 0 ||
      (number >= 6001 && number <= 6999))
    return false;
  const HemEvent& last = t.ArrayBody[t.fact - 1];
  const HemEvent& before = t.ArrayBody[t.fact - 2];
  if (!(last.IsStationEvent() || last.Cat == ha_ERROR) || !before.IsStationEvent() || before.ESR == last.ESR)
    return false;
  // The speed warnings' extra allowance for the run is not known here.
  const int32_t n = RunNorm(g, t, before, last.ESR, last.Cat == ha_STOP, 0);
  if (n < 0) return false;
  const int64_t run = (int64_t(Minute(last.Moment)) - Minute(before.Moment)) * 60;
  return run > 296 && run * 100 >= int64_t(n) * g.runNormThreshold;
}
