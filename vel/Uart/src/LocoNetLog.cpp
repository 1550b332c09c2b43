// The LocoNet diagnostic log: its entries, the filter and the filtered
// positions, under one lock.
#include "Uart/LocoNetLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>

#include "Uart/IoManager.h"
#include "wl/window.h"

namespace {

// Entries are numbered from the first one the log took; an entry's index
// is its number less the number of the oldest held, so dropping the oldest
// moves every index down by one without touching the filtered positions.
struct LogState {
  std::deque<LocoNetLogEntry> entries;
  uint64_t first = 0;  // number of entries.front()
  // Numbers of the entries that passed, ascending.
  std::deque<uint64_t> filtered;
  // The next entry the filter has not seen.
  uint64_t tested = 0;
  std::string filter;
  bool expression = false;
  std::optional<std::regex> prepared;
  // Changes with each new filter and each new log: a refresh whose filter
  // changed while it tested puts nothing in.
  uint64_t generation = 0;
  wl::THandle window = wl::kNoHandle;

  uint64_t End() const { return first + entries.size(); }
};

std::mutex g_lock;
std::unique_ptr<LogState> g_log;  // under g_lock
std::atomic<uint32_t> g_dropped{0};
uint64_t g_generations = 0;  // under g_lock

// Latin letters only: the filter text itself is left as typed.
std::string LowerLatin(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The expression of a pattern, or why it has none. Back-references are
// refused and the matcher runs without backtracking, so its time grows
// with the line and the pattern, never exponentially.
std::optional<std::regex> Prepare(const std::string& pattern, std::string& error) {
  if (pattern.size() > kLocoNetLogMatchLength) {
    error = "выражение длиннее " + std::to_string(kLocoNetLogMatchLength) + " знаков";
    return std::nullopt;
  }
  try {
    return std::regex(pattern, std::regex::ECMAScript | std::regex_constants::__polynomial);
  } catch (const std::regex_error& e) {
    error = e.what();
    return std::nullopt;
  }
}

bool Passes(const std::string& filter, const std::optional<std::regex>& prepared, bool expression,
            std::string line) {
  if (line.size() > kLocoNetLogMatchLength) line.resize(kLocoNetLogMatchLength);
  if (expression && prepared) {
    try {
      return std::regex_search(line, *prepared);
    } catch (const std::regex_error&) {
      return false;  // the matcher gave up (its state limit)
    }
  }
  if (filter.empty()) return true;
  return LowerLatin(line).find(filter) != std::string::npos;
}

void Restart(LogState& log) {
  log.filtered.clear();
  log.tested = log.first;
  log.generation = ++g_generations;
}

SYSTEMTIME LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm t{};
  localtime_r(&seconds, &t);
  SYSTEMTIME s{};
  s.wYear = static_cast<uint16_t>(t.tm_year + 1900);
  s.wMonth = static_cast<uint16_t>(t.tm_mon + 1);
  s.wDayOfWeek = static_cast<uint16_t>(t.tm_wday);
  s.wDay = static_cast<uint16_t>(t.tm_mday);
  s.wHour = static_cast<uint16_t>(t.tm_hour);
  s.wMinute = static_cast<uint16_t>(t.tm_min);
  s.wSecond = static_cast<uint16_t>(t.tm_sec);
  s.wMilliseconds = static_cast<uint16_t>(ms < 0 ? 0 : ms);
  return s;
}

}  // namespace

void LocoNetLogCreate() {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_log) return;
  g_log = std::make_unique<LogState>();
  g_log->generation = ++g_generations;
}

void LocoNetLogDestroy() {
  wl::THandle window = wl::kNoHandle;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_log) return;
    window = g_log->window;
    g_log.reset();
  }
  g_dropped.store(0);
  // Any thread may end the log: the window closes on the GUI thread, and
  // finds no log meanwhile.
  if (window != wl::kNoHandle) wl::PostMessage(window, wl::WM_CLOSE);
}

bool LocoNetLogExists() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_log != nullptr;
}

void LocoNetLogAdd(const IO_tstamp_buffer& buffer, uint8_t direction) {
  // Asked before the time is taken: without diagnostics nothing is paid.
  if (!LocoNetLogExists()) return;
  LocoNetLogAddAt(buffer.data, buffer.length, direction, LocalNow());
}

void LocoNetLogAddAt(const uint8_t* bytes, int length, uint8_t direction, const SYSTEMTIME& time) {
  LocoNetLogEntry entry;
  if (bytes && length > 0) entry.bytes.assign(bytes, bytes + std::min(length, 127));
  entry.time = time;
  entry.direction = direction;
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_log) return;
  LogState& log = *g_log;
  if (log.entries.size() >= kLocoNetLogMaxEntries) {
    log.entries.pop_front();
    ++log.first;
    g_dropped.fetch_add(1);
    if (!log.filtered.empty() && log.filtered.front() < log.first) log.filtered.pop_front();
    log.tested = std::max(log.tested, log.first);
  }
  log.entries.push_back(std::move(entry));
}

uint32_t LocoNetLogTakeDropped() { return g_dropped.exchange(0); }

uint32_t LocoNetLogCount() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_log ? static_cast<uint32_t>(g_log->entries.size()) : 0;
}

bool LocoNetLogEntryAt(uint32_t index, LocoNetLogEntry& out) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_log || index >= g_log->entries.size()) return false;
  out = g_log->entries[index];
  return true;
}

std::vector<uint32_t> LocoNetLogFilteredIndexes() {
  std::lock_guard<std::mutex> g(g_lock);
  std::vector<uint32_t> out;
  if (!g_log) return out;
  for (uint64_t n : g_log->filtered) out.push_back(static_cast<uint32_t>(n - g_log->first));
  return out;
}

int LocoNetLogRefreshWith(const LocoNetLogLine& line) {
  // The entries not yet tested are copied under the lock and tested
  // outside it, so that the port thread is not held while the lines are
  // made; entries dropped meanwhile are left out when the result goes in.
  std::vector<LocoNetLogEntry> pending;
  uint64_t from = 0, generation = 0;
  std::string filter;
  bool expression = false;
  std::optional<std::regex> prepared;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_log) return 0;
    LogState& log = *g_log;
    if (log.filter.empty()) {
      for (uint64_t n = log.tested; n < log.End(); ++n) log.filtered.push_back(n);
      log.tested = log.End();
      return static_cast<int>(log.filtered.size());
    }
    from = log.tested;
    pending.assign(log.entries.begin() + static_cast<long>(from - log.first), log.entries.end());
    filter = log.filter;
    expression = log.expression;
    prepared = log.prepared;
    generation = log.generation;
  }
  std::vector<uint64_t> passed;
  for (size_t i = 0; i < pending.size(); ++i)
    if (Passes(filter, prepared, expression, line(pending[i]))) passed.push_back(from + i);
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_log) return 0;
  LogState& log = *g_log;
  if (log.generation != generation) return static_cast<int>(log.filtered.size());
  // Only the entries may have moved on meanwhile.
  for (uint64_t n : passed)
    if (n >= log.first) log.filtered.push_back(n);
  log.tested = std::max(log.first, from + pending.size());
  return static_cast<int>(log.filtered.size());
}

std::string LocoNetLogFilterText() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_log ? g_log->filter : std::string();
}

bool LocoNetLogFilterIsExpression() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_log && g_log->expression;
}

bool LocoNetLogPutFilter(const std::string& text, bool expression, std::string& error) {
  std::optional<std::regex> prepared;
  if (expression && !text.empty()) {
    prepared = Prepare(text, error);
    if (!prepared) return false;
  }
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_log) {
    error = "нет журнала";
    return false;
  }
  g_log->filter = text;
  g_log->expression = expression;
  g_log->prepared = std::move(prepared);
  Restart(*g_log);
  return true;
}

bool LocoNetLogFilteredEntry(int position, LocoNetLogEntry& out) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_log || position < 0 || static_cast<size_t>(position) >= g_log->filtered.size()) return false;
  const uint64_t n = g_log->filtered[static_cast<size_t>(position)];
  if (n < g_log->first || n >= g_log->End()) return false;
  out = g_log->entries[static_cast<size_t>(n - g_log->first)];
  return true;
}

wl::THandle LocoNetLogWindow() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_log ? g_log->window : wl::kNoHandle;
}

void LocoNetLogSetWindow(wl::THandle window) {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_log) g_log->window = window;
}
