#pragma once
// What the LocoNet diagnostic log (Uart/LocoNetLog.h) shows: the texts of
// an entry by column, the filter over the entries' lines, and the window
// DiagnWnd that lists them. GUI thread only; without a log (diagnostics
// off) the texts are empty and the counts 0.
#include <string>

#include "Uart/LocoNetLog.h"

// The columns of the list: time, direction, data, comment.
inline constexpr int kLocoNetLogColumns = 4;
// Column 0 "%02d:%02d:%02d.%3d", 1 "In-> " or "Out<-", 2 every byte as
// " %02X", 3 LocoNetDescribe of the message; empty for another column.
std::string LocoNetLogColumnText(const LocoNetLogEntry& entry, int column);
// The four texts joined without separators: what the filter tests.
std::string LocoNetLogLineOf(const LocoNetLogEntry& entry);

// Brings the filtered positions up to date; their number.
int LocoNetLogRefresh();
// A new filter text (1251), the expression flag kept, then a refresh; an
// expression that does not compile keeps the filter in force and answers
// false with the reason.
bool LocoNetLogSetFilter(const std::string& text, std::string* error = nullptr);
// The column text of the entry at a filtered position; empty past the end.
std::string LocoNetLogText(int position, int column);

// Makes the diagnostic window when the log has none, then shows it and
// gives it the focus; nothing without a log.
void ShowDiagnWnd();

// The trace lines of the log at the end of a run: the number of entries
// ("Журнал LocoNet: записей N") and the first `first` entries, each as its
// four column texts separated by " | "; nothing without a log.
void LocoNetLogTraceSummary(int first = 8);
