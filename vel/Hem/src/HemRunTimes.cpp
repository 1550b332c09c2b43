#include "Hem/HemRunTimes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Hem/HemGlobal.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

constexpr size_t kLineLength = 127;
// Larger files are no running-time files.
constexpr std::streamoff kLargestFile = 16 << 20;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  return s;
}

// Minutes as written, in seconds; values beyond a day's worth of minutes
// many times over are cut.
int32_t Seconds(long minutes) { return static_cast<int32_t>(std::clamp<long>(minutes, -100000, 100000) * 60); }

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

// The station code of a "~" line: the first number after its first blank.
int32_t StationOfLine(std::string_view line) {
  const size_t blank = line.find_first_of(" \t");
  if (blank == std::string_view::npos) return 0;
  const std::string rest(TrimLeft(line.substr(blank)));
  const long code = std::strtol(rest.c_str(), nullptr, 10);
  return code > 0 && code <= INT32_MAX ? static_cast<int32_t>(code) : 0;
}

// A single-class line outside the chains: "^" station A, station B, the
// class letter (Г freight, П passenger, Э, Д), then acceleration, running
// time (optionally "+" and an addition) and deceleration, or the four as
// separate values. Applied to the first pair of A and B in that order (its
// A-to-B block), else of B and A (its B-to-A block); a running time of 0, or
// no such pair, adds a pair of its own. False for any other line.
bool ApplySingleClassLine(std::string_view line, std::vector<HemRunTimePair>& pairs) {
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
  if (!number(tokens[0], a) || !number(tokens[1], b) || a <= 0 || b <= 0 || a > INT32_MAX || b > INT32_MAX)
    return false;
  static const std::string_view kLetters[] = {"Г", "П", "Э", "Д"};
  static const int kClassAB[] = {HemRunTimePair::kFreightAB, HemRunTimePair::kPassengerAB, HemRunTimePair::kExpressAB,
                                 HemRunTimePair::kLongAB};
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
  const int32_t from = static_cast<int32_t>(a), to = static_cast<int32_t>(b);
  auto found = std::find_if(pairs.begin(), pairs.end(), [&](const HemRunTimePair& p) { return p.a == from && p.b == to; });
  bool reversed = false;
  if (found == pairs.end()) {
    found = std::find_if(pairs.begin(), pairs.end(), [&](const HemRunTimePair& p) { return p.a == to && p.b == from; });
    reversed = found != pairs.end();
  }
  if (found == pairs.end() || block[HemRunTimePair::kRunning] == 0) {
    HemRunTimePair added;
    added.a = from;
    added.b = to;
    std::copy(block, block + 4, added.blocks[kClassAB[cls]]);
    pairs.push_back(added);
    return true;
  }
  std::copy(block, block + 4, found->blocks[kClassAB[cls] + (reversed ? 1 : 0)]);
  return true;
}

}  // namespace

bool HemParseRunTimes(std::string_view text, std::vector<HemRunTimePair>& out, HemRunTimeError* error) {
  out.clear();
  int state = 0, lineNumber = 0;
  HemRunTimePair pending;
  const auto fail = [&](const char* what) {
    out.clear();
    if (error) *error = {lineNumber, what};
    return false;
  };
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    if (!text.empty() && text.front() == '\r') text.remove_prefix(1);
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    ++lineNumber;
    if (line.size() > kLineLength) line = line.substr(0, kLineLength);
    const std::string_view body = TrimLeft(line);
    if (state == 0 && ApplySingleClassLine(line, out)) continue;
    if (!line.empty() && line.front() == '~') {
      if (state >= 1 && state <= 4) return fail("строка \"~\" до четырёх строк значений");
      const int32_t station = StationOfLine(line);
      if (station == 0) return fail("код станции 0");
      if (state == 5) {
        pending.b = station;
        out.push_back(pending);
      }
      pending = HemRunTimePair{};
      pending.a = station;
      state = 1;
      continue;
    }
    if (state == 1 && !line.empty() && line.front() == '@') {
      state = 0;
      continue;
    }
    if (state < 1 || state > 4 || body.empty()) continue;
    const size_t bar = body.find('|');
    const std::vector<Value> left = Values(body.substr(0, bar));
    const std::vector<Value> right = bar == std::string_view::npos ? std::vector<Value>{} : Values(body.substr(bar + 1));
    auto& p = pending.blocks;
    using B = HemRunTimePair;
    switch (state) {
      case 1:  // leaving A (freight, passenger) | arriving at A
        if (right.empty()) return fail("нет значений после \"|\"");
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
        if (right.empty()) return fail("нет значений после \"|\"");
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

int32_t HemRunTimeCheck(const std::vector<HemRunTimePair>& pairs, int request, int32_t a, int32_t b) {
  if (a == b) {
    LogError("ПВХ #%d-#%d ?", a, b);
    return -1;
  }
  const auto found = std::find_if(pairs.begin(), pairs.end(), [a, b](const HemRunTimePair& p) {
    return (p.a == a && p.b == b) || (p.a == b && p.b == a);
  });
  if (found == pairs.end()) return -1;
  const bool forward = found->a == a;
  const bool passenger = (request & kRunTimePassenger) != 0;
  const int32_t* block =
      found->blocks[passenger ? (forward ? HemRunTimePair::kPassengerAB : HemRunTimePair::kPassengerBA)
                              : (forward ? HemRunTimePair::kFreightAB : HemRunTimePair::kFreightBA)];
  int64_t sum = 0;
  if (request & kRunTimeRunning) sum += block[HemRunTimePair::kRunning];
  if (request & kRunTimeAddition) sum += block[HemRunTimePair::kAddition];
  if (request & kRunTimeAcceleration) sum += block[HemRunTimePair::kAcceleration];
  if (request & kRunTimeDeceleration) sum += block[HemRunTimePair::kDeceleration];
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

int32_t HemLoadRunTimes(THemGlobal& g) {
  g.runTimes.clear();
  char path[260] = "";
  ProfileReadPath("Файлы", "файл_ПВХ", "", path, sizeof path, false);
  if (path[0] == '\0') return 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kLargestFile) {
    LogError("Файл ПВХ \"%s\" не прочитан: размер %lld", path, static_cast<long long>(size));
    return 0;
  }
  in.seekg(0);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HemRunTimeError error;
  if (!HemParseRunTimes(text, g.runTimes, &error))
    LogError("Файл ПВХ \"%s\", строка %d: %s", path, error.line, error.text.c_str());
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
  return HemRunTimeCheck(g.runTimes, request, j.ESR, station);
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
