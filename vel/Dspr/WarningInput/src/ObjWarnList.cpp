// The per-object warnings list and the comparator of the warnings lists.
#include "WarningInput/ObjWarnList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "Dspr/SpanTable.h"
#include "Lgk/ListPrint.h"
#include "Se/o_base.h"
#include "WarningInput/WarningDialogs.h"
#include "WarningInput/WarningEntry.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/OrdEsr.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/listview.h"
#include "wl/shade.h"
#include "wl/uicp.h"

namespace {

// Shows the warnings that concern one object and holds the comparator that the full list sorts
// with too. Fill reads the records, sets the place texts from the first one and resets the
// sorting; ShowRows then sorts order_, a list of indexes into records_, and writes the rows. The
// selection is kept as a record index, so it survives sorting but not a new Fill. Opening a
// warning works on a copy, and a change is sent through road_ and followed by a fresh Fill.
enum : int { kPlaceKind = 105, kPosition = 103, kZone = 102, kPlaceName = 106 };
// Both positions and sort keys: columns 0 to 4 are handed unchanged to WrnListComparator, so their
// order must agree with its cases.
enum : int { kTitleColumn, kSpeedColumn, kStartColumn, kEndColumn, kZoneColumn, kCommentColumn, kColumns };
// The comment column lies beyond this limit and cannot be sorted by.
constexpr int kLastSortColumn = kZoneColumn;
constexpr uint32_t kImageMask = 0xFF00FF;
constexpr int kImageRestriction = 0, kImageWindow = 1;

// The columns: heading, width in pixels, centred.
struct ColumnSpec {
  uint32_t heading;
  int width;
  bool centred;
};
constexpr ColumnSpec kColumnSpecs[kColumns] = {
    {kTextObjWarnTitleColumn, 144, false}, {kTextObjWarnSpeedColumn, 81, true},
    {kTextObjWarnStartColumn, 100, true},  {kTextObjWarnEndColumn, 100, true},
    {kTextObjWarnZoneColumn, 129, true},   {kTextNoteColumn, 550, false},
};

plat::CodePage UiPage() { return UiCodePage() == 1257 ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251; }
std::string Utf8(const std::string& ui) { return plat::ToUtf8(ui, UiPage()); }
std::string PackText(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}
// The size comes from the array type, so a field filled to its last character is read without
// running past it.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
std::string Limited(const std::string& text, size_t limit) { return text.substr(0, limit); }

// Callers widen to 64 bits before subtracting; in 32 bits, a large positive minus a negative value
// could overflow and turn the order round.
int Sign(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// A moment of the game as local time, "%H:%M %d.%m.%Y".
std::string MomentText(int32_t moment) {
  const time_t t = moment;
  struct tm parts {};
  char text[32] = "";
  if (localtime_r(&t, &parts) != nullptr) std::strftime(text, sizeof text, "%H:%M %d.%m.%Y", &parts);
  return text;
}

// The speed column: a window stops every train; a restriction shows its
// passenger speed.
std::string SpeedText(const WarningRecord& r) {
  char text[32];
  std::snprintf(text, sizeof text, " %d км/ч", IsTrackWorkWindow(r) ? 0 : static_cast<int>(r.Vpas));
  return Cp1251ToUi(text);
}

// The caption: the pack's format with the object's name when it takes one
// text, else the name alone.
std::string CaptionText(const std::string& name) {
  const std::string format = PackText(kTextObjWarnCaption);
  std::string signature;
  // Checked because snprintf is given one string and no more; a format with other conversions
  // would read arguments that were not passed.
  if (!format.empty() && FormatSignature(format.c_str(), signature) && signature == "s") {
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), name.c_str());
    return text;
  }
  return name;
}

}  // namespace

// ------------------------------------------------------------ comparator

int WrnListComparator::Compare(const WarningRecord& a, const WarningRecord& b) const {
  // Packed fields are read by value.
  const int32_t aEnd = a.TimeEnd, bEnd = b.TimeEnd, aFact = a.TimeFactEnd, bFact = b.TimeFactEnd;
  int result = 0;
  switch (column_) {
    // Records with a passenger speed come before those without one; within each group they are
    // equal.
    case 0: {
      const bool aRestriction = a.Vpas != 0, bRestriction = b.Vpas != 0;
      result = aRestriction == bRestriction ? 0 : (aRestriction ? -1 : 1);
      break;
    }
    case 1: result = Sign(int64_t{a.Vpas} - b.Vpas); break;
    case 2: result = Sign(int64_t{a.TimeStart} - b.TimeStart); break;
    case 3: result = Sign(int64_t{aEnd} - bEnd); break;
    case 4: {
      // A span warning by its start, a station warning by its station's
      // number in the polygon; then by the end position.
      auto position = [](const WarningRecord& r) -> int64_t {
        return r.EsrTwo != 0 ? int64_t{r.DistanceFrom} : int64_t{StationNumberOfEsr(StationValueToCode(r.EsrOne))};
      };
      // Metres on a span and station numbers are compared as plain numbers, with the end position
      // settling ties.
      result = Sign(position(a) - position(b));
      if (result == 0) result = Sign(int64_t{a.DistanceTo} - b.DistanceTo);
      break;
    }
    case 6: result = Sign(int64_t{a.DistanceTo} - b.DistanceTo); break;
    // Compares the whole fixed-size field byte by byte, not as a text in alphabetical order.
    case 7: result = Sign(std::memcmp(a.ObjName, b.ObjName, sizeof a.ObjName)); break;
    case 8: result = Sign(int64_t{a.Cause} - b.Cause); break;
    case 9: result = Sign(int64_t{aFact} - bFact); break;
    // The time between end and window end: 1000 and 4600 give 3600. All four values are widened
    // first, so neither the lengths nor their difference can overflow.
    case 10: result = Sign((int64_t{aFact} - aEnd) - (int64_t{bFact} - bEnd)); break;
    // Other keys call all records equal, so a stable sort leaves their order alone.
    default: break;
  }
  // The direction flips the sign only; equal records stay equal, so their order does not reverse.
  return direction_ * result;
}

// ------------------------------------------------------------ TObjWarnList

DEFINE_RESPONSE_TABLE1(TObjWarnList, TRpcDialog, wl::EvCommand(kObjWarnListClose, &TObjWarnList::CmClose),
                       wl::EvCommand(kObjWarnListOpen, &TObjWarnList::CmOpen),
                       wl::EvCommand(kObjWarnListPrint, &TObjWarnList::CmPrint))

TObjWarnList::TObjWarnList(wl::TWindow* parent, uint32_t object, CommandRoad* road, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kObjWarnListTemplate), module), object_(object), road_(road) {
  list_ = new wl::TListWindowEx(this, kObjWarnListView, module, "\\WarningsList\\ToObject", kColumns);
  placeKind_ = new wl::TStatic(this, kPlaceKind);
  placeName_ = new wl::TStatic(this, kPlaceName);
  position_ = new wl::TStatic(this, kPosition);
  zone_ = new wl::TStatic(this, kZone);
  open_ = new wl::TButton(this, kObjWarnListOpen);
  print_ = new wl::TButton(this, kObjWarnListPrint);
}

void TObjWarnList::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaption(CaptionText(o_base(object_).BaseName()).c_str());
  // Without a language pack the list simply gets no images.
  if (wl::TModule* m = LanguageModule(); m != nullptr && m->Pack() != nullptr)
    list_->SetImageStrip(m->Pack()->BitmapPath(kObjWarnListImages), 16, kImageMask);
  for (int c = 0; c < kColumns; ++c)
    list_->InsertColumn(c, Utf8(PackText(kColumnSpecs[c].heading)), kColumnSpecs[c].width);
  // Has to run before Fill, which may remove the comment column from the list.
  list_->LoadColumns();
  Fill();
  if (open_->IsWindow()) open_->EnableWindow(false);
  if (print_->IsWindow()) print_->EnableWindow(list_->GetItemCount() > 0);
  KeepOnScreen();
}

void TObjWarnList::Destroy(int retVal) {
  // The columns are stored while the list still exists, before the base class takes the dialog
  // down.
  list_->SaveColumns();
  TRpcDialog::Destroy(retVal);
}

void TObjWarnList::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  wl::FillPolygon(*this, dc, kWarnYellow);
  TRpcDialog::Paint(dc, erase, rect);
}

// Goes from the shown row through order_ to the record; a row outside the list gives null. The
// pointer holds only until the next Fill, which rebuilds records_.
const WarningRecord* TObjWarnList::RowRecord(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= order_.size()) return nullptr;
  return &records_[order_[static_cast<size_t>(row)]];
}

// Reads the object's warnings afresh. The old records, order and selection go first, so an early
// return leaves an empty list rather than rows pointing at records that are gone.
void TObjWarnList::Fill() {
  records_.clear();
  order_.clear();
  selected_ = -1;
  if (open_->IsWindow()) open_->EnableWindow(false);
  list_->DeleteAllItems();
  // The first call has no buffer and only asks for the number; the second fills a buffer of that
  // size.
  const int count = GetWarningInfo(object_, nullptr, 1, 0);
  if (count <= 0) return;
  records_.assign(static_cast<size_t>(count), FreshWarningRecord());
  const int got = GetWarningInfo(object_, records_.data(), 1, count);
  if (got <= 0) {
    records_.clear();
    return;
  }
  // The second call may deliver fewer than were counted; the unused records at the end are cut
  // off.
  records_.resize(static_cast<size_t>(got));
  // The place statics come from the first warning's texts.
  WarningDisplayText first{};
  FormatTrackWorkWindow(first, records_[0], false);
  const bool atStation = (first.flags & 0x01) != 0;
  SetWarnStaticText(placeKind_, kPlaceKind, Limited(Field(first.placeKind), 20).c_str());
  SetWarnStaticText(placeName_, kPlaceName, Limited(Field(first.placeName), 50).c_str());
  // At a station the two fields show the track and the zone. On a span they show the kilometre of
  // the object itself and the track.
  if (atStation) {
    SetWarnStaticText(position_, kPosition, Limited(Field(first.track), 20).c_str());
    SetWarnStaticText(zone_, kZone, Limited(Field(first.zone), 50).c_str());
  } else {
    SetWarnStaticText(position_, kPosition, Limited(KilometreText(ObjectPositionOnSpan(object_)), 20).c_str());
    SetWarnStaticText(zone_, kZone, Limited(Field(first.track), 50).c_str());
  }
  // The comment column is kept only if some warning has a comment. The count is tested before
  // deleting, so a repeated Fill does not remove it twice.
  commentColumn_ = std::any_of(records_.begin(), records_.end(), [](const WarningRecord& r) { return WarningHasComment(r); });
  if (!commentColumn_ && list_->GetColumnCount() > kCommentColumn) list_->DeleteColumnsFrom(kCommentColumn);
  for (size_t i = 0; i < records_.size(); ++i) order_.push_back(i);
  // A refill keeps the chosen column but goes back to ascending order.
  sortColumn_ = std::clamp(sortColumn_, 0, kLastSortColumn);
  descending_ = false;
  list_->SetSortDescending(false);
  list_->ClearSortImages();
  list_->SetSortImage(sortColumn_, true);
  ShowRows();
}

// Sorts order_ from its present order, so equal rows keep the previous sorting: a click on start
// and then on speed lists equal speeds by start time.
void TObjWarnList::ShowRows() {
  const WrnListComparator comparator(sortColumn_, descending_ ? -1 : 1);
  std::stable_sort(order_.begin(), order_.end(),
                   [&](size_t a, size_t b) { return comparator.Compare(records_[a], records_[b]) < 0; });
  list_->DeleteAllItems();
  const bool stationZone = !records_.empty() && records_[0].EsrTwo == 0;
  for (size_t i : order_) {
    const WarningRecord& r = records_[i];
    WarningDisplayText text{};
    FormatTrackWorkWindow(text, r, false);
    const bool window = IsTrackWorkWindow(r);
    const int row = list_->InsertItem(-1, Utf8(Field(text.title)), window ? kImageWindow : kImageRestriction);
    if (row < 0) continue;
    // Holds the index into records_, which stays valid when the rows are sorted again.
    list_->SetItemData(row, static_cast<intptr_t>(i));
    list_->SetItemText(row, kSpeedColumn, Utf8(SpeedText(r)));
    list_->SetItemText(row, kStartColumn, MomentText(r.TimeStart));
    // The largest value means until cancelled, which is no moment.
    const int32_t end = r.TimeEnd;
    list_->SetItemText(row, kEndColumn, end == kWarningUntilCancelled ? Utf8(PackText(kTextObjWarnUntilCancelled))
                                                                      : MomentText(end));
    list_->SetItemText(row, kZoneColumn,
                       Utf8(stationZone ? Field(text.zone) + Field(text.track) : Field(text.zone)));
    if (commentColumn_) list_->SetItemText(row, kCommentColumn, Utf8(WarningCommentText(r)));
    // The rows were deleted and inserted anew, so the selected record has to be marked again at
    // its new position.
    if (static_cast<int>(i) == selected_) list_->SetSelectedIndex(row);
  }
}

void TObjWarnList::SortByColumn(int column) {
  if (column < 0 || column > kLastSortColumn) return;
  if (column == sortColumn_) {
    descending_ = !descending_;
  } else {
    // Takes the mark off the old column while sortColumn_ still names it.
    list_->SetSortImage(sortColumn_, false);
    sortColumn_ = column;
    descending_ = false;
  }
  list_->SetSortDescending(descending_);
  list_->SetSortImage(sortColumn_, true);
  ShowRows();
}

// The list's notices arrive here with its id and a control handle, and are answered without
// reaching the base class; everything else goes on to it.
wl::LRESULT TObjWarnList::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kObjWarnListView && control != wl::kNoHandle) {
    switch (notifyCode) {
      case wl::LVN_COLUMNCLICK: SortByColumn(list_->ClickedColumn()); return 0;
      case wl::LVN_DBLCLK: CmOpen(); return 0;
      case wl::LVN_SELCHANGE: {
        const int row = list_->GetSelectedIndex();
        intptr_t data = -1;
        // An event without a valid row changes nothing: the earlier selection and the open button
        // stay as they were.
        if (row >= 0 && list_->GetItemDataOf(row, data) && data >= 0 && static_cast<size_t>(data) < records_.size()) {
          selected_ = static_cast<int>(data);
          if (open_->IsWindow()) open_->EnableWindow(true);
        }
        return 0;
      }
      default: return 0;
    }
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void TObjWarnList::CmClose() { CloseWindow(kObjWarnListClose); }

void TObjWarnList::CmOpen() {
  // A double-click also leads here, possibly with nothing selected, so the disabled button alone
  // is not enough of a guard.
  if (selected_ < 0 || static_cast<size_t>(selected_) >= records_.size()) return;
  // A copy, because the view may alter it: if the view is dismissed, the record behind the row is
  // still as it was.
  WarningRecord record = records_[static_cast<size_t>(selected_)];
  WarningDisplayText text{};
  FormatTrackWorkWindow(text, record, false);
  const uint32_t before = WarningCommentBlock(record);
  const int result = ShowWarningView(this, record, text);
  const uint32_t after = WarningCommentBlock(record);
  // Nonzero only if the view left a different comment block from the one before; that block is
  // handed on with the change or released.
  const uint32_t own = after != before ? after : 0;
  if (result == kWarnCancelWarning) {
    record.TimeEnd = GameClock::Instance().CurrentGameTime();
  } else if (result != kWarnAccept) {
    // Nothing took the view's own comment block.
    if (own != 0) ReleaseWarningComment(own);
    return;
  }
  // An accepted view keeps its comment and reason, as the warning's own
  // window does; a cancelled one ends now.
  RoadChangeWarning(record, own, road_);
  // Reads the warnings again so that the rows show the result; this also clears the selection and
  // disables the open button.
  Fill();
}

void TObjWarnList::CmPrint() {
  // Asks the list for its column count, since Fill may have removed the comment column.
  PrintListWindow(*list_, list_->GetColumnCount(), PackText(kTextObjWarnPrintTitle).c_str(), "");
}

// Runs the dialog to its end and answers with its exit code.
int RunObjWarnList(wl::TWindow* parent, uint32_t object, CommandRoad* road) {
  TObjWarnList dialog(parent, object, road);
  return dialog.Execute();
}
