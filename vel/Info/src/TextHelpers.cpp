/*
 * Fills controls from texts and number records, and converts train marks between flags and
 * letters. The three Show functions share one path: TargetOf checks the control and picks the
 * typed pointer, AddLine measures and adds each line, and Finish sets the column width once at the
 * end. Of the functions that receive a heap block, ShowTextBlock frees it, while the Fill
 * functions only read theirs. Those clear the list first, whereas the Show functions add to what a
 * list or edit already holds.
 */
#include "Info/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Se/StationIdentity.h"
#include "platform/codepage.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/uicp.h"

namespace {

plat::CodePage UiPage() { return UiCodePage() == 1257 ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251; }

// The control of a text's kind, checked against what it really is: a
// caller that names the wrong kind gets nothing shown, not a cast gone bad.
struct TextTarget {
  int32_t kind = 0;
  wl::TListBox* list = nullptr;  // list and combo boxes
  wl::TEdit* edit = nullptr;
  wl::TListView* view = nullptr;
  int width = 0;  // the widest line, for a list view's column 0
  int added = 0;  // the rows added to a list view

  bool Valid() const { return list != nullptr || edit != nullptr || view != nullptr; }
};

TextTarget TargetOf(int32_t kind, wl::TWindow* control) {
  TextTarget t;
  t.kind = kind;
  if (control == nullptr) return t;
  switch (kind) {
    case kTextListBox:
      t.list = dynamic_cast<wl::TListBox*>(control);
      // A combo box is also a wl::TListBox here, so the first cast alone would accept it.
      if (dynamic_cast<wl::TComboBox*>(control) != nullptr) t.list = nullptr;
      break;
    case kTextComboBox:
      t.list = dynamic_cast<wl::TComboBox*>(control);
      break;
    case kTextEdit:
      t.edit = dynamic_cast<wl::TEdit*>(control);
      break;
    case kTextListView:
      t.view = dynamic_cast<wl::TListView*>(control);
      // Starting from the present width is what keeps column 0 from shrinking: with 120 set and a
      // widest line of 90, Finish sets 120 again.
      if (t.view != nullptr) t.width = std::max(0, t.view->GetColumnWidth(0));
      break;
    default:
      break;
  }
  return t;
}

int Measure(wl::TWindow* control, const std::string& narrow) {
  wl::TWindowDC dc(*control);
  return dc.GetTextExtent(narrow).cx;
}

// Adds one line: `narrow` is its 8-bit form (measured), `utf8` what is shown.
void AddLine(TextTarget& t, wl::TWindow* control, const std::string& narrow, const std::string& utf8) {
  t.width = std::max(t.width, Measure(control, narrow));
  if (t.list != nullptr) {
    if (t.kind == kTextComboBox)
      t.list->AddString(plat::FromUtf8(utf8, UiPage()).c_str());
    else
      t.list->AddStringUtf8(utf8);
  } else if (t.edit != nullptr) {
    // Inserted at the caret: behind what the edit holds, where our own
    // insertions leave it.
    t.edit->SetTextUtf8(t.edit->GetTextUtf8() + utf8);
  } else if (t.view != nullptr) {
    const int row = t.view->InsertItem(t.added, utf8);
    // The item data is the line's place in this call, counted from 0; the count goes up even when
    // the insertion gave no row.
    if (row >= 0) t.view->SetItemData(row, t.added);
    ++t.added;
  }
}

void AddNarrowLine(TextTarget& t, wl::TWindow* control, const std::string& line) {
  AddLine(t, control, line, plat::ToUtf8(line, UiPage()));
}

void Finish(const TextTarget& t) {
  if (t.view != nullptr) t.view->SetColumnWidth(0, t.width);
}

struct BlockFree {
  void operator()(int32_t* block) const { HeapFreeBlock(block); }
};

// The records of a heap block: whole records only, never past its count.
size_t RecordCount(HeapBlock block, size_t size) {
  int32_t bytes = 0;
  if (HeapBlockData(block, &bytes) == nullptr || bytes <= 0) return 0;
  // 40 bytes of 13-byte records count as 3; the odd byte is left out.
  return static_cast<size_t>(bytes) / size;
}

int32_t IntAt(HeapBlock block, size_t offset) {
  int32_t value = 0;
  // Copied as bytes since 13-byte records leave the numbers unaligned: the first number of record
  // 1 starts at byte 17. The offset is not checked here, so callers keep their index below
  // RecordCount.
  std::memcpy(&value, static_cast<const char*>(HeapBlockData(block)) + offset, sizeof value);
  return value;
}

int FindItem(wl::TListBox* box, const std::string& text) {
  for (int i = 0; i < box->GetCount(); ++i)
    if (box->GetString(i) == text) return i;
  return -1;
}

}  // namespace

void ShowTextBlock(HeapBlock block, int32_t kind, wl::TWindow* control) {
  // Taking ownership before anything else makes each early return free the block.
  const std::unique_ptr<int32_t, BlockFree> owned(block);
  int32_t size = 0;
  const char* data = static_cast<const char*>(HeapBlockData(block, &size));
  if (data == nullptr || size <= 0) return;
  const std::string_view whole(data, static_cast<size_t>(size));
  const size_t end = whole.find('\r');
  if (end == std::string_view::npos) return;
  TextTarget t = TargetOf(kind, control);
  if (!t.Valid()) return;
  const std::string_view text = whole.substr(0, end);
  for (size_t at = 0;;) {
    const size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) break;  // the part after the last "\n" is not shown
    // "a\n\nb\nc\r" adds "a" and "b": the empty line has lf equal to at, and "c" has no line feed
    // behind it.
    if (lf > at) AddNarrowLine(t, control, std::string(text.substr(at, lf - at)));
    at = lf + 1;
  }
  Finish(t);
}

void ShowTextLines(std::string text, int32_t kind, wl::TWindow* control) {
  if (text.empty()) return;
  TextTarget t = TargetOf(kind, control);
  if (!t.Valid()) return;
  // With this line feed the search below finds an end for the last line too, so it needs no check
  // for npos.
  text += '\n';
  for (size_t at = 0; at < text.size();) {
    const size_t lf = text.find('\n', at);
    if (lf > at) AddNarrowLine(t, control, text.substr(at, lf - at));
    at = lf + 1;
  }
  Finish(t);
}

void ShowWideTextLines(std::u16string text, int32_t kind, wl::TWindow* control) {
  if (text.empty()) return;
  TextTarget t = TargetOf(kind, control);
  if (!t.Valid()) return;
  text += u'\n';
  for (size_t at = 0; at < text.size();) {
    const size_t lf = text.find(u'\n', at);
    if (lf > at) {
      // The rest of a longer line is dropped, not carried into a further row: the next search
      // starts behind the line feed.
      const std::u16string piece = text.substr(at, std::min(lf - at, kWideTextPieceLimit));
      AddLine(t, control, WideToAnsi(piece), plat::Utf16ToUtf8(piece));
    }
    at = lf + 1;
  }
  Finish(t);
}

bool FillNumberListBox(HeapBlock records, wl::TListBox* box, int32_t& current) {
  const size_t count = RecordCount(records, kNumberRecordSize);
  if (box == nullptr || count == 0) return false;
  box->ClearList();
  int listed = 0;
  int32_t last = 0, only = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t number = IntAt(records, i * kNumberRecordSize + 4);
    // Only neighbours are compared, so 5, 5, 7, 5 lists 5, 7, 5. The test of `i` lets a first
    // number of 0 through, since `last` starts at 0.
    if (i > 0 && number == last) continue;
    last = number;
    if (listed == 0) only = number;
    ++listed;
    box->AddString(std::to_string(number).c_str());
  }
  if (current < 0) current = only;
  // A sole number replaces whatever the caller asked for. With several, a `current` of 0 or more
  // that is not among them stays as it was and nothing is selected.
  if (listed == 1) current = only;
  const int at = FindItem(box, std::to_string(current));
  if (at >= 0) box->SetSelIndex(at);
  return listed > 1;
}

bool FillSecondNumberListBox(HeapBlock records, wl::TListBox* box, int32_t first, int32_t current) {
  const size_t count = RecordCount(records, kNumberRecordSize);
  if (box == nullptr) return count == 0;
  box->ClearList();
  if (count == 0) return true;
  int listed = 0;
  bool currentListed = false;
  for (size_t i = 0; i < count; ++i) {
    if (IntAt(records, i * kNumberRecordSize + 4) != first) continue;
    const int32_t second = IntAt(records, i * kNumberRecordSize + 8);
    const int at = box->AddString(std::to_string(second).c_str());
    ++listed;
    // Repeated numbers are each listed, and the first that equals `current` is selected.
    if (second == current && !currentListed) {
      currentListed = true;
      if (at >= 0) box->SetSelIndex(at);
    }
  }
  // False is left for one case here: a single number was listed and it is `current`.
  return !currentListed || listed > 1;
}

bool FillStationComboBox(HeapBlock stations, wl::TListBox* control, int32_t current) {
  const size_t count = RecordCount(stations, sizeof(int32_t));
  if (control == nullptr || count == 0) return false;
  control->ClearList();
  int listed = 0, selected = -1;
  for (size_t i = 0; i < count; ++i) {
    const int32_t code = IntAt(stations, i * sizeof(int32_t));
    const std::string name = StationDisplayName(code);
    if (name.empty()) continue;
    const int at = control->AddString(name.c_str());
    if (at < 0) continue;
    control->SetItemData(at, code);
    ++listed;
    if (code == current) selected = at;
  }
  // The list was cleared above, so a sole station sits at index 0.
  if (selected < 0 && listed == 1) selected = 0;
  if (selected >= 0) control->SetSelIndex(selected);
  return listed > 1;
}

void FormatTrainMarks(std::string& out, uint8_t flags) {
  out.clear();
  // Flags 9 give "НВМ", which ParseTrainMarksWith reads back as 9.
  if (flags & kMarkN) out += "Н";
  if (flags & kMarkBm) out += "ВМ";
  if (flags & kMarkT) out += "Т";
  if (flags & kMarkD) out += "Д";
}

uint8_t ParseTrainMarksWith(std::string_view text, std::string_view furtherBm) {
  if (text.empty()) return 0;
  auto holds = [text](std::initializer_list<std::string_view> forms) {
    // An empty form is passed over because `find` would report it at position 0 of any text, and
    // the flag would then be set for all of them.
    return std::any_of(forms.begin(), forms.end(),
                       [text](std::string_view f) { return !f.empty() && text.find(f) != std::string_view::npos; });
  };
  uint8_t flags = 0;
  if (holds({"N", "n", "Н", "н"})) flags |= kMarkN;
  if (holds({furtherBm, "bm", "ВМ", "BM", "R", "r", "Р", "р"})) flags |= kMarkBm;
  if (holds({"T", "t", "Т", "т"})) flags |= kMarkT;
  if (holds({"D", "d", "Д", "д"})) flags |= kMarkD;
  return flags;
}

uint8_t ParseTrainMarks(std::string_view text) {
  if (text.empty()) return 0;
  return ParseTrainMarksWith(text, ResourceText(kTextTrainMarkBm).narrow);
}

bool PackMarkedText(char record[kMarkedTextSize], std::string* text, uint8_t flags) {
  record[0] = static_cast<char>(flags);
  if (text == nullptr) return false;
  // At most 4 of the 5 text bytes are used, so after the memset byte 5 stays the closing zero.
  if (text->size() > kMarkedTextSize - 2) text->resize(kMarkedTextSize - 2);
  std::memset(record + 1, 0, kMarkedTextSize - 1);
  std::memcpy(record + 1, text->data(), text->size());
  return true;
}

std::string UnpackMarkedText(const char record[kMarkedTextSize]) {
  // A text stored with flags of 0 is still in the record but reads back as empty.
  if (record[0] == 0) return {};
  return std::string(record + 1, strnlen(record + 1, kMarkedTextSize - 1));
}

uint8_t MarkedTextFlags(const char record[kMarkedTextSize]) { return static_cast<uint8_t>(record[0]); }
