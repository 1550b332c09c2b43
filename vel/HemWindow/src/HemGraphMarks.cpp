// The graph window's marks (threads of no rolling unit in vReal): the
// pop-up menus of a context mark and of a warning or possession mark, and
// the commands of a mark that the window runs itself. Every change of a
// mark's warning goes through the command road (WarningInput's road
// entries), never straight to the warnings table.
#include <memory>

#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemThreadDialogs.h"
#include "WarningInput/WarningEntry.h"
#include "Dspr/WarningRecord.h"
#include "qzlib/WarningRecord.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/menu.h"

namespace {

// The check picture of a toggled item.
constexpr unsigned kCheckBitmap = 2010;
// The flag of a context mark's record: its text is drawn beside it.
constexpr int32_t kMarkTextShown = 0x100;

bool DebugItemsWanted() { return ProfileReadBool("настройка", "отладка", false); }

void AddDebugInfoItem(wl::TMenu& menu) {
  if (!DebugItemsWanted()) return;
  menu.Items().push_back(wl::TMenu::MakeSeparator());
  const char* text = ResourceText(kTextItemThreadDebug).narrow;
  menu.Items().push_back(wl::TMenu::MakeCommand(kCmGraphThreadDebug, text ? text : ""));
}

std::vector<wl::TMenuItem> FirstPopupOf(wl::TMenu& menu) {
  if (menu.Items().empty()) return {};
  std::vector<wl::TMenuItem> items = menu.Items().front().popup;
  for (size_t i = 1; i < menu.Items().size(); ++i) items.push_back(menu.Items()[i]);
  return items;
}

bool PassRecord(const HemThread& t, WarningRecord& r) { return HemThread::GetPassInfo(t, r, 1) == 0; }

}  // namespace

HemThread* THemGraph::MarkedWarningMark() const {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  return t && !t->IsUnitBound() && (t->IsWarningMark() || t->IsPossessionMark()) ? t : nullptr;
}

std::vector<wl::TMenuItem> THemGraph::MarkMenu(HemThread& t) {
  WarningRecord record{};
  const bool valid = PassRecord(t, record);
  std::unique_ptr<wl::TMenu> menu;
  if (t.IsContextInfoMark()) {
    menu = wl::TMenu::Load(LanguageModule(), kHemContextMarkMenuId);
    if (!menu || menu->Items().empty()) return {};
    menu->SetCheckBitmap(kCmGraphMarkShowText, LanguageModule(), kCheckBitmap);
    // A mark whose record is gone can only have its text edited.
    if (!valid) {
      menu->RemoveCommandEverywhere(kCmGraphMarkShowText);
      menu->RemoveCommandEverywhere(kCmGraphMarkDelete);
    }
  } else if (t.IsWarningMark() || t.IsPossessionMark()) {
    menu = wl::TMenu::Load(LanguageModule(), kHemWarningMarkMenuId);
    if (!menu || menu->Items().empty()) return {};
    // A possession has the window's sub-menu, a speed warning the
    // warning's.
    const bool possession = t.IsPossessionMark();
    menu->RemovePopup(ResourceText(possession ? kTextPopupMarkWarning : kTextPopupMarkPossession).narrow);
    if (!valid)
      for (const unsigned id : {kCmGraphMarkEnd, kCmGraphPossessionEnd, kCmObjectWarningCancel, kCmGraphMarkTime})
        menu->RemoveCommandEverywhere(id);
  } else {
    return {};
  }
  AddDebugInfoItem(*menu);
  return FirstPopupOf(*menu);
}

bool THemGraph::MarkCommandEnable(wl::TCommandEnabler& ce) {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  const bool context = t && !t->IsUnitBound() && t->IsContextInfoMark();
  const bool warning = MarkedWarningMark() != nullptr;
  WarningRecord record{};
  switch (ce.GetId()) {
    case kCmGraphMarkEditText:
      ce.Enable(context);
      return true;
    case kCmGraphMarkShowText:
      ce.Enable(context);
      ce.SetCheck(context && PassRecord(*t, record) && (record.Flags & kMarkTextShown) ? wl::TCommandEnabler::Checked
                                                                                        : wl::TCommandEnabler::Unchecked);
      return true;
    case kCmGraphMarkWindow:
    case kCmGraphPossessionWindow:
    case kCmObjectWarningCancel:
      ce.Enable(warning);
      return true;
    default:
      return false;
  }
}

bool THemGraph::MarkCommand(unsigned id) {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  if (!t || t->IsUnitBound()) return false;
  WarningRecord record{};
  switch (id) {
    case kCmGraphMarkEditText: {
      if (!t->IsContextInfoMark() || !PassRecord(*t, record)) return true;
      const uint16_t mark = t->ThId;
      Highlight(mark, true);
      const uint32_t ownBlock = WarningCommentBlock(record);
      TCommentDialog dialog(this, record, "Редактирование пометки на ГИД");
      const int result = dialog.Execute();
      // The new text goes to the table through the road; the block the
      // dialog replaced stays with the table's entry.
      if (result == kCommentStored) RoadChangeWarning(record, ownBlock != WarningCommentBlock(record) ? WarningCommentBlock(record) : 0);
      Highlight(mark, false);
      QueueChangedThreads();
      RedrawQueued();
      return true;
    }
    case kCmGraphMarkWindow:
    case kCmGraphPossessionWindow:
      if (!(t->IsWarningMark() || t->IsPossessionMark()) || !PassRecord(*t, record)) return true;
      // The warnings' window applies what the dispatcher changes there.
      OpenWarningWindow(this, record);
      QueueChangedThreads();
      RedrawQueued();
      return true;
    case kCmObjectWarningCancel:
      if (!(t->IsWarningMark() || t->IsPossessionMark()) || !PassRecord(*t, record)) return true;
      if (ConfirmDeleteWarning(this, t->IsPossessionMark()) != wl::IDYES) return true;
      RoadCancelWarning(record);
      QueueChangedThreads();
      RedrawQueued();
      return true;
    default:
      return false;
  }
}
