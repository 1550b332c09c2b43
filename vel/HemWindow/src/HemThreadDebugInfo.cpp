// The thread debug information dialog.
#include "HemWindow/HemThreadDebugInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Hem/HemGlobal.h"
#include "Hem/HemThreadDebug.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"

namespace {

constexpr int kDumpEdit = 101;
constexpr int kEventList = 102;
constexpr int kIdentEdit = 103;
constexpr unsigned kCloseButton = 902;
constexpr int kPrintButton = 909;
constexpr size_t kDumpLimit = 2048;
constexpr size_t kIdentLimit = 1024;
constexpr int kColumns = 9;

// The conversions of a printf text, in order ("ds" for "%d (%s)"); "%%"
// is no conversion. Empty for a text with a conversion it cannot name.
std::string Conversions(const char* format) {
  std::string out;
  for (const char* p = format ? format : ""; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p && std::strchr("-+ #0123456789.", *p)) ++p;
    if (!*p || !std::strchr("dsX", *p)) return "?";
    out += *p;
  }
  return out;
}

void SetLimited(wl::TEdit* edit, const std::string& text, size_t limit) {
  edit->SetText(text.substr(0, limit).c_str());
}

}  // namespace

std::string HemThreadDebugCaption(const HemThread& t) {
  char s[200];
  if (t.TrainNumber() != 0) {
    const std::string index(t.ident.index, strnlen(t.ident.index, sizeof t.ident.index));
    const char* f = ResourceText(kTextHemThreadDebugTrain).narrow;
    if (Conversions(f) == "ds")
      std::snprintf(s, sizeof s, f, static_cast<int>(t.TrainNumber()), index.c_str());
    else
      std::snprintf(s, sizeof s, "%d %s", static_cast<int>(t.TrainNumber()), index.c_str());
    return s;
  }
  const char* f = ResourceText(kTextHemThreadDebugUnit).narrow;
  if (Conversions(f) == "X")
    std::snprintf(s, sizeof s, f, static_cast<unsigned>(t.PeDBA));
  else
    std::snprintf(s, sizeof s, "0x%08X", static_cast<unsigned>(t.PeDBA));
  return s;
}

DEFINE_RESPONSE_TABLE1(TThreadDebugInfo, TRpcDialog,
  wl::EvCommand(kCloseButton, &TThreadDebugInfo::CmClose))

TThreadDebugInfo::TThreadDebugInfo(wl::TWindow* parent, THemGlobal& graph, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), graph_(graph), id_(graph.markedThreadId) {
  dump_ = new wl::TEdit(this, kDumpEdit, kDumpLimit);
  ident_ = new wl::TEdit(this, kIdentEdit, kIdentLimit);
  events_ = new wl::TListWindowEx(this, kEventList, module, "\\ThreadDbgInfo", kColumns);
}

HemThread* TThreadDebugInfo::FindThread(const HemEvent*& events) const {
  for (Vect_thread* v : {&graph_.vReal, &graph_.vNorm, &graph_.vASOUP}) {
    const int32_t index = v->IndexOf(id_);
    if (index < 0) continue;
    HemThread* t = v->At(index);
    events = v->Events(index).data();
    return t;
  }
  events = nullptr;
  return nullptr;
}

void TThreadDebugInfo::SetupWindow() {
  TRpcDialog::SetupWindow();
  const struct {
    const char* title;
    int width;
  } columns[kColumns] = {{nullptr, 38},   {"Cat", 123}, {"Ops", 137},    {"Moment", 115},   {"ESR", 58},
                         {"Park", 47},    {"Waynum", 54}, {"Spanway", 32}, {"Deviation", 47}};
  for (int c = 0; c < kColumns; ++c)
    events_->InsertColumn(c, columns[c].title ? std::string(columns[c].title)
                                              : plat::ToUtf8(ResourceText(kTextHemThreadDebugIndexColumn).narrow),
                          columns[c].width);
  events_->LoadColumns();
  // The list's printout is not there yet: its button stays off.
  if (wl::TWindow* print = ChildWithId(kPrintButton)) print->EnableWindow(false);
  dump_->SetReadOnly(true);
  ident_->SetReadOnly(true);
  const HemEvent* events = nullptr;
  if (const HemThread* t = FindThread(events)) {
    SetCaption(HemThreadDebugCaption(*t).c_str());
    Fill(*t, events);
  }
  KeepOnScreen();
}

void TThreadDebugInfo::Fill(const HemThread& t, const HemEvent* events) {
  SetLimited(ident_, HemThreadIdentText(t), kIdentLimit);
  SetLimited(dump_, t.DebugDump(), kDumpLimit);
  shownChange_ = t.LastChange;
  const int selected = events_->GetSelectedIndex();
  events_->DeleteAllItems();
  for (const HemDebugEventRow& row : HemDebugEventRows(t, events)) {
    const int item = events_->InsertItem(-1, row.columns[0], row.fact ? 0 : 1);
    for (int c = 1; c < kColumns; ++c) events_->SetItemText(item, c, row.columns[c]);
    events_->SetItemData(item, row.index);
  }
  if (t.fact > 0) events_->EnsureVisible(t.fact - 1);
  if (selected >= 0 && selected < events_->GetItemCount()) events_->SetSelectedIndex(selected);
}

bool TThreadDebugInfo::IdleAction(long idleCount) {
  const bool more = TRpcDialog::IdleAction(idleCount);
  if (!IsWindow()) return more;
  const HemEvent* events = nullptr;
  const HemThread* t = FindThread(events);
  if (t && t->LastChange != shownChange_) Fill(*t, events);
  return more;
}

void TThreadDebugInfo::CmClose() {
  events_->SaveColumns();
  Destroy();
}

TThreadDebugInfo* OpenThreadDebugInfo(wl::TWindow* parent, THemGlobal& graph) {
  if (graph.markedThreadId == 0) return nullptr;
  auto* dialog = new TThreadDebugInfo(parent, graph, 39);
  if (!dialog->Create()) {
    delete dialog;
    return nullptr;
  }
  dialog->Show(wl::SW_SHOW);
  return dialog;
}
