/*
 * Shows the threads flagged for an individual account, one row each with train number, first and
 * last event time and train index, and prints that list. IndividualAccountPaths picks the
 * positions in the graph's vReal, and Fill turns them into rows, keeping each position as the
 * row's item data. SetupWindow has to create the columns before it calls Fill. Printing takes its
 * rows from the list window, not from the graph, and its button is enabled only when there are
 * rows.
 */
#include "HemWindow/IndividualAccountList.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "Hem/HemGlobal.h"
#include "Lgk/ListPrint.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/lang.h"
#include "wl/listview.h"

namespace {

// The four column titles, then the printout's title.
constexpr uint32_t kTextColumnFirst = 12824, kTextPrintTitle = 12828;
constexpr int kWidths[TIndividualAccountList::kColumns] = {76, 96, 96, 120};

std::string U(const std::string& text) { return plat::ToUtf8(text); }

// "dd.mm.yy hh:mm" of a game moment (the game's clock is kept in UTC);
// empty for none.
std::string MomentText(time_t when) {
  if (when == 0) return std::string();
  struct tm t {};
  if (!gmtime_r(&when, &t)) return std::string();
  char text[32];
  // tm_mon counts from 0 and tm_year from 1900, so month 2 and year 124 on the 5th at 9:07 give
  // "05.03.24 09:07".
  std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100, t.tm_hour,
                t.tm_min);
  return text;
}

}  // namespace

// Returns positions in ascending order, not pointers. One flag out of kHemIndividualAccountFlags
// is enough, and empty places in the vector are skipped.
std::vector<int32_t> IndividualAccountPaths(Vect_thread& paths) {
  std::vector<int32_t> marked;
  for (int32_t i = 0; i < paths.Count(); ++i)
    if (const HemThread* t = paths.At(i); t && (t->flags_data & kHemIndividualAccountFlags) != 0) marked.push_back(i);
  return marked;
}

DEFINE_RESPONSE_TABLE1(TIndividualAccountList, TRpcDialog,
                       wl::EvCommand(TIndividualAccountList::kPrint, &TIndividualAccountList::CmPrint),
                       wl::EvCommand(TIndividualAccountList::kClose, &TIndividualAccountList::CmClose),
                       wl::EvCommand(TIndividualAccountList::kOther, &TIndividualAccountList::CmNothing));

TIndividualAccountList::TIndividualAccountList(wl::TWindow* parent, THemGlobal& graph, int templateId,
                                               wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(templateId), module),
      graph_(graph),
      list_(new wl::TListWindowEx(this, kList, module, "\\HEM\\IndividualAccounList", kColumns)) {
  // The button pointers are not kept; Fill reaches the print button by its id.
  new wl::TButtonBorl(this, kPrint, module);
  new wl::TButtonBorl(this, kClose, module);
}

void TIndividualAccountList::SetupWindow() {
  TRpcDialog::SetupWindow();
  // Clearing the columns first leaves just the four added below. Their titles have consecutive
  // text ids, 12824 to 12827.
  list_->DeleteColumnsFrom(0);
  for (int c = 0; c < kColumns; ++c)
    list_->InsertColumn(c, U(ResourceText(kTextColumnFirst + static_cast<uint32_t>(c)).narrow), kWidths[c]);
  list_->LoadColumns();
  list_->SetSortImage(0, true);
  Fill();
  list_->SetFocus();
  KeepOnScreen();
}

void TIndividualAccountList::Fill() {
  list_->DeleteAllItems();
  wl::TWindow* print = ChildWithId(kPrint);
  // Print stays off while the list is being filled and is turned on again only if rows were added.
  if (print) print->EnableWindow(false);
  int n = 0;
  for (const int32_t index : IndividualAccountPaths(graph_.vReal)) {
    // No null check is needed: IndividualAccountPaths returns only positions that hold a thread.
    const HemThread& t = *graph_.vReal.At(index);
    const int number = t.TrainNumber();
    const int item = list_->InsertItem(n, number ? std::to_string(number) : std::string());
    // A failed insertion skips the thread without advancing n, so the next one takes the same
    // place.
    if (item < 0) continue;
    list_->SetItemData(item, index);
    list_->SetItemText(item, 1, MomentText(t.FirstEventTime(false)));
    list_->SetItemText(item, 2, MomentText(t.LastEventTime(false)));
    // The train index as stored (13 characters, "0000 000 0000" when none).
    list_->SetItemText(item, 3, U(std::string(t.ident.index, strnlen(t.ident.index, sizeof t.ident.index))));
    ++n;
  }
  if (print) print->EnableWindow(list_->GetItemCount() > 0);
}

void TIndividualAccountList::CmPrint() {
  PrintListWindow(*list_, kColumns, ResourceText(kTextPrintTitle).narrow, nullptr);
}

void TIndividualAccountList::CmClose() { Destroy(kClosed); }
