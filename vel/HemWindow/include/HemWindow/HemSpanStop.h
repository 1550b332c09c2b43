#pragma once
// A train's stop on a span, entered or edited on the train graph: the
// sheet the graph window opens (THemSpanStopDlg), its one page
// (THemSpanStopWin) on the page base that finds the stop or the place of a
// new one in the thread (TSpanStopWin), and the writes of the stop's three
// events and its note that the page makes.
//
// A stop is three events of the executed thread: ha_SPANSTOP (start),
// ha_SPANSTOP_END (end) and ha_SPANSTOP_INFO (moment: the reason 7101..7120
// or -1; Waynum: the comment's text block, 0 none; Park: the second
// station, or the note's mark thread while the thread has
// TF_OWNER_THREAD). The first two carry the span's stations (ESR, Park),
// the distance from the first station's kilometre (Waynum, metres) and the
// track (Spanway). A stop with a comment has a note: a graph-mark warning
// (Type 4) entered through the command road, whose mark thread becomes the
// thread's child (TF_CHILD_THREAD).
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Hem/HemRecords.h"
#include "qzlib/WarningRecord.h"
#include "wl/propertypagelng.h"
#include "wl/propsheet.h"

class THemGlobal;
class THemGraph;
class CommandRoad;
namespace wl {
class TComboBox;
class TStatic;
class TEdit;
class TUpDown;
class TCheckBox;
class TButton;
class TDateTimePicker;
}  // namespace wl

// The seconds of a duration in minutes as the duration edit holds it (its
// first line, at most 4 characters): minutes above 0 give minutes x 60,
// anything else (0, negative, not a number) 600.
int32_t HemSpanStopSeconds(std::string_view text);
// The reasons of the reason list in their order: 7107, 7110, 7108, then
// the other ids of 7101..7120 ascending.
std::vector<uint32_t> HemSpanStopReasons();
// The thread of a stop's note: the thread `first` first, then every
// executed thread in order; only threads with TF_OWNER_THREAD count, and
// one whose ha_SPANSTOP_INFO has `key` as its comment block names itself.
// 0 when none does.
uint16_t HemSpanStopThreadOf(const THemGlobal& g, uint16_t first, int32_t key);
// Two events alike in every stored field.
bool HemSameEvent(const HemEvent& a, const HemEvent& b);

// What a stop is written with.
struct HemSpanStopValues {
  int32_t stationA = 0, stationB = 0;  // the span's first and second station
  int32_t distance = 0;                // metres from the first station's kilometre
  uint8_t track = 1;
  time_t start = 0, end = 0;
  int32_t reason = -1;  // 7101..7120, -1 none
  std::string comment;  // empty: none (at most kHemSpanStopCommentLimit kept)
};
inline constexpr size_t kHemSpanStopCommentLimit = 2048;

// The note of a stop: a graph mark (Type 4) on the span, at the middle of
// the stop, until cancelled, at the stop's distance, the reason as its
// organisation (7111 for a comment without a reason), the thread in Park
// and the comment block in Comment.
WarningRecord HemSpanStopNote(const HemEvent& stop, const HemEvent& end, const HemEvent& info, uint16_t thId);
// The warnings table's Type 4 entry whose comment block is `block`.
std::optional<WarningRecord> HemStoredNoteOfBlock(uint32_t block);
// Whether the table holds a Type 4 note matching `note` (reason, start,
// both stations, distance).
bool HemStoredNoteMatches(const WarningRecord& note);

// Writes the stop into thread `thId` of vReal: a new one in front of event
// `at` (the event after the place), or the existing one whose ha_SPANSTOP
// is `at`, its old note cancelled and its mark thread removed. A comment
// gets a text block and a note through the road (none: the game's road);
// the thread is refreshed. The index of the ha_SPANSTOP written, -1 when
// the thread or the index is gone.
int32_t HemWriteSpanStop(THemGlobal& g, uint16_t thId, int32_t at, bool existing, const HemSpanStopValues& v,
                         CommandRoad* road = nullptr);
// Removes the stop whose ha_SPANSTOP is `start` with its note (cancelled
// through the road) and its info event when it has one; the thread is
// normalised and refreshed. False when no stop begins there.
bool HemDeleteSpanStopAt(THemGlobal& g, uint16_t thId, int32_t start, CommandRoad* road = nullptr);

// The page base: finds from the last press in the graph window the thread's
// stop under it (stop_kind 1) or the two events between which it lies
// (stop_kind 0), the span's stations with their names and kilometres, and
// offers the duration and the comment.
class TSpanStopWin : public TPropertyPageLng {
 public:
  struct Station {
    int32_t code = 0;
    std::string name;  // at most 50 bytes
    int32_t km = 0;    // metres
  };
  // The page joins `sheet` (when given). With a stop record (a note) its thread is searched (HemSpanStopThreadOf
  // by the record's Park and comment block) and written back into Park;
  // without one the thread is the graph's marked thread. No thread: failed,
  // and no controls.
  TSpanStopWin(THemGlobal& hem, WarningRecord* stop, wl::TPropertySheet* sheet, unsigned resId,
               wl::TModule* module = nullptr);
  ~TSpanStopWin() override;

  void SetupWindow() override;
  // Steps 1..4 of the set-up search; sets failed when data are missing.
  void Locate();
  // The stop's two events found again in the thread (at their indices, else
  // searched from the start); false, with the indices -1, when either is
  // gone.
  bool SpanStopRefind();
  // The alternative span row taken; false without one or when its stations
  // have no kilometres.
  bool SpanStopSwapRow();
  int32_t SpanStopDuration() const;
  bool SpanStopIsCurrent() const;
  // The comment edit's text kept as the comment (none for an empty text),
  // at most kHemSpanStopCommentLimit characters.
  const std::optional<std::string>& SpanStopGetComment();
  void SpanStopSetComment(std::optional<std::string> comment);

  bool Failed() const { return failed != 0; }
  int32_t StopKind() const { return stop_kind; }
  const HemEvent& EventA() const { return event_a; }
  const HemEvent& EventB() const { return event_b; }
  int32_t IndexA() const { return index_a; }
  int32_t IndexB() const { return index_b; }
  uint16_t ThreadId() const { return thread_id; }
  const Station& StationA() const { return station_a; }
  const Station& StationB() const { return station_b; }

 protected:
  // The derived page's preparation of the event before a stop's end (the
  // press on an end event); nothing here.
  virtual void PrepareBeforeEnd(int32_t) {}
  // Names and kilometres of the two stations; false (with the error box)
  // when the span has no kilometres.
  bool StationsChanged();
  void ShowSpan();
  void CloseSheet();
  THemGraph* GraphWindow() const;

  THemGlobal& hem;
  uint16_t thread_id = 0;
  int32_t stop_kind = 0;
  int32_t failed = 0;
  HemEvent event_a{};
  int32_t index_a = -1;
  HemEvent event_b{};
  int32_t index_b = -1;
  Station station_a, station_b;
  WarningRecord record{};
  bool hasRecord = false;
  wl::TPoint click;
  time_t clickTime = 0;
  int32_t row = -1, alt_row = -1;
  std::optional<std::string> comment;

  wl::TComboBox* span_ = nullptr;
  wl::TStatic* kilometres_ = nullptr;
  wl::TEdit* duration_ = nullptr;
  wl::TUpDown* durationStep_ = nullptr;
  wl::TEdit* commentEdit_ = nullptr;
};

// The span stop page: where (kilometre, hundreds of metres, track), when
// (start and end pickers, the duration), why (a reason) and the comment.
class THemSpanStopWin : public TSpanStopWin {
 public:
  THemSpanStopWin(THemGlobal& hem, WarningRecord* stop, wl::TPropertySheet* sheet, unsigned resId,
                  wl::TModule* module = nullptr);

  void SetupWindow() override;
  int Apply() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  // The stop the page was opened on (existing), else a new one.
  bool EditsExisting() const { return existing_; }
  // The position the page shows, in metres (1000 x kilometre + 100 x
  // hundreds).
  int32_t Position() const;
  time_t StartShown() const;
  time_t EndShown() const;

  DECLARE_RESPONSE_TABLE(THemSpanStopWin)

 private:
  void Ranges();
  void FillReasons();
  void CmReasonGiven();
  void CmCountFrom();
  void CmDurationChanged();
  void CmSpanChosen();
  void CmDelete();
  void SetTimes(time_t start, time_t end);
  void ShowDurationOf(time_t start, time_t end);

  bool existing_ = false;
  bool ready_ = false;  // set-up done: the duration edit's changes move the end
  wl::TEdit* km_ = nullptr;
  wl::TUpDown* kmStep_ = nullptr;
  wl::TEdit* hundreds_ = nullptr;
  wl::TUpDown* hundredsStep_ = nullptr;
  wl::TEdit* track_ = nullptr;
  wl::TUpDown* trackStep_ = nullptr;
  wl::TDateTimePicker* start_ = nullptr;
  wl::TDateTimePicker* end_ = nullptr;
  wl::TCheckBox* countFrom_ = nullptr;
  wl::TComboBox* reasons_ = nullptr;
  wl::TCheckBox* reasonGiven_ = nullptr;
  wl::TButton* delete_ = nullptr;
};

// The modal sheet of the span stop page, with its two buttons: 901 applies
// the page, 108 closes.
class THemSpanStopDlg : public wl::TPropertySheet {
 public:
  THemSpanStopDlg(wl::TWindow* parent, const std::string& captionUtf8);

  DECLARE_RESPONSE_TABLE(THemSpanStopDlg)

 protected:
  void SetupWindow() override;
  bool CreateButtons() override;
  void LayoutButtons() override;

 private:
  void CmApplyStop();
  void CmCloseStop();
};

// The graph window's span stop sheet (titled, on page template kDialogSpanStop):
// for the marked thread at the last press, or for the stop of a note
// (`stop`). The sheet's result; the cursor clipping is freed after it.
int RunSpanStopSheet(wl::TWindow* parent, THemGlobal& g, WarningRecord* stop);
