#pragma once
// The LocoNet diagnostic log: while [отладка] "диагностика_loconet" is on,
// every LocoNet message that a kind-13 converter receives or queues for
// sending is kept here (at most 200000, the oldest dropped first), with the
// local time and its direction. The GUI thread lists the messages that pass
// a filter (a text, or a regular expression) in the diagnostic window.
//
// One log per process: the first LocoNet converter built while the setting
// is on makes it, and any LocoNet converter destroyed ends it (which closes
// its window). Entries are added on the channel's port thread (received)
// and on the thread that sends a command (queued); the filter and the texts
// are the GUI thread's. One lock guards the entries, the filtered positions
// and the filter; the count of dropped entries is exchanged atomically.
//
// What a message means (the texts of its last column) is the layout's: the
// functions that need it are given the text of an entry's line by their
// caller (vel/Layout, LocoNetLogRefresh and LocoNetLogText).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/systemtime.h"
#include "wl/types.h"

struct IO_tstamp_buffer;

inline constexpr uint32_t kLocoNetLogMaxEntries = 200000;
// A line is matched on at most this many bytes, and a pattern of more is
// refused: a pathological expression cannot hold the window for long.
inline constexpr size_t kLocoNetLogMatchLength = 512;

enum : uint8_t { kLocoNetLogSent = 0, kLocoNetLogReceived = 1 };

// One logged message.
struct LocoNetLogEntry {
  std::vector<uint8_t> bytes;  // the buffer's bytes (at most 127)
  SYSTEMTIME time{};           // local time of the entry
  uint8_t direction = kLocoNetLogSent;
};

// Makes the log unless there is one; ends it (and asks its window to close).
void LocoNetLogCreate();
void LocoNetLogDestroy();
bool LocoNetLogExists();

// The buffer's bytes as an entry, stamped with the current local time;
// nothing without a log.
void LocoNetLogAdd(const IO_tstamp_buffer& buffer, uint8_t direction);
// The same with a given time.
void LocoNetLogAddAt(const uint8_t* bytes, int length, uint8_t direction, const SYSTEMTIME& time);

// The entries dropped since the last call; the count is cleared.
uint32_t LocoNetLogTakeDropped();
// The number of entries held.
uint32_t LocoNetLogCount();
// The entry at `index` (0: the oldest held); false past the end or with no
// log.
bool LocoNetLogEntryAt(uint32_t index, LocoNetLogEntry& out);
// The entry indexes that passed the filter so far, ascending.
std::vector<uint32_t> LocoNetLogFilteredIndexes();

// The line of an entry, as the filter tests it (1251 text).
using LocoNetLogLine = std::function<std::string(const LocoNetLogEntry&)>;

// Brings the filtered positions up to date: every entry with an empty
// filter; otherwise the entries after the last one that passed are tested.
// Returns the number of positions (0 without a log).
int LocoNetLogRefreshWith(const LocoNetLogLine& line);
// The filter in force: its text (1251) and whether it is a regular
// expression.
std::string LocoNetLogFilterText();
bool LocoNetLogFilterIsExpression();
// Puts a filter in force (its text and whether it is an expression) and
// clears the filtered positions. A text that makes no valid expression
// while the flag is set leaves the filter in force as it was and answers
// false with the reason in `error`; so does the lack of a log.
bool LocoNetLogPutFilter(const std::string& text, bool expression, std::string& error);
// The entry at a filtered position, checked against the entries; false
// for a position past the end.
bool LocoNetLogFilteredEntry(int position, LocoNetLogEntry& out);

// The window that lists the log, kept by the log: kNoHandle for none.
wl::THandle LocoNetLogWindow();
void LocoNetLogSetWindow(wl::THandle window);
