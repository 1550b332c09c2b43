#pragma once
// The protocol viewers: query dialogs that ask for a date, a number of
// days, the day and/or night shift (and a station), check the input and open
// a view that lists the protocol lines of that period and prints them.
//
// Shifts are a two-bit value: bit 0 the day shift (08:00 to 20:00), bit 1
// the night shift; it is the period code of the protocol query (1 day, 2
// night, 3 both: whole days from 08:00 to 08:00).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "wl/rpcdialog.h"
#include "wl/validator.h"

namespace wl {
class TCheckBox;
class TEdit;
class TListBox;
class TListView;
}  // namespace wl

// Opens the viewer of `viewerClass` ("ZProtSys", "ZProtEc", "ZProtTu",
// "ZProtPE") modally over `parent`.
void RunProtocolViewer(wl::TWindow* parent, const char* viewerClass);

// A date "dd.mm.yy" (the picture "##.##.##"): a text matching the picture
// whose day, month and year survive the run-time's conversion (so 30.02 or
// 29.02 of a year that is no leap year is refused). Years below 80 are
// 20yy.
class ZDataValid : public wl::TValidator {
 public:
  bool IsValidInput(const char* text) const override;
  bool IsValid(const char* text) const override;
};
// Whether `text` matches the picture (whole, or as a beginning of it).
bool MatchesDatePicture(const std::string& text, bool whole);
// A date of day, month and year separated by punctuation; its midnight as
// universal seconds, with `exact` false when the fields do not survive the
// conversion (the 30th of February). False when the text cannot be read.
bool ReadQueryDate(const std::string& text, time_t& midnight, bool& exact);

// A checked query: the period and its code.
struct ProtocolQuery {
  time_t from = 0;  // 20:00 of the day before the date
  time_t to = 0;    // 20:00 of the date + days
  int32_t shifts = 0;
};
// The errors of a query, in the order they are checked.
enum : int {
  kQueryOk = 0,
  kQueryBadInput = 1,    // days not a number, or a date that cannot be read
  kQueryFutureDate = 2,  // the date's midnight after the game time
  kQueryNoSuchDate = 5,  // a date that does not survive the conversion
};
int CheckProtocolQuery(const std::string& date, const std::string& days, time_t gameNow, ProtocolQuery& out);

// The common query dialog: OK 1, station list 106, day and night shift
// check boxes 104 and 105 (clearing one sets the other), date edit 102
// (ZDataValid), days edit 103. With `withStations` false there is no
// station list (the system protocol's dialog).
class ZProtocolDlg : public TRpcDialog {
 public:
  ZProtocolDlg(wl::TWindow* parent, unsigned resId, bool withStations, wl::TModule* module = nullptr);

  void SetupWindow() override;
  // Opens the view of the period; the derived dialog's.
  virtual void Show(time_t from, time_t to, int32_t shifts, int32_t station) = 0;

  void DayClicked();
  void NightClicked();
  void CmOk();
  int32_t Shifts() const;

  DECLARE_RESPONSE_TABLE(ZProtocolDlg)

 protected:
  bool withStations_;
  wl::TListBox* stations_ = nullptr;
  wl::TCheckBox* day_;
  wl::TCheckBox* night_;
  wl::TEdit* date_;
  wl::TEdit* days_;
};

// The system protocol's query (template 34): the view of kind-2 events of
// all stations, captioned by kTextSystemProtocolCaption.
class ZProtSys : public ZProtocolDlg {
 public:
  explicit ZProtSys(wl::TWindow* parent, wl::TModule* module = nullptr);
  void Show(time_t from, time_t to, int32_t shifts, int32_t station) override;
};
// The object events' query (template 31, kTextObjectProtocolQueryCaption):
// the view of kind-1 events of the chosen station, captioned by
// kTextObjectProtocolCaption.
class ZProtEc : public ZProtocolDlg {
 public:
  explicit ZProtEc(wl::TWindow* parent, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Show(time_t from, time_t to, int32_t shifts, int32_t station) override;
};
// The telecontrol protocol's query (template 31, kTextTuProtocolCaption).
class ZProtTu : public ZProtocolDlg {
 public:
  explicit ZProtTu(wl::TWindow* parent, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Show(time_t from, time_t to, int32_t shifts, int32_t station) override;
};

// The view (template 37): list view 101 of one column, close 902, print
// 909. View types: 0 the shift report of the shift files, 1 object events
// (kind 1), 2 operator commands (kind 0), 3 system events (kind 2) of the
// event protocol; other types leave the list empty.
class ZViewProtocol : public TRpcDialog {
 public:
  ZViewProtocol(wl::TWindow* parent, uint8_t viewType, std::string caption, time_t from, time_t to,
                int32_t shifts, int32_t station, wl::TModule* module = nullptr);

  void SetupWindow() override;
  void CmClose();
  void CmPrint();
  wl::TListView* List() const { return list_; }
  // The protocol lines shown.
  int Lines() const;

  DECLARE_RESPONSE_TABLE(ZViewProtocol)

 private:
  uint8_t viewType_;
  std::string caption_;
  time_t from_, to_;
  int32_t shifts_, station_;
  wl::TListView* list_;
};

// One line of the telecontrol protocol split into the view's eight
// columns; `comment` tells that the line had a rest after its last field.
struct TuProtocolRow {
  std::string columns[8];
  bool comment = false;
};
// The rows of a telecontrol protocol text (up to its first carriage
// return; lines at line feeds, empty ones skipped; a line with fewer than
// three fields skipped, its ordinal counted all the same).
std::vector<TuProtocolRow> SplitTuProtocol(const std::string& text);

// The telecontrol view (template 37): eight columns, print 909.
class ZViewProtocol_TU : public TRpcDialog {
 public:
  ZViewProtocol_TU(wl::TWindow* parent, time_t from, time_t to, int32_t shifts, int32_t station,
                   wl::TModule* module = nullptr);
  void SetupWindow() override;
  void CmClose();
  void CmPrint();
  wl::TListView* List() const { return list_; }
  bool HasComment() const { return comment_; }

  DECLARE_RESPONSE_TABLE(ZViewProtocol_TU)

 private:
  time_t from_, to_;
  int32_t shifts_, station_;
  bool comment_ = false;
  wl::TListView* list_;
};
