#pragma once
// Trace output that does not stop the program: buffered trace files (the
// Xprintf sinks), the main window's message bar (Mprintf), the start banner
// and a timing watch.
//
// A sink collects lines in memory and appends them to its file when the
// buffer reaches the flush size, at every line with immediate writing, when
// asked, at program exit and before a fatal stop ends the process. A path
// may begin with "<inipath>" (the settings file's folder) or "<exepath>"
// (the program's folder): it is resolved at every flush, and the file left
// by a previous run is deleted when the path first resolves to it. While the settings file is not
// yet known, a flush of an "<inipath>" sink writes nothing and keeps the
// lines, so that nothing printed early is lost.
//
// Any thread may print: each sink serialises its buffer and file.
#include <boost/format.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sync.h"

class Xprintf {
 public:
  Xprintf(const char* path, uint32_t flushSize);
  virtual ~Xprintf();
  Xprintf(const Xprintf&) = delete;
  Xprintf& operator=(const Xprintf&) = delete;

  // The line that a text becomes in the buffer.
  virtual std::string Format(const std::string& text) = 0;

  // An empty text does nothing.
  void Print(const std::string& text);
  void PrintText(const char* text) { Print(text ? text : ""); }
  // The format library's positional formats ("%1%", "%s", "%|8|").
  template <typename... Args>
  void PrintFmt(const char* format, const Args&... args) {
    boost::format f(format);
    f.exceptions(boost::io::no_error_bits);
    (void)(f % ... % args);
    Print(f.str());
  }
  void Flush();
  // Switching it on flushes at once.
  void SetImmediate(bool on);
  // Flushes at once when the buffer already holds that many characters.
  void SetFlushSize(uint32_t size);

  // The path as given, or as resolved after the first flush.
  std::string Path() const;
  bool Resolved() const;
  size_t Buffered() const;

 private:
  // Replaces the folder macro of the path as given; false while "<inipath>"
  // cannot be resolved.
  bool ResolvePath();

  std::string given_;  // program's narrow text, at most 260 characters
  std::string path_;   // as last resolved (as given before)
  std::string buffer_;
  bool immediate_ = false;
  bool resolved_ = false;
  uint32_t flushSize_;
  mutable plat::CriticalSection lock_;
};

// The main program's debug trace: the text and a newline.
class D_Xprintf : public Xprintf {
 public:
  D_Xprintf(const char* path, uint32_t flushSize) : Xprintf(path, flushSize) {}
  std::string Format(const std::string& text) override { return text + "\n"; }
};

// The connection trace: while enabled, each line is stamped with the tick
// count's seconds and milliseconds and the number of the line within the
// same tick count ("%u.%03u'%03u "); while disabled it takes nothing.
class Conn_Xprintf : public Xprintf {
 public:
  using TickSource = uint32_t (*)();
  // The flush size given is replaced by 1000. Created disabled.
  Conn_Xprintf(const char* path, uint32_t flushSize, TickSource ticks = nullptr);
  std::string Format(const std::string& text) override;
  void SetEnabled(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }

 private:
  TickSource ticks_;
  uint32_t lastTick_ = 0;
  uint32_t sequence_ = 0;
  bool enabled_ = false;
};

// "%u.%03u'%03u " of a tick count and a line number.
std::string TickStamp(uint32_t tick, uint32_t sequence);

// The process's sinks, created on first use and flushed at exit and before
// a fatal stop ends the process:
// "<inipath>/system.dbg" with flush size 104,857,600, and
// "<exepath>/Connecting.log" (disabled; nothing enables it yet).
D_Xprintf& DebugTrace();
Conn_Xprintf& ConnectionTrace();
// Flushes the process's sinks that exist.
void FlushTraces();

// Shows a printf-formatted text in the main window's message bar; a null
// format shows a single blank. A text over kMprintfLimit characters is cut
// to the limit and reported once in serious.err. Returns the text shown.
constexpr size_t kMprintfLimit = 500;
std::string Mprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message bar: set by the shell when it creates the main frame; until
// then Mprintf shows nothing.
using MessageBarHook = void (*)(const std::string& text);
void SetMessageBarHook(MessageBarHook hook);

// "Run <program path> " followed by " <build date> <build time> (5.2 build
// 1214)"; each "/../" step is removed together with the folder before it.
std::string RunBanner();
std::string RunBanner(const std::string& programPath);

// Measures a stretch of code while active and reports long runs to the
// debug trace (flushed at once). With a threshold, every run above it is
// printed and becomes the maximum; without one, only a new maximum is
// printed. With decay, the maximum then shrinks by a hundredth (at least 1).
class TimingWatch {
 public:
  using TickSource = uint32_t (*)();
  // `sink` null: the debug trace.
  TimingWatch(const char* name, uint32_t thresholdMs, bool decay, TickSource ticks = nullptr,
              Xprintf* sink = nullptr);
  void SetActive(bool on);
  bool Active() const { return active_; }
  void Start();
  void End();
  uint32_t Maximum() const { return maximum_; }

 private:
  std::string name_;
  uint32_t threshold_;
  bool decay_;
  TickSource ticks_;
  Xprintf* sink_;
  bool active_ = false;
  uint32_t start_ = 0;
  uint32_t maximum_ = 0;
  uint32_t lastTick_ = 0;
  uint32_t sequence_ = 0;
  void Report(const std::string& text);
};

// One action of the train graph, as it hands it to ActionTrace::DumpActions.
struct HemActionRecord {
  int32_t action = 0;          // the "ha_" code
  uint32_t rollingUnitDba = 0;
  uint32_t relatedDba = 0;     // "IU_dba"
  int32_t time = 0;            // game seconds
  uint32_t secondRelatedDba = 0;  // "ToFrom_dba"
  const char* comment = nullptr;
};

// The table of state changes of traced station objects and of the actions
// of traced rolling units, written to the debug trace. Used from the GUI
// thread and the threads that report object changes; takes no lock.
class ActionTrace {
 public:
  // What the trace asks of the station model and the simulation; the shell
  // installs them. Unset ones read as "no such object".
  struct Hooks {
    uint32_t (*objectDbaByIndex)(uint16_t index) = nullptr;  // 0: none
    uint32_t (*findCurrentRecord)(uint32_t dba) = nullptr;   // follows redirections; 0: none
    uint16_t (*objectMemoryIndex)(uint32_t dba) = nullptr;
    std::string (*objectName)(uint32_t dba) = nullptr;
    int32_t (*currentGameSecond)() = nullptr;
  };
  static void SetHooks(const Hooks& hooks);

  // `sink` null: the debug trace.
  explicit ActionTrace(Xprintf* sink = nullptr);

  // Below 0x10000 a station object's model-memory index (followed to the
  // object's current record); above, a rolling unit's database address.
  // Switches the sink to immediate writing.
  void TraceObject(uint32_t value);
  void SetNote(const std::string& note) { note_ = note; }
  void DumpObjects(uint32_t value, uint32_t state, const char* label);
  void DumpActions(const HemActionRecord& record);
  bool Active() const { return active_; }
  const std::vector<uint32_t>& Traced() const { return traced_; }

  // The name of an action code ("ha_?(%d)" for unknown codes).
  static std::string ActionName(int32_t code);

 private:
  void Heading();
  std::string RowText(const std::string& first, const std::vector<std::string>& columns) const;
  void Row(const std::string& first, const std::vector<std::string>& columns);
  Xprintf& Sink();

  Xprintf* sink_;
  std::vector<uint32_t> traced_;
  bool active_ = false;
  int rows_ = 12;
  std::string note_;
  std::string format_;
  size_t longestName_ = 0;
};
