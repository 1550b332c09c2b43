// A text block as the reference windows receive it, shown in the control
// that the first byte names (1 list box, 2 combo box, 3 edit, 4 list view,
// any other none); the same bytes as text lines and as train marks. A
// control never gets more lines than the text has line feeds.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "Info/TextHelpers.h"
#include "wl/dialog.h"
#include "wl/listview.h"

namespace {

struct Controls {
  Controls() {
    window.Attr.W = 400;
    window.Attr.H = 300;
    list = new wl::TListBox(&window, 10, 0, 0, 200, 100);
    combo = new wl::TComboBox(&window, 11, 0, 100, 200, 100);
    edit = new wl::TEdit(&window, 12, "", 200, 0, 200, 100, 0, true);
    view = new wl::TListView(&window, 13, 200, 100, 200, 200);
    if (!window.Create()) std::abort();
    view->InsertColumn(0, "", 10);
  }
  wl::TWindow window{nullptr, "text block"};
  wl::TListBox* list;
  wl::TComboBox* combo;
  wl::TEdit* edit;
  wl::TListView* view;
};

Controls& TheControls() {
  static Controls* controls = new Controls;  // lives for the whole run
  return *controls;
}

int Shown(Controls& c) { return c.list->GetCount() + c.combo->GetCount() + c.view->GetItemCount(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (size == 0) return 0;
  Controls& c = TheControls();
  const int32_t kind = data[0] % 6;
  wl::TWindow* targets[] = {nullptr, c.list, c.combo, c.edit, c.view, c.list};
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int lineFeeds = static_cast<int>(std::count(text.begin(), text.end(), '\n'));

  HeapBlock block = HeapAllocBlock(static_cast<uint32_t>(text.size()));
  if (block != nullptr) std::memcpy(HeapBlockData(block), text.data(), text.size());
  ShowTextBlock(block, kind, targets[kind]);  // frees the block
  if (Shown(c) > lineFeeds) std::abort();
  ShowTextLines(std::string(text), kind, targets[kind]);
  if (Shown(c) > 2 * lineFeeds + 1) std::abort();
  if (ParseTrainMarks(text) > 15) std::abort();

  c.list->ClearList();
  c.combo->ClearList();
  c.view->DeleteAllItems();
  c.edit->SetText("");
  return 0;
}
