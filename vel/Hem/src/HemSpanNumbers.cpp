// The dialog of the spans on which the graph writes the train numbers.
#include "Hem/HemSpanNumbers.h"

#include <algorithm>
#include <span>

#include "Hem/HemDraw.h"
#include "Hem/HemProperties.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/listview.h"

namespace {
// Lists the graph's spans with an odd and an even column and lets the user mark where numbers are
// written. The constructor collects the spans, Fill sets their marks from the graph's
// directionPairs, and ToggleCell changes only the dialog's copy. CmOk writes the marks back to the
// graph, and only if something was toggled. A list row number is also the index into spans_, which
// ShowCell and ToggleCell depend on.
constexpr int kList = 101;
constexpr int kOk = 901;
constexpr int kCancel = 902;
constexpr int kOddColumn = 1;
constexpr int kEvenColumn = 2;
constexpr size_t kNameChars = 16;
constexpr int kCharWidth = 7;

// The first `limit` characters of a UTF-8 text.
std::string CutUtf8(const std::string& text, size_t limit) {
  size_t chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    // Continuation bytes are not counted, so the cut falls between characters: 20 two-byte letters
    // with a limit of 16 leave 32 bytes.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == limit) break;
  }
  return text.substr(0, i);
}

// Bit 0 of the state is the present mark and bit 1 the mark as loaded. 3 and 0 are unchanged
// cells; 1 was switched on and 2 switched off, hence the asterisk.
std::string CellText(int image) {
  switch (image) {
    case 3: return "+";
    case 1: return "+*";
    case 2: return "-*";
    default: return "";
  }
}
}  // namespace

CChooseThNumPeregon::CChooseThNumPeregon(wl::TWindow* parent, THemGlobal& graph,
                                         std::function<std::string(int32_t)> stationName, unsigned resId,
                                         wl::TModule* module)
    : TRpcDialog(parent, resId, module), g_(graph), stationName_(std::move(stationName)) {
  list_ = new wl::TListView(this, kList);
  for (const HemStationRow& r : g_.stationRows) {
    // A row without a second station is no span and gets no line.
    if (r.SecondESR == 0) continue;
    Span s;
    s.first = r.FirstESR;
    s.second = r.SecondESR;
    auto name = [this](int32_t code) {
      std::string n = stationName_ ? stationName_(code) : std::string();
      return n.empty() ? std::string("???") : CutUtf8(n, kNameChars);
    };
    s.firstName = name(s.first);
    s.secondName = name(s.second);
    spans_.push_back(std::move(s));
  }
}

CChooseThNumPeregon::~CChooseThNumPeregon() = default;

void CChooseThNumPeregon::SetupWindow() {
  TRpcDialog::SetupWindow();
  list_->SetMultipleSelection(true);
  // The cells show the check strip's images; without the strip, a sign.
  if (const wl::TModule* m = LanguageModule(); m && m->Pack())
    images_ = list_->SetImageStrip(m->Pack()->BitmapPath(kHemCheckImages), kHemCheckImageWidth,
                                   kHemCheckImageMask) >= 4;
  Fill();
  KeepOnScreen();
}

void CChooseThNumPeregon::Fill() {
  // Even pairs first, then the odd ones (THemGlobal::directionPairs).
  const std::span<const std::pair<int32_t, int32_t>> pairs(g_.directionPairs);
  // The clamp keeps both slices below within the list whatever the stored count. With 5 pairs and
  // a count of 2, the first 2 are even and the other 3 odd.
  const size_t split = static_cast<size_t>(std::clamp<int32_t>(g_.evenPairCount, 0, int32_t(pairs.size())));
  for (Span& s : spans_) {
    s.odd = SpanListContains(pairs.subspan(split), s.first, s.second) ? 3 : 0;
    s.even = SpanListContains(pairs.first(split), s.first, s.second) ? 3 : 0;
  }
  // The marks are already set by now; only the display needs a window.
  if (!list_->IsWindow()) return;
  list_->DeleteAllItems();
  list_->DeleteColumnsFrom(0);
  list_->InsertColumn(0, WideToUtf8(ResourceText(kTextSpanColumn).wide), 20);
  list_->InsertColumn(kOddColumn, WideToUtf8(ResourceText(kTextOddNumbersColumn).wide), 20);
  list_->InsertColumn(kEvenColumn, WideToUtf8(ResourceText(kTextEvenNumbersColumn).wide), 20);
  int widest = 20;
  for (size_t i = 0; i < spans_.size(); ++i) {
    const std::string text = spans_[i].firstName + " - " + spans_[i].secondName;
    const int row = list_->InsertItem(static_cast<int>(i), text);
    list_->SetItemData(row, static_cast<intptr_t>(i));
    ShowCell(row, kOddColumn);
    ShowCell(row, kEvenColumn);
    widest = std::max(widest, static_cast<int>(text.size()) * kCharWidth);
  }
  list_->SetColumnWidth(0, widest);
}

void CChooseThNumPeregon::ShowCell(int row, int column) {
  if (row < 0 || row >= static_cast<int>(spans_.size()) || !list_->IsWindow()) return;
  const Span& s = spans_[size_t(row)];
  const int image = column == kOddColumn ? s.odd : s.even;
  if (images_)
    list_->SetSubItemImage(row, column, image);
  else
    list_->SetItemText(row, column, CellText(image));
}

// Clicks outside the rows or on the name column are ignored here, so callers pass the row and
// column unchecked.
void CChooseThNumPeregon::ToggleCell(int row, int column) {
  if (row < 0 || row >= static_cast<int>(spans_.size())) return;
  if (column != kOddColumn && column != kEvenColumn) return;
  int& image = column == kOddColumn ? spans_[size_t(row)].odd : spans_[size_t(row)].even;
  if (image >= 4) return;
  // Flips the present mark and keeps the loaded one: 3 becomes 2 and back, 0 becomes 1 and back.
  image ^= 1;
  // Stays set even if the cell is toggled back, so CmOk then still rewrites the lists.
  changed_ = true;
  ShowCell(row, column);
}

wl::LRESULT CChooseThNumPeregon::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kList && control != wl::kNoHandle) {
    // A click toggles only near the list's left edge; a double click on
    // the cell under the pointer.
    if (notifyCode == wl::LVN_DBLCLK) {
      ToggleCell(list_->ClickedRow(), list_->ClickedColumn());
    } else if (notifyCode == wl::LVN_CLICK) {
      if (list_->ClickedX() >= 0 && list_->ClickedX() <= 20) ToggleCell(list_->ClickedRow(), list_->ClickedColumn());
    } else if (notifyCode == wl::LVN_KEYDOWN && list_->PressedKey() == ' ') {
      // Space toggles the odd column of all selected rows, Ctrl+Space the even one. Each row flips
      // by itself, so a mixed selection stays mixed.
      const int column = list_->PressedWithControl() ? kEvenColumn : kOddColumn;
      for (int i = 0; i < static_cast<int>(spans_.size()); ++i)
        if (list_->IsItemSelected(i)) ToggleCell(i, column);
      return 1;
    }
    return 0;
  }
  // A command with no control and a nonzero code skips the button checks and goes to the base
  // class.
  if (control != wl::kNoHandle || notifyCode == 0) {
    if (static_cast<int>(id) == kOk) {
      CmOk();
      return 0;
    }
    if (static_cast<int>(id) == kCancel) {
      Destroy(kCancelled);
      return 0;
    }
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void CChooseThNumPeregon::CmOk() {
  if (changed_) {
    // Rows from the last to the first, as the lists were always built.
    std::vector<std::pair<int32_t, int32_t>> odd, even;
    // The test comes before the decrement, so the unsigned index reaches 0 and stops without
    // wrapping.
    for (size_t i = spans_.size(); i-- > 0;) {
      const Span& s = spans_[i];
      // Bit 0 alone decides, so both 1 and 3 count as marked.
      if (s.odd & 1) odd.push_back({s.first, s.second});
      if (s.even & 1) even.push_back({s.first, s.second});
    }
    // The even pairs must come first and their count must match, since Fill splits the list there.
    // With rows A, B, C, even on A and C and odd on B, the list becomes C, A, B with a count of 2.
    g_.directionPairs = even;
    g_.evenPairCount = static_cast<int32_t>(even.size());
    g_.directionPairs.insert(g_.directionPairs.end(), odd.begin(), odd.end());
    g_.SaveDirectionPairs();
  }
  Destroy(kOk);
}
