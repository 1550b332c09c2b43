/*
 * Collects trace text in memory and appends it to files, and also builds the run banner,
 * message-bar texts and timing reports. Print passes text through Format into buffer_; Flush
 * resolves the path, writes the buffer and empties it. A flush follows from the size limit,
 * immediate mode, a direct call, process exit or the fatal stop. DebugTrace and ConnectionTrace
 * create their sinks on first use, and FlushTraces reaches only those already created. TimingWatch
 * reports through a given sink or the debug one.
 */
#include "qzlib/trace.h"

#include "qzlib/DryRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/tick.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

constexpr size_t kMaxPath = 260;
constexpr mode_t kTraceFileMode = 0640;
constexpr uint32_t kDebugFlushSize = 104'857'600;
constexpr uint32_t kConnFlushSize = 1000;
// Two steps are needed because # does not expand its argument: VEL_TEXT first turns the version
// macro into its value.
#define VEL_TEXT_OF(x) #x
#define VEL_TEXT(x) VEL_TEXT_OF(x)
constexpr const char* kVersionText = VEL_TEXT(VEL_VERSION_MAJOR) "." VEL_TEXT(VEL_VERSION_MINOR) " build " VEL_TEXT(VEL_VERSION_BUILD);

bool ReplaceFirst(std::string& text, const std::string& macro, const std::string& by) {
  const size_t at = text.find(macro);
  if (at == std::string::npos) return false;
  text.replace(at, macro.size(), by);
  return true;
}

void AppendToFile(const std::filesystem::path& path, const std::string& text) {
  // O_NOFOLLOW makes the open fail if the last path component is a symbolic link, and O_CLOEXEC
  // keeps the descriptor out of programs started by exec.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kTraceFileMode);
  if (fd < 0) return;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // write may take fewer bytes than asked, so the loop goes on with the rest.
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string ProgramFolderText() {
  std::string folder = ProgramFolder(false);
  if (folder.empty()) folder = plat::FromUtf8(plat::ProgramFolder().string());
  return folder;
}

std::atomic<D_Xprintf*> g_debugTrace{nullptr};
std::atomic<Conn_Xprintf*> g_connTrace{nullptr};

void FlushAtExit() { FlushTraces(); }

void RegisterFlushOnce() {
  static std::once_flag once;
  // Both sinks come through here, but one registration is enough because FlushAtExit serves them
  // both.
  std::call_once(once, [] {
    std::atexit(FlushAtExit);
    fatal_hooks::AddFlush(FlushAtExit);
  });
}

}  // namespace

// ---- Xprintf ----

Xprintf::Xprintf(const char* path, uint32_t flushSize) : given_(path ? path : ""), flushSize_(flushSize) {
  // The limit applies to the path as given, before <inipath> or <exepath> is replaced.
  if (given_.size() > kMaxPath) given_.resize(kMaxPath);
  path_ = given_;
}

Xprintf::~Xprintf() {
  // Derived parts are gone here; Flush needs only the buffer and the path.
  Flush();
}

void Xprintf::Print(const std::string& text) {
  if (InDryRun()) return;
  if (text.empty()) return;
  // Held across Format, which updates the tick and sequence of Conn_Xprintf, and across Flush,
  // which takes lock_ again. The lock must therefore be reentrant within one thread.
  plat::CsGuard guard(lock_);
  buffer_ += Format(text);
  if (!immediate_ && buffer_.size() < flushSize_) return;
  Flush();
}

bool Xprintf::ResolvePath() {
  std::string path = given_;
  if (path.find("<inipath>") != std::string::npos) {
    if (ProfileFilePath().empty()) return false;
    ReplaceFirst(path, "<inipath>", IniFolder(false));
  } else {
    ReplaceFirst(path, "<exepath>", ProgramFolderText());
  }
  path = plat::FromUtf8(plat::NormalizePath(plat::ToUtf8(path)).string());
  // Resolved again at each flush: another settings file (a workstation
  // folder of its own, another test) moves the trace with it.
  if (resolved_ && path == path_) return true;
  path_ = path;
  resolved_ = true;
  // Each run starts its trace files afresh.
  std::error_code ec;
  // Reached on the first resolve and whenever the path differs from the last one, so an existing
  // file goes before the first append. A failure to remove it lands in ec and is ignored.
  std::filesystem::remove(plat::ToUtf8(path_), ec);
  return true;
}

void Xprintf::Flush() {
  plat::CsGuard guard(lock_);
  if (buffer_.empty()) return;
  if (!ResolvePath()) return;  // kept until the settings file is known
  AppendToFile(plat::ToUtf8(path_), buffer_);
  buffer_.clear();
}

void Xprintf::SetImmediate(bool on) {
  plat::CsGuard guard(lock_);
  immediate_ = on;
  if (on) Flush();
}

void Xprintf::SetFlushSize(uint32_t size) {
  plat::CsGuard guard(lock_);
  flushSize_ = size;
  if (buffer_.size() >= flushSize_) Flush();
}

std::string Xprintf::Path() const {
  plat::CsGuard guard(lock_);
  return path_;
}

bool Xprintf::Resolved() const {
  plat::CsGuard guard(lock_);
  return resolved_;
}

size_t Xprintf::Buffered() const {
  plat::CsGuard guard(lock_);
  return buffer_.size();
}

// ---- Conn_Xprintf ----

std::string TickStamp(uint32_t tick, uint32_t sequence) {
  // Tick 12345 with sequence 2 gives "12.345'002 ".
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%u.%03u'%03u ", tick / 1000, tick % 1000, sequence);
  return stamp;
}

Conn_Xprintf::Conn_Xprintf(const char* path, uint32_t flushSize, TickSource ticks)
    : Xprintf(path, flushSize), ticks_(ticks ? ticks : &plat::GetTickCount) {
  // Replaces whatever size was passed in, so this log is written once 1000 bytes have collected.
  SetFlushSize(kConnFlushSize);
}

std::string Conn_Xprintf::Format(const std::string& text) {
  // A disabled trace adds nothing to the buffer and leaves the tick and sequence as they were.
  if (!enabled_) return std::string();
  const uint32_t tick = ticks_();
  // Messages within one tick are numbered 1, 2, 3; the next tick starts at 1 again.
  sequence_ = (tick == lastTick_ && sequence_ != 0) ? sequence_ + 1 : 1;
  lastTick_ = tick;
  return TickStamp(tick, sequence_) + text + "\n";
}

// ---- the process's sinks ----

D_Xprintf& DebugTrace() {
  // Never destroyed: the flush at exit and the fatal stop's flush use it.
  static D_Xprintf* sink = [] {
    auto* s = new D_Xprintf("<inipath>/system.dbg", kDebugFlushSize);
    g_debugTrace = s;
    RegisterFlushOnce();
    return s;
  }();
  return *sink;
}

Conn_Xprintf& ConnectionTrace() {
  static Conn_Xprintf* sink = [] {
    auto* s = new Conn_Xprintf("<exepath>/Connecting.log", kDebugFlushSize);
    g_connTrace = s;
    RegisterFlushOnce();
    return s;
  }();
  return *sink;
}

void FlushTraces() {
  if (D_Xprintf* d = g_debugTrace.load()) d->Flush();
  if (Conn_Xprintf* c = g_connTrace.load()) c->Flush();
}

// ---- Mprintf ----

namespace {
std::atomic<MessageBarHook> g_messageBar{nullptr};
}

void SetMessageBarHook(MessageBarHook hook) { g_messageBar = hook; }

std::string Mprintf(const char* format, ...) {
  static std::mutex lock;
  // Held until return, also during LogError and the hook, so neither may call Mprintf: std::mutex
  // cannot be locked twice by one thread.
  std::lock_guard<std::mutex> guard(lock);
  std::string text = " ";
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    text.assign(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    if (text.size() > kMprintfLimit) {
      // The message bar holds kMprintfLimit characters: a longer text is a
      // programming slip worth a report, not a reason to stop the program.
      LogError("Mprintf: текст длиннее %zu символов (%zu), обрезан. Формат: %.80s", kMprintfLimit, text.size(),
               format);
      text.resize(kMprintfLimit);
    }
  }
  // The pointer is loaded once, so a concurrent SetMessageBarHook cannot change it between the
  // test and the call.
  if (MessageBarHook bar = g_messageBar.load()) bar(text);
  return text;
}

// ---- RunBanner ----

std::string RunBanner(const std::string& programPath) {
  std::string path = programPath;
  for (size_t up = path.find("/../"); up != std::string::npos && up > 0; up = path.find("/../")) {
    // For "/a/b/../c", up is 4 and folder is 2; erasing 5 characters leaves "/a/c". A path that
    // begins with "/../" ends the loop as it stands.
    const size_t folder = path.rfind('/', up - 1);
    if (folder == std::string::npos) break;
    path.erase(folder, up + 3 - folder);
  }
  return "Run " + path + "  " + __DATE__ + " " + __TIME__ + " (" + kVersionText + ")";
}

std::string RunBanner() {
  std::string path = ProgramFilePath();
  if (path.empty()) path = plat::FromUtf8((plat::ProgramFolder() / plat::ProgramBaseName()).string());
  return RunBanner(path);
}

// ---- TimingWatch ----

TimingWatch::TimingWatch(const char* name, uint32_t thresholdMs, bool decay, TickSource ticks, Xprintf* sink)
    : name_(name ? name : ""), threshold_(thresholdMs), decay_(decay), ticks_(ticks ? ticks : &plat::GetTickCount),
      sink_(sink) {}

void TimingWatch::Report(const std::string& text) {
  Xprintf& sink = sink_ ? *sink_ : DebugTrace();
  sink.Print(text);
  // Without this flush the debug sink could hold the line until 100 MiB have collected or the
  // process ends.
  sink.Flush();
}

void TimingWatch::SetActive(bool on) {
  active_ = on;
  Report(name_ + (on ? " - activate" : " - deactivate"));
}

void TimingWatch::Start() {
  if (active_) start_ = ticks_();
}

void TimingWatch::End() {
  if (!active_) return;
  const uint32_t now = ticks_();
  const uint32_t duration = now - start_;  // ticks wrap: unsigned difference
  // Counts the active End calls within one tick, including those that report nothing.
  sequence_ = (now == lastTick_ && sequence_ != 0) ? sequence_ + 1 : 1;
  lastTick_ = now;
  char line[512];
  // With a threshold, each run above it is reported; without one, only a run longer than maximum_.
  if (threshold_ != 0) {
    if (duration > threshold_) {
      maximum_ = duration;
      std::snprintf(line, sizeof line, "%s%s - %d ms (encountered max %d)", TickStamp(now, sequence_).c_str(),
                    name_.c_str(), static_cast<int>(duration), static_cast<int>(duration));
      Report(line);
    }
  } else if (duration > maximum_) {
    maximum_ = duration;
    std::snprintf(line, sizeof line, "%s%s - %d ms (new max value)", TickStamp(now, sequence_).c_str(),
                  name_.c_str(), static_cast<int>(duration));
    Report(line);
  }
  // Takes off one percent, but at least 1 ms: 500 becomes 495 and 50 becomes 49. Without a
  // threshold this lets a later slow run count as a new maximum.
  if (decay_ && maximum_ > 0) maximum_ -= std::max<uint32_t>(maximum_ / 100, 1);
}
