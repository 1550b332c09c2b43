#include "Uart/ChannelDescription.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "Uart/ChannelPorts.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

int NetbiosLana = -1;

namespace {

constexpr const char* kSection = "настройка";

struct Keyword {
  const char* name;
  int code;
};
constexpr Keyword kKeywords[] = {
    {"tk", 1},      {"ts", 2},      {"keyboard", 3}, {"skps", 6},    {"neva", 4},
    {"chdc", 5},    {"trakt", 9},   {"traktn", 9},   {"dialog", 10}, {"dialogS", 10},
    {"neman", 12},  {"nemanS", 12}, {"loconet", 13}, {"loconetS", 13}, {"pultTable", 14},
};

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Copies at most `room - 1` bytes and terminates.
void CopyField(char* field, size_t room, std::string_view text) {
  std::memset(field, 0, room);
  std::memcpy(field, text.data(), std::min(text.size(), room - 1));
}

struct Token {
  std::string_view text;
  size_t end;  // offset in the value just past the token
};

std::vector<Token> Tokens(std::string_view value) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && std::strchr(" :,", value[i]) && value[i]) ++i;
    if (i >= value.size()) break;
    size_t start = i;
    while (i < value.size() && !std::strchr(" :,", value[i])) ++i;
    out.push_back({value.substr(start, i - start), i});
  }
  return out;
}

class Parser {
 public:
  Parser(const char* key, const char* value, ChannelDescription& d, std::string& error)
      : key_(key ? key : ""), value_(value ? value : ""), d_(d), error_(error) {}

  bool Run();

 private:
  bool Family1(std::string_view item, std::string_view text) {
    error_ = "Ошибка [" + std::string(kSection) + "] " + key_ + "=" + std::string(item) + std::string(text) + "?";
    return false;
  }
  bool Family2(const char* reason) {
    error_ = "Ошибка [" + std::string(kSection) + "] " + value_ + "?\n" + reason;
    return false;
  }
  bool Family3(std::string_view token) {
    error_ = "Ошибка [" + std::string(kSection) + "] " + key_ + "=" + std::string(token) +
             " - неправильно заданы управляемые станции";
    return false;
  }
  bool SerialPort(std::string_view token);
  bool LineSettings();
  bool NamesForm(std::string_view token, size_t prefix, bool netbios);
  bool AddressForm(std::string_view token);
  bool UdpForm(std::string_view token);
  bool DspBoard(std::string_view token);
  bool Protocol(bool network);
  bool Stations(std::string_view token);
  bool Options();

  const Token* Next() { return next_ < tokens_.size() ? &tokens_[next_++] : nullptr; }

  std::string key_;
  std::string value_;
  ChannelDescription& d_;
  std::string& error_;
  std::vector<Token> tokens_;
  size_t next_ = 0;
};

bool Parser::Run() {
  d_ = ChannelDescription();
  CopyField(d_.keyName, sizeof d_.keyName, key_);
  tokens_ = Tokens(value_);
  const Token* port = Next();
  if (!port) return Family1("", value_);
  std::string_view t = port->text;
  bool network = true;
  if (StartsNoCase(t, "COM") || StartsNoCase(t, "\\\\.\\COM")) {
    network = false;
    if (!SerialPort(t)) return false;
  } else if (StartsNoCase(t, "Netbios")) {
    std::string_view behind = std::string_view(value_).substr(port->end);
    size_t lana = behind.find("LANA=");
    if (lana != std::string_view::npos) {
      size_t i = lana + 5;
      while (i < behind.size() && !std::isdigit(static_cast<unsigned char>(behind[i]))) ++i;
      // Without a digit the adapter stays as it was.
      if (i < behind.size()) NetbiosLana = std::atoi(std::string(behind.substr(i)).c_str());
    }
    if (!NamesForm(t, 7, true)) return false;
  } else if (StartsNoCase(t, "Tcpip")) {
    bool names = t.find("ТС=") != std::string_view::npos || t.find("ТУ=") != std::string_view::npos;
    if (!(names ? NamesForm(t, 5, false) : AddressForm(t))) return false;
  } else if (StartsNoCase(t, "UdpIp")) {
    if (!UdpForm(t)) return false;
  } else {
    network = false;
    if (!DspBoard(t)) return false;
  }
  if (!Protocol(network)) return false;
  return true;
}

bool Parser::SerialPort(std::string_view token) {
  ParsePortName(d_, token.data(), token.size());
  d_.lineClass = 0;
  std::snprintf(d_.portParams, sizeof d_.portParams, "%s:", d_.portName);
  return LineSettings();
}

bool Parser::LineSettings() {
  std::string params = d_.portParams;
  const Token* speed = Next();
  if (!speed) return Family1("скорость", "");
  std::string s(speed->text);
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])) || *end || v <= 10 || v > 115200)
    return Family1("...", s);
  params += s;
  struct Item {
    const char* word;
    const char* allowed;
  };
  const Item items[] = {{"четность", "ENO"}, {"длина", "78"}, {"стоп-бит", "12"}};
  for (const auto& item : items) {
    const Token* tok = Next();
    if (!tok) return Family1(item.word, "");
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(tok->text[0])));
    if (!std::strchr(item.allowed, c) || !c) return Family1(item.word, tok->text);
    params += ',';
    params += c;
  }
  CopyField(d_.portParams, sizeof d_.portParams, params);
  return true;
}

bool Parser::NamesForm(std::string_view token, size_t prefix, bool netbios) {
  ParsePortName(d_, netbios ? "NETBIOS" : "TCPIP", netbios ? 7 : 5);
  d_.lineClass = 66;
  // NetBIOS names are blank-filled fixed fields without a terminator.
  if (netbios)
    for (char* field : {d_.name1, d_.name2, d_.name3, d_.name4}) std::memset(field, ' ', sizeof d_.name1);
  auto fail = [&](std::string_view from, const char* reason) {
    return netbios ? Family1("", from) : Family2(reason);
  };
  std::string_view rest = token.substr(prefix);
  if (rest.empty() || rest.front() != '(' || rest.back() != ')')
    return fail(rest, "Неправильно расставлены скобки");
  rest = rest.substr(1, rest.size() - 2);
  // Each name is 1..20 characters; an empty name is refused like a missing
  // separator rather than stopping inside the copy.
  auto take = [&](std::string_view& text, std::string_view head, std::string_view stop, std::string_view& name,
                  const char* noHead, const char* noStop) {
    if (!head.empty()) {
      if (text.substr(0, head.size()) != head) return fail(text, noHead);
      text.remove_prefix(head.size());
    }
    size_t at = stop.empty() ? text.size() : text.find(stop[0]);
    if (at == std::string_view::npos || (stop.size() > 1 && text.substr(at, stop.size()) != stop) || at == 0 ||
        at > 20) {
      if (stop.empty() && !netbios) return Family1("", text);
      return fail(text, noStop);
    }
    name = text.substr(0, at);
    text.remove_prefix(std::min(text.size(), at + stop.size()));
    return true;
  };
  std::string_view ts1, ts2, tu1, tu2;
  if (!take(rest, "ТС=", "<<", ts1, "Имя не [[ТС=]]", "Отсутствует [[<<]]")) return false;
  if (!take(rest, "", ";", ts2, "", "Нет продолжения после [[;]]")) return false;
  if (!take(rest, "ТУ=", ">>", tu1, "Имя не [[ТУ=]]", "Отсутствует [[>>]]")) return false;
  if (!take(rest, "", "", tu2, "", "")) return false;
  const std::string_view names[] = {ts1, tu1, ts2, tu2};
  char* fields[] = {d_.name1, d_.name2, d_.name3, d_.name4};
  for (int i = 0; i < 4; ++i) std::memcpy(fields[i], names[i].data(), names[i].size());
  return true;
}

bool Parser::AddressForm(std::string_view token) {
  CopyField(d_.portParams, sizeof d_.portParams, value_);
  ParsePortName(d_, "TCPIP", 5);
  d_.lineClass = 66;
  std::string_view rest = token.substr(5);
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return Family2("Неправильно расставлены скобки");
  rest = rest.substr(1, rest.size() - 2);
  size_t at = rest.find("REMOTE=");
  if (at != std::string_view::npos) rest.remove_prefix(at + 7);
  CopyField(d_.name3, sizeof d_.name3, rest);
  return true;
}

bool Parser::UdpForm(std::string_view token) {
  d_.gapMs = 10;
  ParsePortName(d_, "UDPIP", 5);
  d_.lineClass = 66;
  std::string_view rest = token.substr(5);
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return Family2("Неправильно расставлены скобки");
  rest = rest.substr(1, rest.size() - 2);
  size_t semi = rest.find(';');
  if (semi == std::string_view::npos) return Family2("Адреса не разделены точкой с запятой");
  std::string_view local = rest.substr(0, semi), remote = rest.substr(semi + 1);
  if (!StartsNoCase(local, "LOCAL=")) return Family2("Первый адрес без заголовка 'LOCAL='");
  local.remove_prefix(6);
  if (local.size() > 20) return Family2("Слишком длинный адрес LOCAL");
  if (local.empty()) return Family1("", rest);
  if (!StartsNoCase(remote, "REMOTE=")) return Family2("Второй адрес без заголовка 'REMOTE='");
  remote.remove_prefix(7);
  if (remote.size() > 20) return Family2("Слишком длинный адрес REMOTE");
  CopyField(d_.name1, sizeof d_.name1, local);
  CopyField(d_.name3, sizeof d_.name3, remote);
  return true;
}

bool Parser::DspBoard(std::string_view token) {
  std::string t(token);
  char* end = nullptr;
  unsigned long number = std::strtoul(t.c_str(), &end, 0);
  if (end == t.c_str() || number == 0 || t[0] == '-' || t[0] == '+') return Family2("Неправильный номер порта");
  if (*end != '/') return Family2("Нет разделителя </>");
  CopyField(d_.portParams, sizeof d_.portParams, std::string_view(t.c_str(), end - t.c_str()));
  std::string_view name = std::string_view(end + 1).substr(0, 5);
  ParsePortName(d_, name.data(), name.size());
  if (std::strncmp(d_.portName, "DSP", 3) != 0) return Family2("Отсутствует имя <DSP>");
  d_.lineClass = 65;
  std::string_view width(d_.portName + 3);
  if (width.empty() || width == "16")
    d_.dspWidth = 16;
  else if (width[0] == '8')
    d_.dspWidth = 8;
  else
    return Family2("Неправильная разрядность DSP. Допустимо 8 или 16(умолчание)");
  return true;
}

bool Parser::Protocol(bool network) {
  const Token* tok = Next();
  if (!tok) {
    if (!network) return Family1("IRQ", "");
    d_.protocol = 1;
    return true;
  }
  if (StartsNoCase(tok->text, "IRQ")) {
    tok = Next();
    if (!tok) {
      d_.protocol = 1;
      return true;
    }
  }
  std::string word(tok->text);
  d_.traktn = word == "traktn" ? 1 : 0;
  int code = ProtocolCodeByName(word.c_str(), 0);
  if (code == 0) return Family1("специализация", word);
  d_.protocol = static_cast<uint8_t>(code);
  if (EqualsNoCase(word, "nemanS") || EqualsNoCase(word, "loconetS") || EqualsNoCase(word, "dialogS")) {
    d_.tcpServer = d_.portKind == 19 ? 1 : 0;
    d_.activeConnect = 0;
  }
  d_.abonFirst = -1;
  d_.abonLast = -1;
  const Token* stations = Next();
  if (!stations) return true;
  if (!Stations(stations->text)) return false;
  return Options();
}

bool Parser::Stations(std::string_view token) {
  size_t i = 0;
  auto number = [&](int& out) {
    if (i >= token.size() || !std::isdigit(static_cast<unsigned char>(token[i]))) return false;
    long v = 0;
    while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) {
      v = v * 10 + (token[i] - '0');
      if (v > 1000) v = 1000;
      ++i;
    }
    out = static_cast<int>(v);
    return v >= 1 && v <= 127;
  };
  int n = 0;
  if (!number(n) || i >= token.size()) return Family3(token);
  if (token[i] == '-') {
    ++i;
    int m = 0;
    if (!number(m)) return Family3(token);
    for (int s = n; s <= m; ++s) d_.stations.set(static_cast<size_t>(s));
    d_.stationsEnumerated = 0;
    return true;
  }
  if (token[i] != '+') return Family3(token);
  std::bitset<128> set;
  set.set(static_cast<size_t>(n));
  while (i < token.size()) {
    if (token[i] != '+') return Family3(token);
    ++i;
    int m = 0;
    if (!number(m)) return Family3(token);
    set.set(static_cast<size_t>(m));
  }
  d_.stations = set;
  d_.stationsEnumerated = 1;
  return true;
}

bool Parser::Options() {
  static const std::string_view kGap = "зазор";
  while (const Token* tok = Next()) {
    std::string t(tok->text);
    if (StartsNoCase(t, "ADD")) {
      const char* after = t.c_str() + 3;
      long v = std::strtol(after, nullptr, 0);
      if (v % 4 != 0) return Family1(t, " Сдвиг не кратен четырем");
      if (v < 0 || v > 255) return Family1(t, " Сдвиг вышел за интервал [0..255]");
      d_.receiveShift = v != 0 ? static_cast<int32_t>(v / 4) : (after[0] == '0' ? 0 : 1);
    } else if (StartsNoCase(t, "RTS") || StartsNoCase(t, "CTS") || StartsNoCase(t, "DTR=")) {
      uint8_t on = t.compare(3, 2, "=1") == 0 ? 1 : 0;
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
      (c == 'R' ? d_.rts : c == 'C' ? d_.cts : d_.dtr) = on;
    } else if (StartsNoCase(t, "abon")) {
      int a = 0, b = 0;
      if (std::sscanf(t.c_str() + 4, "%d-%d", &a, &b) == 2 && a <= b) {
        d_.abonFirst = a;
        d_.abonLast = b;
      } else {
        d_.abonFirst = d_.abonLast = -1;
      }
    } else if (t.compare(0, kGap.size(), kGap) == 0) {
      if (t.size() <= kGap.size() || t[kGap.size()] != '=') continue;
      size_t i = kGap.size() + 1;
      unsigned long v = 0;
      while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        v = std::min(v * 10 + static_cast<unsigned long>(t[i] - '0'), 100000000ul);
        ++i;
      }
      if (t.size() - i >= 2 && t.compare(i, 2, "ms") == 0)
        i += 2;
      else
        v *= 1000;
      if (i != t.size()) {
        error_ = "Ошибка [" + std::string(kSection) + "] " + key_ + "=...зазор= ?";
        return false;
      }
      if (v >= 1 && v <= 30000) d_.gapMs = static_cast<uint32_t>(v);
    } else {
      break;
    }
  }
  return true;
}

}  // namespace

int ProtocolCodeByName(const char* text, int fallback) {
  if (!text) return fallback;
  for (const auto& k : kKeywords)
    if (strcasecmp(text, k.name) == 0) return k.code;
  return fallback;
}

bool ParseChannelDescription(const char* key, const char* value, ChannelDescription& out, std::string& error) {
  error.clear();
  return Parser(key, value, out, error).Run();
}

ChannelDescription ChannelDescriptionParser(const char* key, const char* value) {
  ChannelDescription d;
  std::string error;
  if (!ParseChannelDescription(key, value, d, error)) SystemFailure(error);
  return d;
}

void SortChannelDescriptions(ChannelDescriptionList& list) {
  std::stable_sort(list.begin(), list.end(), [](const ChannelDescription& a, const ChannelDescription& b) {
    const bool aSerial = a.lineClass == 0, bSerial = b.lineClass == 0;
    if (aSerial != bSerial) return aSerial;
    if (int c = std::strcmp(a.portName, b.portName)) return c < 0;
    if (a.lineClass != b.lineClass) return a.lineClass < b.lineClass;
    return std::strcmp(a.keyName, b.keyName) < 0;
  });
}

namespace {

// The first and one-past-last station of the run of `set` holding `s`.
std::pair<int, int> RunAround(const std::bitset<128>& set, int s) {
  int first = s, last = s + 1;
  while (first > 0 && set.test(static_cast<size_t>(first - 1))) --first;
  while (last < 128 && set.test(static_cast<size_t>(last))) ++last;
  return {first, last};
}

}  // namespace

void ResolveStationOverlaps(ChannelDescriptionList& list) {
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j) {
      ChannelDescription& a = list[i];
      ChannelDescription& b = list[j];
      std::bitset<128> common = a.stations & b.stations;
      for (int s = 0; s < 128; ++s) {
        if (!common.test(static_cast<size_t>(s))) continue;
        const auto ra = RunAround(a.stations, s), rb = RunAround(b.stations, s), c = RunAround(common, s);
        ChannelDescription* loser;
        if (a.stationsEnumerated != b.stationsEnumerated)
          loser = a.stationsEnumerated ? &b : &a;
        else
          loser = (ra.second - ra.first) > (rb.second - rb.first) ? &a : &b;
        for (int t = c.first; t < c.second; ++t) {
          loser->stations.reset(static_cast<size_t>(t));
          common.reset(static_cast<size_t>(t));
        }
      }
    }
}

bool ParseDistributionList(ChannelDescriptionList& list, const std::string& text, std::string& error) {
  auto fail = [&](const char* item, std::string_view name) {
    error = std::string("Ошибка [") + kSection + "] ЛК.Рассылка=" + item + std::string(name) + "?";
    return false;
  };
  auto find = [&](std::string_view name) -> ChannelDescription* {
    for (auto& d : list)
      if (name == d.keyName) return &d;
    return nullptr;
  };
  std::string_view firstSource;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("+()", i);
    std::string_view source = std::string_view(text).substr(i, (end == std::string::npos ? text.size() : end) - i);
    if (source.empty()) return true;
    if (firstSource.empty()) firstSource = source;
    if (end == std::string::npos || text[end] != '(') return fail("", source);
    ChannelDescription* from = find(source);
    if (!from) return fail("/?/", source);
    const std::string sourceKey = from->keyName;
    i = end + 1;
    for (;;) {
      end = text.find_first_of("+)", i);
      std::string_view target = std::string_view(text).substr(i, (end == std::string::npos ? text.size() : end) - i);
      if (target.empty()) return true;
      ChannelDescription* to = find(target);
      if (!to) return fail("/>=/", target);
      if (to->sourceName[0]) return fail("/рр/", target);
      CopyField(to->sourceName, sizeof to->sourceName, sourceKey);
      if (end == std::string::npos) return fail("", firstSource);
      i = end + 1;
      if (text[end] == ')') break;
    }
    if (i < text.size() && text[i] == ',') ++i;
  }
  return true;
}

bool SharedSerialPortsAgree(const ChannelDescriptionList& list) {
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    const ChannelDescription& a = list[i];
    const ChannelDescription& b = list[i + 1];
    if (a.lineClass == 0 && b.lineClass == 0 && std::strcmp(a.portName, b.portName) == 0 &&
        (std::strcmp(a.portParams, b.portParams) != 0 || a.protocol != b.protocol))
      return false;
  }
  return true;
}

void LinkDistributionSources(ChannelDescriptionList& list) {
  for (auto& d : list) {
    if (!d.sourceName[0]) continue;
    for (size_t k = 0; k < list.size(); ++k)
      if (std::strcmp(list[k].keyName, d.sourceName) == 0) {
        d.sourceIndex = static_cast<int32_t>(k);
        break;
      }
  }
}

void LoadChannelDescriptions(ChannelDescriptionList& list, int& status, int& repeat) {
  list.clear();
  repeat = 0;
  std::vector<char> keys(40960);
  const int length = ProfileReadString(kSection, nullptr, "", keys.data(), static_cast<int>(keys.size()));
  const std::string_view prefix = "ЛК";
  for (int at = 0; at < length && keys[static_cast<size_t>(at)];) {
    const std::string key(keys.data() + at);
    at += static_cast<int>(key.size()) + 1;
    if (key.compare(0, prefix.size(), prefix) != 0 || (key.size() > prefix.size() && key[prefix.size()] != '_'))
      continue;
    char value[200] = {};
    ProfileReadString(kSection, key.c_str(), "", value, sizeof value);
    if (std::strcmp(value, "повтор") == 0) {
      repeat = 1;
      list.clear();
      break;
    }
    list.push_back(ChannelDescriptionParser(key.c_str(), value));
  }
  if (list.empty()) {
    status = repeat ? -1 : 0;
    return;
  }
  SortChannelDescriptions(list);
  ResolveStationOverlaps(list);
  std::vector<char> text(513);
  for (;;) {
    const int got = ProfileReadString(kSection, "ЛК.Рассылка", "", text.data(), static_cast<int>(text.size()));
    if (static_cast<size_t>(got) + 1 < text.size()) break;
    text.resize(2 * static_cast<size_t>(got) + 1);
  }
  std::string error;
  if (!ParseDistributionList(list, text.data(), error)) SystemFailure(error);
  if (!SharedSerialPortsAgree(list)) SystemFailureAt("A", "uart_cfg", __LINE__);
  LinkDistributionSources(list);
}

void ApplyProtocolDefaults(ChannelDescriptionList& list, bool externalTrainer, const ChannelPauses& pauses) {
  for (auto& d : list) ApplyTimingDefaults(d, externalTrainer, pauses);
}

long ReadControlDuration(const char* key, long fallback, long minimum, long maximum) {
  char text[20] = {};
  ProfileReadString("управление", key, "-1", text, sizeof text);
  long value = std::strtol(text, nullptr, 10);
  if (value == 0) return fallback;
  // Well past any limit, and far from overflowing on the way to milliseconds.
  value = std::clamp(value, -1000000000L, 1000000000L);
  if (!std::strstr(text, "ms")) value *= 1000;
  return value < minimum || value > maximum ? fallback : value;
}
