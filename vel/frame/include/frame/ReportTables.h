#pragma once
// The train graph's applications on paper: the five report tables of a
// printout of the applications (the information centre's answer, the events
// of the train paths, the speed warnings, the track-work windows and the
// marked warnings) for its period of 12 hours, the centre's data request
// (message 777) and the small dialog that waits for its answer.
//
// The builder is installed into the window layer at start-up
// (`InstallReportTables`); every printout of the applications then gets it.
// GUI thread only.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "qzlib/WarningRecord.h"
#include "wl/printout.h"
#include "wl/reporttable.h"
#include "wl/vectdialog.h"

class THemGlobal;

// Gives every printout of the applications the builder of its tables, the
// left time of the train graph as its period's start and the report fonts
// of the graph's colour and font settings.
void InstallReportTables();

// The pieces of the builder, each on its own table (its rows replaced; a
// table without data rows stays empty). `start` begins the period, which
// ends 43200 s later (both included where a time must lie within it).
void FillEventsTable(wl::TReportTable& table, THemGlobal& graph, time_t start);
// The warnings of kind 1 (speed warnings and track-work windows) and kind 4
// (marked warnings) among `warnings` whose places are rows of the graph.
void FillWarningTables(wl::TReportTable& speed, wl::TReportTable& windows, wl::TReportTable& marked,
                       const THemGlobal& graph, const std::vector<WarningRecord>& warnings, time_t start);
// The answer's lines (code page 866) as rows of one column below an empty
// header row; the text after the last line break makes no row.
// The trace's account of a printed printout: "страниц N, таблицы: " and the
// names of its non-empty tables in printing order ("none" for none).
std::string PrintedTablesLine(const wl::TApxPrintout& printout, int lastPage);
void FillAnswerTable(wl::TReportTable& table, const std::string& answer866);
// Fills all five tables (the answer as far as it has come).
void BuildReportTables(std::vector<wl::TReportTable>& tables, time_t start);

// "(:777 DDMMHHMM DDMMHHMM <reply marker>:)" of a period, local time.
std::string ReportRequestText(time_t start, time_t end);

// The information centre's answer to the last request, process-wide: it
// survives printouts, so that a second print for the same period within
// 300 game seconds reuses it.
struct ReportAnswerState {
  bool requested = false;
  int32_t requestedAt = 0;  // game second of the last request
  time_t start = 0, end = 0;
  std::optional<std::string> answer;
};
ReportAnswerState& ReportAnswer();
// Forgets the answer and closes a waiting dialog.
void ResetReportAnswer();
// Fills the answer table, or asks the centre anew (and empties the table)
// when no dialog waits and the answer is missing, older than 300 game
// seconds or for another period; `now` is the current game second.
void UpdateAnswerTable(wl::TReportTable& table, time_t start, int32_t now);

// Waits up to 60 game seconds for the centre's answer: each second it
// shows the part of the wait gone by and takes the answer when it has come;
// it ends itself when the answer came, the time is over or the game clock
// stops.
class TApxWaitDialog : public TVectDialog {
 public:
  // `answer` is the block it fills.
  TApxWaitDialog(wl::TWindow* parent, std::optional<std::string>* answer);
  ~TApxWaitDialog() override;
  void SetupWindow() override;
  void EvTimer(unsigned timerId) override;
  bool Waiting() const { return timer_ != 0; }
  // One tick at game second `now` (the timer's work).
  void Tick(int32_t now);

 private:
  void Finish();
  unsigned timer_ = 0;
  int32_t start_ = 0, end_ = 0;
  std::optional<std::string>* answer_;
};
// The dialog waiting now, or none.
TApxWaitDialog* ReportWaitDialog();
