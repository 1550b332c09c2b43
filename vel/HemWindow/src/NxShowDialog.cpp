#include "HemWindow/NxShowDialog.h"

#include "Se/StationIdentity.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/listview.h"

NxShowDialog::NxShowDialog(wl::TWindow* parent, int templateId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(templateId), module), list_(new wl::TListView(this, kList, module)) {}

void NxShowDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  wl::TWindowDC dc(*list_);
  const auto column = [&](int index, const std::string& text) {
    list_->InsertColumn(index, plat::ToUtf8(text), dc.GetTextExtent(text).cx);
  };
  column(0, ResourceText(kTextStationTableFirstColumn).narrow);
  // The polygon's station numbers from 1 for as long as the table names
  // them (the numbers past the stations name the approaches).
  for (int32_t number = 1; number <= StationCount(); ++number) {
    const std::string name = StationShortName(number);
    if (name.empty()) break;
    column(number, name);
  }
  list_->DeleteAllItems();
}

void RunNxShowDialog(wl::TWindow* parent) { NxShowDialog(parent).Execute(); }
