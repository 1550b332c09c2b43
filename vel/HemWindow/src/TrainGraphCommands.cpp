// The main menu's commands of the train graph: its dialogs, the mode
// switches of the layout window and the graph's files.
#include "HemWindow/TrainGraphCommands.h"

#include "Hem/HemGlobal.h"
#include "Hem/HemProperties.h"
#include "HemWindow/DutyShiftCommand.h"
#include "HemWindow/HemWindows.h"
#include "HemWindow/NxShowDialog.h"
#include "Operator/OperatorDialogs.h"
#include "Station/StationShell.h"
#include "vel/CommandIds.h"

namespace {

bool GraphLayout() { return HEM_global().layoutWindow != nullptr; }
bool GraphWindow() { return HEM_global().graphWindow != nullptr; }
bool GraphOn() { return HEM_global().graphOn; }

// Declared early because SwitchEdit and SwitchStations call each other. The calls cannot go round:
// each calls the other only to switch a set mode off, and on that path the other does not call
// back.
void SwitchStations(const CommandCall& call);

// Toggles the thread editing together with its pane, its menu check and the forecast mode. Station
// input is ended first, so the two modes are not left on together.
void SwitchEdit(const CommandCall& call) {
  if (!TrainGraphEditable(call.facts)) return;
  THemGlobal& g = HEM_global();
  if (g.options & kHemModeStations) SwitchStations(call);
  // This is the state before the toggle, so the pane is shown when editing was off and hidden when
  // it was on.
  bool checked = g.options & kHemModeEdit;
  HemLayoutShowEditPane(!checked);
  g.options ^= kHemModeEdit;
  // Editing and the forecast exclude each other. Only entering the editing clears the forecast;
  // leaving it does not bring the forecast back.
  if (g.options & kHemModeEdit) g.options &= ~kHemModeShowForecast;
  CheckMainMenuItem(call, kCmEditThreads, g.options & kHemModeEdit);
  if (wl::TMDIChild* child = MdiChildOf(call.client, g.layoutWindow)) call.client.ActivateChild(child);
}

void SwitchShowForecast(const CommandCall& call) {
  if (!TrainGraphEditable(call.facts)) return;
  THemGlobal& g = HEM_global();
  g.options ^= kHemModeShowForecast;
  if (g.options & kHemModeShowForecast) {
    // The edit bit is set here, so this call switches editing off and hides its pane. SwitchEdit
    // clears the forecast bit only when editing ends up on, so the bit set above survives.
    if (g.options & kHemModeEdit) SwitchEdit(call);
    g.options &= ~kHemModeStations;
  }
}

void SwitchStations(const CommandCall& call) {
  if (!TrainGraphEditable(call.facts)) return;
  THemGlobal& g = HEM_global();
  // Entering the station input leaves the thread editing first.
  if (!(g.options & kHemModeStations) && (g.options & kHemModeEdit)) SwitchEdit(call);
  g.options ^= kHemModeStations;
  if (g.options & kHemModeStations) {
    g.options &= ~kHemModeShowForecast;
    // Station input needs free editing, so entering it sets that bit too. Leaving station input
    // keeps free editing on.
    g.options |= kHemModeFreeEdit;
  }
}

// Only SwitchScale changes this. It is kept apart from the special view bit in the options, and
// the two can differ.
bool g_scaleChecked = false;

// Has three outcomes. If checked, it ends the special view, brings the account pane back and
// unchecks. If unchecked with the special view on, it ends that view and stays unchecked. If
// unchecked without that view, it hides the account pane and checks. The pane is touched only
// while ACCOUNT_SHOW is set, and an unchecked command without a graph window changes nothing.
void SwitchScale(const CommandCall& call) {
  THemGlobal& g = HEM_global();
  if (!g.layoutWindow) return;
  bool account = g.options2 & ACCOUNT_SHOW;
  if (g_scaleChecked) {
    if (g.graphWindow) {
      g.options &= ~kHemModeSpecialView;
      HemGraphDropSpecialView();
      HemGraphCloseAuxWindow();
    }
    // With a graph window the special view bit has just been cleared, so the second test matters
    // only without one.
    if (account && !(g.options & kHemModeSpecialView)) HemLayoutShowAccountPane(true);
    g_scaleChecked = false;
  } else if (g.graphWindow) {
    if (g.options & kHemModeSpecialView) {
      if (account) HemLayoutShowAccountPane(true);
      g.options &= ~kHemModeSpecialView;
      HemGraphDropSpecialView();
      g_scaleChecked = false;
    } else {
      if (account) HemLayoutShowAccountPane(false);
      g_scaleChecked = true;
    }
  }
  // Every path past the first guard ends here, so the menu is set even when the state did not
  // change.
  CheckMainMenuItem(call, kCmScale, g_scaleChecked);
}

// Shared by undo and the three mode switches. The switches test TrainGraphEditable again
// themselves, as they also call one another.
bool EditClosedAndEditable(const CommandCall& c) { return TrainGraphEditable(c.facts) && HemEditClosed(); }
bool LayoutInRussian(const CommandCall& c) { return GraphLayout() && !c.facts.latvian; }
bool CategoriesInRussian(const CommandCall& c) { return TrainCategoryTableLoaded() && !c.facts.latvian; }
bool GraphMayClose(const CommandCall&) { return TrainGraphMayClose(PanelExtensionPresent(), DcSetunButtonIsOn(1)); }

}  // namespace

// All the conditions must hold: neither simulator nor display only, a layout window, the graph
// switched on and GID_SHOW set. The mode switches return without any change when this is false.
bool TrainGraphEditable(const ShellFacts& facts) {
  const THemGlobal& g = HEM_global();
  return !facts.simulator && !facts.displayOnly && g.layoutWindow && g.graphOn && (g.options2 & GID_SHOW);
}

// Appends one row per command: its id, its action, then where given a test for being enabled and a
// test for the check mark.
void AddTrainGraphCommands(CommandRows& t) {
  t.push_back(Row(kCmGraphProperties, [](const CommandCall& c) { RunGraphProperties(&c.client, kHemPageShow, c.facts); }, LayoutInRussian));
  t.push_back(Row(kCmGraphDistrict, [](const CommandCall& c) { RunGraphProperties(&c.client, kHemPageCalc, c.facts); }, LayoutInRussian));
  // Unlike the other two pages of this dialog, this one depends on the category table and not on
  // the layout window or the language.
  t.push_back(Row(kCmTrainCategories, [](const CommandCall& c) { RunGraphProperties(&c.client, kHemPageCategories, c.facts); },
                  [](const CommandCall&) { return TrainCategoryTableLoaded(); }));
  t.push_back(Row(kCmGraphColorsFonts, [](const CommandCall& c) { RunHemColorFontDlg(&c.client, c.facts.printPreviews > 0); }, LayoutInRussian));
  // There must be at least one thread in vReal besides the graph window.
  t.push_back(Row(kCmRecalcSpeeds, [](const CommandCall& c) { RunRecalcSpeedList(&c.client); },
                  [](const CommandCall& c) { return !c.facts.latvian && GraphWindow() && HEM_global().vReal.Count() > 0; }));
  t.push_back(Row(kCmGraphSheets, [](const CommandCall& c) { RunHemTabsEditorDlg(&c.client); }));
  // The table of the polygon's stations; the command stays off.
  t.push_back(Row(kCmWarningInput, [](const CommandCall& c) { RunNxShowDialog(&c.client); },
                  [](const CommandCall&) { return false; }));
  // The duty shift's registration over the graph's stations.
  t.push_back(Row(kCmDutyShift, [](const CommandCall& c) { RunDutyShiftRegistration(&c.client); }));
  t.push_back(Row(kCmIndividualAccount, [](const CommandCall& c) { RunIndividualAccountList(&c.client); },
                  [](const CommandCall&) { return HemAccountListReady(); }));
  t.push_back(Row(kCmUndo, [](const CommandCall&) { HemUndoLast(); },
                  [](const CommandCall& c) { return EditClosedAndEditable(c) && HemUndoStorePresent(); }));
  // The check marks of the mode commands are read from the option bits, so a mode cleared by
  // another command's switch loses its mark as well.
  t.push_back(Row(kCmEditThreads, SwitchEdit, EditClosedAndEditable,
                  [](const CommandCall&) { return (HEM_global().options & kHemModeEdit) != 0; }));
  t.push_back(Row(kCmShowForecast, SwitchShowForecast, EditClosedAndEditable,
                  [](const CommandCall&) { return (HEM_global().options & kHemModeShowForecast) != 0; }));
  t.push_back(Row(kCmStationInput, SwitchStations, EditClosedAndEditable,
                  [](const CommandCall&) { return (HEM_global().options & kHemModeStations) != 0; }));
  t.push_back(Row(kCmFreeEdit,
                  [](const CommandCall&) {
                    THemGlobal& g = HEM_global();
                    if (!g.layoutWindow) return;
                    bool was = g.options & kHemModeFreeEdit;
                    g.options ^= kHemModeFreeEdit;
                    // Station input relies on free editing, so switching free editing off ends it
                    // too. Switching it on leaves station input alone.
                    if (was) g.options &= ~kHemModeStations;
                  },
                  [](const CommandCall& c) { return TrainGraphEditable(c.facts); },
                  [](const CommandCall&) { return (HEM_global().options & kHemModeFreeEdit) != 0; }));
  t.push_back(Row(kCmBind,
                  [](const CommandCall&) {
                    if (GraphLayout()) HEM_global().options ^= kHemModeBind;
                  },
                  [](const CommandCall&) { return false; }));
  t.push_back(Row(kCmScale, SwitchScale, [](const CommandCall& c) {
    // The command is enabled only while the active MDI child holds the layout window; with no
    // active child it is off.
    wl::TMDIChild* a = c.client.GetActiveMDIChild();
    return GraphLayout() && a && a->GetClientWindow() == HEM_global().layoutWindow;
  }));
  // Saving asks only that the graph is on, not that it may be edited.
  t.push_back(Row(kCmSaveGraph,
                  [](const CommandCall&) {
                    HemSaveGraph(false);
                    HemWriteAnalysisFile();
                  },
                  [](const CommandCall&) { return GraphOn(); }));
  t.push_back(Row(kCmIndicators, [](const CommandCall& c) { RunPEGroupsDlg(&c.client); }, CategoriesInRussian));
  t.push_back(Row(kCmCategoryPriorities, [](const CommandCall& c) { RunPriorCategories(&c.client); }, CategoriesInRussian));
  t.push_back(Row(kCmCloseTrainGraph,
                  [](const CommandCall& c) {
                    // The same test enables the command, but things may have changed since then,
                    // so it is asked again before closing.
                    if (!GraphMayClose(c)) return;
                    // The close is posted, not sent, so the child handles it after this command
                    // has returned. If no child holds the layout window, nothing happens.
                    if (wl::TMDIChild* child = MdiChildOf(c.client, HEM_global().layoutWindow))
                      child->PostMessage(wl::WM_CLOSE);
                  },
                  GraphMayClose));
}

bool TrainGraphScaleChecked() { return g_scaleChecked; }
