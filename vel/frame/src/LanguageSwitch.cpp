// The language switch: the interface language switched on the live menu.
#include <cstdio>
#include <memory>

#include "Dspr/ForecastShell.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemLayout.h"
#include "Operator/OperatorDialogs.h"
#include "Se/SeGlobal.h"
#include "Station/StationShell.h"
#include "frame/MainFrame.h"
#include "frame/WindowCommands.h"
#include "frame/MenuTexts.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"

using namespace wl;

bool CmSwitchLanguage(TVelMDIClient& client) {
  TMDIFrame* frame = client.GetFrame();
  TMenu* live = frame ? frame->GetMenu() : nullptr;
  // The other language's menu is read and checked against the live menu
  // before anything changes: a pack that lacks a pop-up is refused.
  bool latvian = (CurrentLanguageId() & 0x3FF) == 38;
  std::string path = LanguagePackFolder() + "/" + (latvian ? "Russian.xml" : "Latvian.xml");
  TModule pack("lang", path, false);
  std::unique_ptr<TMenu> fresh = pack.IsLoaded() ? TMenu::Load(&pack, kMainMenuId) : nullptr;
  std::string error = "Unable load '" + path + "'";
  if (live) RemoveStationWindowSubmenu(*live);
  if (!fresh || (live && !MergeMenuTexts(live->Items(), fresh->Items(), false, &error))) {
    RegisterResourceFormat(kTextLanguageNotSwitched, "s");
    char text[900];
    std::snprintf(text, sizeof text, ResourceText(kTextLanguageNotSwitched).narrow, Cp1251ToUi(error).c_str());
    MessageBox(kNoHandle, text, ResourceText(kTextNotInThisBuild).narrow, MB_OK | MB_ICONWARNING);
    return false;
  }
  TMDIChild* active = client.GetActiveMDIChild();
  TWindow* activeStation = nullptr;
  if (active) {
    auto* id = dynamic_cast<const WindowStateIdentity*>(active->GetClientWindow());
    if (id && (id->WindowStateKind() == kWsStation700 || id->WindowStateKind() == kWsStation))
      activeStation = active->GetClientWindow();
  }
  SwitchLanguage();
  if (live) {
    MergeMenuTexts(live->Items(), fresh->Items(), true, nullptr);
    FillStationMenu(*live);
    live->Touch();
    frame->DrawMenuBar();
  }
  // The sheets are named by their stations, whose names change with the
  // language; an open graph shows the new names on its tabs. The banner,
  // the indicator bar and the tool bar come with their windows.
  HEM_global().sheets.RenameAll();
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(HEM_global().layoutWindow)) layout->ShowSheetNames();
  ForecastInputsFree();
  ForecastInputsReset();
  ClearSimTextTable();
  for (TMDIChild* child : client.GetMDIChildren()) {
    auto* id = dynamic_cast<const WindowStateIdentity*>(child->GetClientWindow());
    if (!id || (id->WindowStateKind() != kWsStation700 && id->WindowStateKind() != kWsStation)) continue;
    std::string caption = SpyUnitText(id->StationNumber()).substr(0, 150);
    child->SetCaption(Cp1251ToUi(caption).c_str());
  }
  if (activeStation) StationMenuRebuild(activeStation);
  return true;
}
