// velcall: calls one procedure of the model's remote-procedure interface on
// a running program and prints the answer, as a pupil's workstation would
// call it. The parameters come from the interface's own table, so every
// procedure with a client stub can be called by its number.
//
//   velcall [--server=HOST[:PORT]] [--timeout=S] [--text]
//           [--snapshots --settings=FILE] NUMBER [ARGUMENT]...
//
// One argument per in or in-out parameter, in parameter order: a number for
// a long or a char (a char also takes one letter), a text for a string
// (UTF-8 here, 1251 on the wire), and for an in or in-out array "-"
// (zeros), "0x<hex bytes>" or a text; an array is as long as its size
// parameter says, cut or padded with zeros. Out parameters take none.
// The answer: "result: N" (procedures with a result), then one line per
// out or in-out parameter "pK: ..."; char arrays as hex lines, as texts up
// to their NUL with --text, or with --snapshots as the 944-byte unit
// snapshots they hold (number, text and composition lines; room the server
// left zero is not shown), made as the workstation of the settings file
// FILE makes them.
// Exit status: 0 answered, 1 the call failed (its reason on stderr), 2 bad
// usage.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Net/ModelBinding.h"
#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "Net/TeamFeature.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "wl/lang.h"

namespace {

struct Options {
  std::string host = "127.0.0.1";
  uint16_t port = kModelEndpoint;
  int timeoutSeconds = 30;
  bool snapshots = false;
  bool text = false;
  std::string settings;
};

struct Words {
  std::vector<std::string> items;
  size_t next = 0;
  bool Take(std::string& word) {
    if (next >= items.size()) return false;
    word = items[next++];
    return true;
  }
};

bool ParseLong(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// A text argument in 1251: "\xNN" (two hex digits) is the byte NN, so a
// key can end in its station-number character; anything else is UTF-8.
// False for a "\x" without its two digits.
bool ParseText(const std::string& word, std::string& text) {
  text.clear();
  size_t from = 0;
  for (size_t at = word.find("\\x"); at != std::string::npos; at = word.find("\\x", from)) {
    const auto hex = [&](size_t i) { return i < word.size() && std::isxdigit(static_cast<unsigned char>(word[i])); };
    if (!hex(at + 2) || !hex(at + 3)) return false;
    text += plat::FromUtf8(std::string_view(word).substr(from, at - from));
    text.push_back(static_cast<char>(std::stoi(word.substr(at + 2, 2), nullptr, 16)));
    from = at + 4;
  }
  text += plat::FromUtf8(std::string_view(word).substr(from));
  return true;
}

// "-": nothing (zeros); "0x..": the bytes of the hex digits; else a text
// (ParseText).
bool ParseBytes(const std::string& word, std::string& bytes) {
  bytes.clear();
  if (word == "-") return true;
  if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    const std::string hex = word.substr(2);
    if (hex.size() % 2 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
      char pair[3] = {hex[i], hex[i + 1], 0};
      char* end = nullptr;
      const long b = std::strtol(pair, &end, 16);
      if (*end != '\0') return false;
      bytes.push_back(static_cast<char>(b));
    }
    return true;
  }
  return ParseText(word, bytes);
}

std::string Utf8(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

void PrintHex(const char* data, size_t n) {
  for (size_t i = 0; i < n; i += 16) {
    std::printf("   ");
    for (size_t j = i; j < std::min(n, i + 16); ++j) std::printf(" %02x", static_cast<unsigned char>(data[j]));
    std::printf("\n");
  }
}

// Each line of a 1251 text indented under its parameter.
void PrintIndented(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) std::printf("      %s\n", Utf8(line).c_str());
    start = end + 1;
  }
}

void PrintSnapshots(const char* data, size_t n) {
  for (size_t at = 0; at + sizeof(UnitSnapshot) <= n; at += sizeof(UnitSnapshot)) {
    // Room the server did not fill stays zero.
    if (std::all_of(data + at, data + at + sizeof(UnitSnapshot), [](char c) { return c == 0; })) continue;
    UnitSnapshot snapshot;
    std::memcpy(&snapshot, data + at, sizeof snapshot);
    const int32_t number = qz::Value(snapshot.record.NOMER_PE);
    const int32_t kind = qz::Value(snapshot.record.TIP_PE);
    std::printf("    unit %d (kind %d): %s\n", number, kind, Utf8(snapshot.Text(true)).c_str());
    PrintIndented(snapshot.CompositionText());
  }
  if (n % sizeof(UnitSnapshot) != 0) std::printf("    (%zu bytes over whole snapshots)\n", n % sizeof(UnitSnapshot));
}

// ------------------------------------------------ one parameter of a call

template <class P>
struct Param;

template <>
struct Param<rpc::Long> {
  int32_t value = 0;
  bool Take(Words& w) {
    std::string word;
    return w.Take(word) && ParseLong(word, value);
  }
  template <class T> void Size(T&) {}
  int32_t Arg() { return value; }
  int32_t Count() const { return value; }
  void Print(int, const Options&) const {}
};

template <>
struct Param<rpc::Char> {
  char value = 0;
  bool Take(Words& w) {
    std::string word;
    if (!w.Take(word)) return false;
    int32_t n = 0;
    if (ParseLong(word, n) && n >= -128 && n <= 255) {
      value = static_cast<char>(n);
      return true;
    }
    const std::string one = plat::FromUtf8(word);
    if (one.size() != 1) return false;
    value = one[0];
    return true;
  }
  template <class T> void Size(T&) {}
  char Arg() { return value; }
  void Print(int, const Options&) const {}
};

template <>
struct Param<rpc::String> {
  std::string value;
  bool Take(Words& w) {
    std::string word;
    return w.Take(word) && ParseText(word, value);
  }
  template <class T> void Size(T&) {}
  const char* Arg() { return value.c_str(); }
  void Print(int, const Options&) const {}
};

template <bool kIn>
struct Param<rpc::LongRef<kIn>> {
  int32_t value = 0;
  bool Take(Words& w) {
    if constexpr (!kIn) return true;
    std::string word;
    return w.Take(word) && ParseLong(word, value);
  }
  template <class T> void Size(T&) {}
  int32_t* Arg() { return &value; }
  int32_t Count() const { return value; }
  void Print(int k, const Options&) const { std::printf("p%d: %d\n", k, value); }
};

template <class S>
struct SizeIndex;
template <int K>
struct SizeIndex<rpc::SizeIs<K>> : std::integral_constant<int, K> {};
template <int K>
struct SizeIndex<rpc::SizeIsRef<K>> : std::integral_constant<int, K> {};

template <class E, class S, bool kIn, bool kOut>
struct Param<rpc::Array<E, S, kIn, kOut>> {
  std::string given;
  std::vector<E> items;
  size_t capacity = 0;
  int32_t after = 0;  // the size parameter after the call
  bool Take(Words& w) {
    if constexpr (!kIn) return true;
    std::string word;
    return w.Take(word) && ParseBytes(word, given);
  }
  // The room is what the size parameter says when the call is made.
  template <class T>
  void Size(T& params) {
    const int32_t n = std::get<SizeIndex<S>::value - 1>(params).Count();
    capacity = static_cast<size_t>(std::clamp<int64_t>(n, 0, rpc::kMaxPayload / sizeof(E)));
    items.assign(std::max<size_t>(capacity, 1), E{});
    std::memcpy(items.data(), given.data(), std::min(given.size(), capacity * sizeof(E)));
  }
  template <class T>
  void After(const T& params) {
    after = std::get<SizeIndex<S>::value - 1>(params).Count();
  }
  E* Arg() { return items.data(); }
  void Print(int k, const Options& o) const {
    if constexpr (!kOut) return;
    const size_t n = std::min<size_t>(capacity, after < 0 ? 0 : static_cast<size_t>(after));
    if constexpr (std::is_same_v<E, char>) {
      std::printf("p%d: %zu bytes\n", k, n);
      if (o.snapshots) PrintSnapshots(items.data(), n);
      else if (o.text) std::printf("    %s\n", Utf8(std::string(items.data(), strnlen(items.data(), n))).c_str());
      else PrintHex(items.data(), n);
    } else if constexpr (std::is_same_v<E, int32_t>) {
      std::printf("p%d: %zu longs\n", k, n);
      for (size_t i = 0; i < n; ++i) std::printf("    %d\n", items[i]);
    } else {
      std::printf("p%d: %zu records\n", k, n);
      PrintHex(reinterpret_cast<const char*>(items.data()), n * sizeof(E));
    }
  }
};

template <class R>
struct Param<rpc::RecordOut<R>> {
  R value{};
  bool Take(Words&) { return true; }
  template <class T> void Size(T&) {}
  R* Arg() { return &value; }
  void Print(int k, const Options&) const {
    std::printf("p%d: record of %zu bytes\n", k, sizeof(R));
    PrintHex(reinterpret_cast<const char*>(&value), sizeof(R));
  }
};

// After-call hook: only arrays read their size parameter again.
template <class X, class T>
void AfterCall(X&, const T&) {}
template <class E, class S, bool kIn, bool kOut, class T>
void AfterCall(Param<rpc::Array<E, S, kIn, kOut>>& p, const T& params) {
  p.After(params);
}

// ------------------------------------------------------------ one call

template <class Ret, class... P>
int Run(typename rpc::Procedure<Ret, P...>::Fn* fn, Words& words, const Options& o) {
  std::tuple<Param<P>...> params;
  const bool taken = std::apply([&](auto&... p) { return (p.Take(words) && ... && true); }, params);
  if (!taken || words.next != words.items.size()) {
    std::fprintf(stderr, "velcall: the procedure takes %zu parameters; give one argument for each in or in-out one\n",
                 sizeof...(P));
    return 2;
  }
  std::apply([&](auto&... p) { (p.Size(params), ...); }, params);
  try {
    if constexpr (std::is_void_v<Ret>) {
      std::apply([&](auto&... p) { fn(p.Arg()...); }, params);
    } else {
      const int32_t result = std::apply([&](auto&... p) { return fn(p.Arg()...); }, params);
      std::printf("result: %d\n", result);
    }
  } catch (const rpc::CallError& e) {
    std::fprintf(stderr, "velcall: the call failed: %s", rpc::CallStatusText(e.Status()));
    if (e.Status() == rpc::CallStatus::Fault) std::fprintf(stderr, " (fault %u)", e.FaultCodeSent());
    std::fprintf(stderr, "\n");
    return 1;
  }
  std::apply([&](auto&... p) { (AfterCall(p, params), ...); }, params);
  int k = 0;
  std::apply([&](auto&... p) { (p.Print(++k, o), ...); }, params);
  return 0;
}

using namespace modelif;

int Dispatch(int number, Words& words, const Options& o) {
  switch (number) {
#define VELCALL_CASE(num, name, ret, frame, ...) \
  VEL_MODELIF_IF_STUB(frame, case num: return Run<ret __VA_OPT__(, ) __VA_ARGS__>(&name##_stub::Call, words, o);)
    VEL_MODEL_PROCEDURES(VELCALL_CASE)
#undef VELCALL_CASE
    default:
      std::fprintf(stderr, "velcall: procedure %d has no client stub (0..%u)\n", number, kProcedureCount - 1);
      return 2;
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: velcall [--server=HOST[:PORT]] [--timeout=S] [--text] [--snapshots --settings=FILE] NUMBER "
               "[ARGUMENT]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--server=", 0) == 0) {
      const std::string value = arg.substr(9);
      const size_t colon = value.rfind(':');
      o.host = value.substr(0, colon);
      if (colon != std::string::npos) {
        int32_t port = 0;
        if (!ParseLong(value.substr(colon + 1), port) || port < 1 || port > 65535) return Usage();
        o.port = static_cast<uint16_t>(port);
      }
      if (o.host.empty()) return Usage();
    } else if (arg.rfind("--timeout=", 0) == 0) {
      int32_t s = 0;
      if (!ParseLong(arg.substr(10), s) || s < 1 || s > 3600) return Usage();
      o.timeoutSeconds = s;
    } else if (arg == "--snapshots") {
      o.snapshots = true;
    } else if (arg.rfind("--settings=", 0) == 0) {
      o.settings = arg.substr(11);
    } else if (arg == "--text") {
      o.text = true;
    } else {
      return Usage();
    }
  }
  if (o.snapshots && o.settings.empty()) return Usage();
  int32_t number = 0;
  if (i >= argc || !ParseLong(argv[i], number)) return Usage();
  Words words;
  for (++i; i < argc; ++i) words.items.push_back(argv[i]);

  if (!ModelBinding().Bind(o.host, o.port)) {
    std::fprintf(stderr, "velcall: the host %s cannot be resolved\n", o.host.c_str());
    return 1;
  }
  ModelBinding().SetTimeout(std::chrono::seconds(o.timeoutSeconds));
  if (o.snapshots) {
    // The texts as a pupil's workstation makes them: the detailed kind
    // names of a networked game, in the language pack beside this program.
    if (!ProfileSetFile(o.settings.c_str())) {
      std::fprintf(stderr, "velcall: the settings file %s cannot be read\n", o.settings.c_str());
      return 2;
    }
    SetTeamMode(2);
    LoadLanguage(25);
  }
  const int status = Dispatch(number, words, o);
  ModelBinding().Unbind();
  return status;
}
