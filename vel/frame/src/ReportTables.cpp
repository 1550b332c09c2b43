// The report tables of the train graph's applications and the information
// centre's answer that the first of them shows.
#include "frame/ReportTables.h"

#include "qzlib/trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "Dspr/Ap70Exchange.h"
#include "Dspr/OrderTemplates.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningTexts.h"
#include "Hem/HemColors.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "Se/StationIdentity.h"
#include "Spy/SpyInfoCentre.h"
#include "Tu/DelayReasons.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/printout.h"
#include "wl/uicp.h"

using wl::TReportTable;

namespace {

// Fills the report tables of a graph printout for one period and manages the request to the
// information centre that feeds the answer table. InstallReportTables hooks BuildReportTables into
// the printout; that fills the event and warning tables from the graph's data at once, while the
// answer table depends on a reply that arrives later. UpdateAnswerTable sends a request when the
// stored answer does not fit, and a wait dialog polls for the reply once a second. Dialog, builder
// and refresh hook share the single state behind ReportAnswer(), and the refresh hook fills the
// table once the answer is there.
constexpr time_t kPeriod = wl::TApxPrintout::kPeriodSeconds;
// An answer older than this (game seconds, either way) is asked for again.
constexpr int32_t kAnswerFreshSeconds = 300;
constexpr int32_t kWaitSeconds = 60;
constexpr unsigned kWaitTimerId = 2;
// The wait shares the pack's progress dialog with the order templates' loading.
constexpr unsigned kWaitTemplate = kOrderTemplatesProgressDialogId;
constexpr int32_t kRequestMessage = 777;
constexpr int32_t kFirstCodeText = 7101, kLastCodeText = 7120;

// A missing text becomes an empty string, so callers can join the result without testing for null.
std::string T(uint32_t id) {
  const char* s = ResourceText(id).narrow;
  return s ? s : std::string();
}

// `format` with its conversions filled in order from `args`: %d, %u and %s
// take the next argument as it stands; any other conversion is kept as
// text, so that a format of the language pack cannot read beyond them.
std::string Fill(const std::string& format, std::initializer_list<std::string> args) {
  // Filling "%d/%s%%" with {"3", "x"} gives "3/x%". Once the arguments run out, a further "%d" is
  // copied to the output as it stands, and so is "%5d", because '5' is not a known conversion.
  auto next = args.begin();
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char c = format[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((c == 'd' || c == 'u' || c == 's') && next != args.end()) {
        out += *next++;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::string TimeFormat(time_t t, const char* format) {
  struct tm parts {};
  if (!localtime_r(&t, &parts)) return std::string();
  char text[64];
  // strftime returns 0 when the result does not fit the buffer, which gives an empty string here.
  const size_t n = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, n);
}

std::string HourMinute(time_t t, bool padHour) {
  struct tm parts {};
  if (!localtime_r(&t, &parts)) return std::string();
  char text[16];
  // Five past seven gives " 7:05" when padded, to line up in a column, and "7:05" otherwise. The
  // minutes keep two digits in both.
  std::snprintf(text, sizeof text, padHour ? "%2u:%02u" : "%u:%02u", unsigned(parts.tm_hour), unsigned(parts.tm_min));
  return text;
}

std::string CodeText(int32_t code) {
  // Codes outside 7101 to 7120 give an empty string, which FillEventsTable takes to mean that
  // there is no code to print. The range keeps a stray number in a record from fetching an
  // unrelated resource text.
  return code >= kFirstCodeText && code <= kLastCodeText ? T(static_cast<uint32_t>(code)) : std::string();
}

int32_t IntAt(const uint8_t* bytes, size_t offset) {
  int32_t v = 0;
  // The offsets used by the callers, such as 5, 9 and 17, are not multiples of four, so the value
  // is copied out instead of being read through an int32_t pointer.
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

// The header row and the data rows of a table.
void SetRows(TReportTable& table, const std::vector<std::vector<std::string>>& rows) {
  // A list holding just its header row counts as no data: the table is cleared, so no lone header
  // is left in it.
  if (rows.size() <= 1) {
    table.Clear();
    return;
  }
  table.SetRows(static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) table.SetCell(int(r), int(c), rows[r][c]);
}

// A warning's place is a shown row of the graph: a span row of its two
// stations in either order, or the station row of its first station.
bool PlaceOnGraph(const THemGlobal& graph, const WarningRecord& w) {
  const int32_t a = StationValueToCode(w.EsrOne), b = StationValueToCode(w.EsrTwo);
  const int32_t rows = static_cast<int32_t>(graph.stationRows.size());
  // The shown range is cut to the rows that exist, so the loop cannot index outside stationRows
  // even if the range is out of step with them.
  const int32_t first = std::max<int32_t>(0, graph.shownRowBegin), last = std::min(rows, graph.shownRowEnd);
  for (int32_t i = first; i < last; ++i) {
    const HemStationRow& row = graph.stationRows[size_t(i)];
    // With both codes set, only span rows can match. Otherwise only station rows can, and the test
    // for a nonzero FirstESR keeps a warning whose first code is 0 from matching an unset row.
    if (a != 0 && b != 0) {
      if (row.SecondESR != 0 && StationPairMatches(row.FirstESR, row.SecondESR, a, b)) return true;
    } else if (row.SecondESR == 0 && row.FirstESR != 0 && row.FirstESR == a) {
      return true;
    }
  }
  return false;
}

std::string Joined(const char* a, const char* b) {
  std::string s = a;
  // The space is added only between two non-empty parts, so an empty one leaves no stray blank at
  // either end.
  if (*a && *b) s += ' ';
  return s + b;
}

void EnsureTitle(TReportTable& table, uint32_t title, int columns, bool framed) {
  const std::string text = T(title);
  // Replacing the table discards its rows, so this has to run before the table is filled. An empty
  // resource text leaves the existing table and title alone.
  if (!text.empty() && text != table.Title()) table = TReportTable(columns, text, framed);
}

int32_t GameNow() { return (*kGameClockSlot).Now(); }

// A workstation that repeats a line channel asks the centre nothing of its
// own: a key "ЛК" or "ЛК_<suffix>" of [настройка] holding "повтор".
bool LineChannelRepeater() {
  for (const std::string& key : ProfileListNames("настройка")) {
    if (key != "ЛК" && key.rfind("ЛК_", 0) != 0) continue;
    char value[32] = {};
    ProfileReadString("настройка", key.c_str(), "", value, sizeof value);
    if (std::string(value) == "повтор") return true;
  }
  return false;
}

// The dialog of the last request. Held by a plain pointer: a dialog left at
// the program's end is not destroyed after the window system is gone.
TApxWaitDialog*& WaitDialogSlot() {
  static TApxWaitDialog* dialog = nullptr;
  return dialog;
}
// The slot is cleared after the delete, so ReportWaitDialog() cannot reach a destroyed dialog.
// Calling this with no dialog is harmless, as deleting a null pointer does nothing.
void ReleaseWaitDialog() {
  delete WaitDialogSlot();
  WaitDialogSlot() = nullptr;
}

void SendRequest(time_t start, time_t end, int32_t now) {
  ReportAnswerState& a = ReportAnswer();
  // The old answer goes first, so a reply to an earlier period cannot be taken for the new one. If
  // delivery then fails, the answer stays empty and the next UpdateAnswerTable without a waiting
  // dialog tries again.
  a.answer.reset();
  if (!Ap70DeliverFile(ReportRequestText(start, end), kRequestMessage, 1, nullptr)) return;
  a.requested = true;
  a.requestedAt = now;
  a.start = start;
  a.end = end;
  // The request has already gone out here; these settings decide only whether a dialog waits for
  // the reply.
  if (LineChannelRepeater() || !ProfileReadBool("Настройка печати", "СборДанных", true)) return;
  ReleaseWaitDialog();
  // The dialog writes the reply straight into the shared state. That state is a static object, so
  // its address stays valid for as long as the dialog exists.
  auto* dialog = new TApxWaitDialog(nullptr, &a.answer);
  WaitDialogSlot() = dialog;
  if (!dialog->Create()) {
    ReleaseWaitDialog();
    return;
  }
  dialog->SetCaption(T(kTextReportWaitCaption).c_str());
  dialog->Show(wl::SW_SHOWNA);
}

// The report fonts of the graph's settings, printer variant first.
wl::TFont ReportFont(const char* item, int32_t fallback, int weight) {
  wl::TFont f("DejaVu Sans", -fallback, weight);
  // An item the colour and font table does not know keeps the fallback size and weight passed in.
  const int index = HemColorFontTable::FindItem(item);
  if (index < 0) return f;
  const HemFontSpec* style = HemColors().Font(index, HemColorFontTable::Printer);
  if (!style) style = HemColors().Font(index, HemColorFontTable::Screen);
  // A size outside 1 to 999 keeps the fallback height, while the weight and the italic flag are
  // still taken from the style.
  if (style && style->size > 0 && style->size < 1000) f.height = -style->size;
  if (style) {
    f.weight = style->bold ? wl::FW_BOLD : wl::FW_NORMAL;
    f.italic = style->italic;
  }
  return f;
}

wl::TReportFonts ReportFonts() {
  wl::TReportFonts fonts;
  fonts.title = ReportFont("Отчет - заголовок страницы", 28, wl::FW_BOLD);
  fonts.header = ReportFont("Отчет - заголовок таблицы", 18, wl::FW_BOLD);
  fonts.table = ReportFont("Отчет - таблица", 16, wl::FW_NORMAL);
  fonts.gap = 8;
  const int index = HemColorFontTable::FindItem("Отчет - просвет");
  // A stored gap is accepted from 0 to 199; anything else leaves the 8 set above.
  if (index >= 0)
    if (auto gap = HemColors().Number(index, HemColorFontTable::Printer); gap && *gap >= 0 && *gap < 200)
      fonts.gap = *gap;
  return fonts;
}

// The period of a printout begins at the graph's left edge.
time_t GraphLeftTime(wl::TWindow* window) {
  // A layout window without a graph falls through to the game clock, as does a window of another
  // kind.
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(window))
    if (THemGraph* graph = layout->Graph()) return graph->Origin();
  if (auto* graph = dynamic_cast<THemGraph*>(window)) return graph->Origin();
  return GameNow();
}

}  // namespace

// Walks the graph's real threads and lists their special items that fall in the period. Threads
// without items are skipped, and a thread with several gives one row for each, with the train
// number repeated.
void FillEventsTable(TReportTable& table, THemGlobal& graph, time_t start) {
  const time_t end = start + kPeriod;
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"", T(kTextReportHeadTrain), T(kTextReportHeadWhere), T(kTextReportHeadTime),
                  T(kTextReportHeadEvent), T(kTextReportHeadComment)});
  for (int32_t i = 0; i < graph.vReal.Count(); ++i) {
    const HemThread* thread = graph.vReal.At(i);
    if (!thread) continue;
    const auto items = graph.specInfo.find(thread->ThId);
    if (items == graph.specInfo.end() || items->second.empty()) continue;
    const std::string train = std::to_string(thread->ident.numberTrain);
    for (const THemGlobal::SpecInfoItem& item : items->second) {
      // An item is a packed byte record read at fixed offsets: the type at 0, the station at 5,
      // two numbers printed as "a/b" at 9 and 13, and the time at 17. What lies from 25 on depends
      // on the type.
      const uint8_t* b = item.bytes;
      const int32_t type = IntAt(b, 0);
      const time_t at = IntAt(b, 17);
      // Both ends are included, so an event exactly at start + kPeriod is still listed.
      if (at < start || at > end) continue;
      std::vector<std::string> row(6);
      // The header row is already in the list, so its size is the number of the next data row: the
      // first event gets "1.".
      row[0] = std::to_string(rows.size()) + ".";
      row[1] = train;
      std::string name = StationDisplayName(IntAt(b, 5));
      if (name.empty()) name = "????";
      row[2] = name + " " + std::to_string(IntAt(b, 9)) + "/" + std::to_string(IntAt(b, 13));
      row[3] = TimeFormat(at, "%d.%m.%y %H:%M\n");
      // Types other than 2 and 3 are still listed, with the event cell left empty.
      if (type == 2) {
        std::string text = T(kTextReportDelay);
        if (const std::string code = CodeText(IntAt(b, 25)); !code.empty()) text += T(kTextReportDelayCode) + code;
        char reason[256] = {};
        DelayReasonText(IntAt(b, 29), reason, sizeof reason);
        text += Fill(T(kTextReportDelayLength), {std::to_string(IntAt(b, 33)), reason});
        row[4] = text;
      } else if (type == 3) {
        // A coupling item holds its two wagon counts at 29 and 33 (the
        // coupling dialog's two edits); the second is a number, never a
        // text address, so it is written as one.
        row[4] = Fill(T(kTextReportCoupling), {std::to_string(IntAt(b, 29)), std::to_string(IntAt(b, 33))});
      }
      if (item.hasText) row[5] = item.text;
      rows.push_back(std::move(row));
    }
  }
  SetRows(table, rows);
}

// Sorts one list of warnings into three tables. Type 4 goes to the marked table; type 1 goes to
// the speed table if it limits any speed, otherwise to the windows table. Warnings whose place is
// not among the shown rows of the graph appear in none of them.
void FillWarningTables(TReportTable& speed, TReportTable& windows, TReportTable& marked, const THemGlobal& graph,
                       const std::vector<WarningRecord>& warnings, time_t start) {
  const time_t end = start + kPeriod;
  std::vector<std::vector<std::string>> s, w, m;
  s.push_back({"", T(kTextReportHeadPlace), T(kTextReportHeadWhere), T(kTextReportHeadSpeed), T(kTextReportHeadTime),
               T(kTextReportHeadNote)});
  w.push_back({"", T(kTextReportHeadPlace), T(kTextReportHeadWhere), T(kTextReportHeadTime), T(kTextReportHeadNote)});
  m.push_back({"", T(kTextReportHeadWhere), T(kTextReportHeadTime), T(kTextReportHeadKind), T(kTextReportHeadComment)});
  for (const WarningRecord& r : warnings) {
    if (r.Type != 1 && r.Type != 4) continue;
    if (!PlaceOnGraph(graph, r)) continue;
    WarningDisplayText d{};
    FormatTrackWorkWindow(d, r, true);
    const std::string place = Joined(d.placeKind, d.placeName);
    if (r.Type == 4) {
      // A marked warning is a point in time: its start alone has to lie in the period, ends
      // included, and bit 0x100 of its flags must be set.
      if (r.TimeStart < start || r.TimeStart > end || (r.Flags & 0x100) == 0) continue;
      m.push_back({std::to_string(m.size()) + ".", place, HourMinute(r.TimeStart, true), CodeText(r.Org),
                   WarningCommentText(r)});
      continue;
    }
    // This tests for overlap, so a warning that began earlier and still runs is listed. One that
    // ends exactly at the start of the period, or begins exactly at its end, is not.
    if (!(r.TimeStart < end && start < r.TimeEnd)) continue;
    // A warning from 14:05 to 16:30 reads "14:05 - 16:30". If it began before the period, four
    // blanks replace the first time, so the reader sees just when it ends.
    std::string when = r.TimeStart < start ? "    " : HourMinute(r.TimeStart, false);
    when += r.TimeEnd == kWarningUntilCancelled ? T(kTextReportUntilCancelled) : " - " + HourMinute(r.TimeEnd, false);
    const std::string subject = Joined(Joined(d.zone, d.track).c_str(), d.speeds);
    // One nonzero speed of the three is enough for the speed table. Its speed column prints Vpas,
    // while the formatted speeds are part of the subject text.
    const bool limited = r.Vpas != 0 || r.Vgr != 0 || r.Vels != 0;
    if (limited)
      s.push_back({std::to_string(s.size()) + ".", place, subject, std::to_string(r.Vpas), when, WarningCommentText(r)});
    else
      w.push_back({std::to_string(w.size()) + ".", place, subject, when, WarningCommentText(r)});
  }
  SetRows(speed, s);
  SetRows(windows, w);
  SetRows(marked, m);
}

void FillAnswerTable(TReportTable& table, const std::string& answer866) {
  // The conversion overwrites this copy, so the stored answer stays in code page 866 and can be
  // converted again for another printout.
  std::string text = answer866;
  if (!text.empty()) Cp866ToUi(text.data(), text.data(), text.size());
  std::vector<std::string> lines;
  size_t from = 0;
  // A line is taken when its line feed is found, and a carriage return before it is dropped:
  // "a\r\nb\n" gives the lines "a" and "b".
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    std::string line = text.substr(from, at - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  table.Clear();
  if (lines.empty()) return;
  // The lines start at row 1, so the table has one row more than there are lines and row 0 stays
  // blank.
  table.SetRows(static_cast<int>(lines.size()) + 1);
  for (size_t i = 0; i < lines.size(); ++i) table.SetCell(int(i) + 1, 0, lines[i]);
}

std::string ReportRequestText(time_t start, time_t end) {
  // A period from 5 March 08:00 to 5 March 20:00 gives "(:777 05030800 05032000 ", then the reply
  // marker and ":)". The year is not sent.
  return "(:777 " + TimeFormat(start, "%d%m%H%M") + " " + TimeFormat(end, "%d%m%H%M") + " " + Ap70ReplyMarker() +
         ":)";
}

ReportAnswerState& ReportAnswer() {
  static ReportAnswerState state;
  return state;
}

TApxWaitDialog* ReportWaitDialog() {
  TApxWaitDialog* d = WaitDialogSlot();
  // A dialog that has finished may stay in the slot until the next release, so its presence alone
  // does not mean that an answer is awaited.
  return d && d->Waiting() ? d : nullptr;
}

void ResetReportAnswer() {
  // The dialog is released first because it holds a pointer to the answer being reset here.
  ReleaseWaitDialog();
  ReportAnswer() = ReportAnswerState();
}

void UpdateAnswerTable(TReportTable& table, time_t start, int32_t now) {
  table.Clear();
  ReportAnswerState& a = ReportAnswer();
  // An answer asked for at game second 10000 serves from 9700 to 10300, provided it covers the
  // same period. The absolute value handles a game clock that was set back, and the 64-bit
  // difference cannot overflow.
  const bool stale = !a.answer || std::abs(int64_t{now} - a.requestedAt) > kAnswerFreshSeconds || a.start != start ||
                     a.end != start + kPeriod;
  // While a dialog is waiting no second request goes out, even for another period. The table stays
  // empty then unless an answer is already stored.
  if (!ReportWaitDialog() && stale) {
    SendRequest(start, start + kPeriod, now);
    return;
  }
  if (a.answer) FillAnswerTable(table, *a.answer);
}

void BuildReportTables(std::vector<TReportTable>& tables, time_t start) {
  using P = wl::TApxPrintout;
  // The fixed table indices below need all the tables, so a shorter list is left untouched.
  if (tables.size() < size_t(P::kTableCount)) return;
  EnsureTitle(tables[P::kAnswer], kTextReportAnswerTitle, 1, false);
  EnsureTitle(tables[P::kEvents], kTextReportEventsTitle, 6, true);
  EnsureTitle(tables[P::kSpeedWarnings], kTextReportSpeedTitle, 6, true);
  EnsureTitle(tables[P::kWindows], kTextReportWindowsTitle, 5, true);
  EnsureTitle(tables[P::kMarkedWarnings], kTextReportMarkedTitle, 5, true);
  THemGlobal& graph = HEM_global();
  FillEventsTable(tables[P::kEvents], graph, start);
  std::vector<WarningRecord> warnings;
  // These are the two types that FillWarningTables accepts; another type has to be added in both
  // places.
  for (uint8_t type : {uint8_t{1}, uint8_t{4}}) {
    const int n = WarningsCountByType(type);
    if (n <= 0) continue;
    std::vector<WarningRecord> some(static_cast<size_t>(n));
    const int got = WarningsByType(type, some.data(), n);
    // The list is cut to what was really delivered. Clamping turns a negative result into an empty
    // list and keeps a larger one from adding blank records.
    some.resize(size_t(std::clamp(got, 0, n)));
    warnings.insert(warnings.end(), some.begin(), some.end());
  }
  FillWarningTables(tables[P::kSpeedWarnings], tables[P::kWindows], tables[P::kMarkedWarnings], graph, warnings, start);
  UpdateAnswerTable(tables[P::kAnswer], start, GameNow());
}

std::string PrintedTablesLine(const wl::TApxPrintout& printout, int lastPage) {
  // The names are matched to the tables by position, so they must follow the order of the
  // printout's tables.
  static const char* const kNames[] = {"answer", "events", "speed warnings", "windows", "marked warnings"};
  std::string names;
  const std::vector<TReportTable>& tables = printout.Tables();
  for (size_t i = 0; i < tables.size() && i < std::size(kNames); ++i) {
    if (tables[i].Empty()) continue;
    if (!names.empty()) names += ", ";
    names += kNames[i];
  }
  // With two filled tables on three pages this reads "страниц 3, таблицы: events, windows".
  return "страниц " + std::to_string(lastPage) + ", таблицы: " + (names.empty() ? "none" : names);
}

void InstallReportTables() {
  // What a printout of the applications put on paper, in the trace.
  wl::SetPrintedHook([](const wl::TApxPrintout& printout, int lastPage) {
    if (printout.Mode() != wl::kPrintApplications) return;
    DebugTrace().PrintFmt("Печать приложений графика: %s", PrintedTablesLine(printout, lastPage).c_str());
    DebugTrace().Flush();
  });
  wl::SetReportSetup([](wl::TApxPrintout& printout) {
    printout.SetReportBuilder(BuildReportTables, GraphLeftTime(printout.Window()));
    printout.SetReportFonts(ReportFonts());
    // The start is copied into the refresh hook, so the hook does not depend on the printout
    // object staying alive.
    const time_t start = printout.PeriodStart();
    printout.SetReportRefresh([start](std::vector<TReportTable>& tables) {
      // An answer that came after the tables were built fills its table.
      using P = wl::TApxPrintout;
      // Only a table that is still empty is filled, so repeated refreshes do not redo the work.
      // Comparing the start keeps out an answer fetched for a different period.
      if (tables.size() > size_t(P::kAnswer) && tables[P::kAnswer].Empty() && ReportAnswer().answer &&
          ReportAnswer().start == start)
        FillAnswerTable(tables[P::kAnswer], *ReportAnswer().answer);
    });
  });
}

// ---- the wait dialog -------------------------------------------------------

TApxWaitDialog::TApxWaitDialog(wl::TWindow* parent, std::optional<std::string>* answer)
    : TVectDialog(parent, wl::TResId(kWaitTemplate)), answer_(answer) {
  // The wait is measured in game seconds, not real ones, so a faster game clock shortens it.
  start_ = GameNow();
  end_ = start_ + kWaitSeconds;
}

TApxWaitDialog::~TApxWaitDialog() {
  // Finish() zeroes timer_ when it resumes the reception, so a dialog destroyed afterwards does
  // not resume it a second time.
  if (timer_ != 0) SpyInfoCentrePause(false);
}

void TApxWaitDialog::SetupWindow() {
  TVectDialog::SetupWindow();
  if (SetTimer(kWaitTimerId, 1000)) timer_ = kWaitTimerId;
  // The periodic reception leaves the answer to this dialog meanwhile.
  SpyInfoCentrePause(true);
}

void TApxWaitDialog::EvTimer(unsigned timerId) {
  if (timerId != kWaitTimerId) return TVectDialog::EvTimer(timerId);
  Tick(GameNow());
}

void TApxWaitDialog::Tick(int32_t now) {
  // Once Finish() has run, a late timer message does nothing.
  if (timer_ == 0) return;
  // Progress is counted in thousandths: 15 of 60 seconds gives 250. The lower bound of 1 rules out
  // a division by zero, and the clamp holds the bar in range if the clock jumps.
  const int32_t span = std::max(1, end_ - start_);
  SetProgress(static_cast<int>(std::clamp<int64_t>((int64_t{now} - start_) * 1000 / span, 0, 1000)), "");
  std::string text;
  if (answer_ && SpyInfoCentreAwaitAnswer(text)) *answer_ = std::move(text);
  // A paused game clock ends the wait because the deadline, measured by that clock, would
  // otherwise not come. The answer is polled before this test, so one that arrives on the last
  // tick is still kept.
  if ((*kGameClockSlot).IsPaused() || now > end_ || (answer_ && answer_->has_value())) Finish();
}

// Ends the wait on success, timeout or pause alike. The timer is stopped and the reception resumed
// before the window goes; the object itself stays until ReleaseWaitDialog() deletes it.
void TApxWaitDialog::Finish() {
  if (timer_ != 0) {
    KillTimer(timer_);
    timer_ = 0;
    SpyInfoCentrePause(false);
  }
  if (IsWindow()) Destroy(wl::IDCANCEL);
}
