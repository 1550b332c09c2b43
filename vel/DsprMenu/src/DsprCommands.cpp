// The main menu's commands of the forecast, the speed warnings and the
// dispatcher orders.
#include "Dspr/DsprCommands.h"

#include "Dspr/DispPrik.h"
#include "Dspr/ForecastShell.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningsFile.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemWindows.h"
#include "Net/NetShell.h"
#include "Net/PeerExchange.h"
#include "WarningInput/WarningList.h"
#include "vel/CommandIds.h"

namespace {

// Fills the main menu's command table with the rows of the forecast, the dispatcher order and the
// speed warnings. A row joins a command id to its action and may add a test that enables it and
// another that tells whether it is switched on. The rows keep little state of their own: they flip
// bits in the global options or this flag, which one row toggles and ForecastInputCheck hands to
// the rest of the program.
bool g_forecastInputCheck = true;

// The leading workstation signals all the others; any other workstation signals the leading one
// alone.
void SignalForecast(int signal) {
  if (HemNetState::Instance().Leads()) HemNetSignalAll(signal);
  else HemNetSignalLeading(signal);
}

bool Allowed(const CommandCall&) { return HemNetForecastAllowed(); }
// The commands over the warnings in force are enabled while the table exists
// (from its first entry until it is emptied).
bool AnyWarning(const CommandCall&) { return WarningsTableExists(); }

}  // namespace

bool ForecastInputCheck() { return g_forecastInputCheck; }

void AddForecastCommands(CommandRows& t) {
  t.push_back(Row(kCmComputeForecast,
                  [](const CommandCall&) {
                    THemGlobal& g = HEM_global();
                    if (!(g.options2 & VISIBLE_PREDICT)) {
                      // The bit is set and never toggled here, so running the command again does
                      // not hide the forecast. The redraw is needed only when the bit changes, and
                      // there may be no layout window; the computation starts in either case.
                      g.options2 |= VISIBLE_PREDICT;
                      if (g.layoutWindow) g.layoutWindow->Invalidate();
                    }
                    StartForecast();
                  },
                  [](const CommandCall&) { return HemNetForecastAllowed() && ForecastThreadReady(); }));
  t.push_back(Row(kCmForecastNorms, [](const CommandCall& c) { RunNormForecastDlg(&c.client); }, Allowed));
  t.push_back(Row(kCmMainWayMode, [](const CommandCall& c) { RunRegimMainWayDlg(&c.client); }, Allowed));
  t.push_back(Row(kCmWaySpecialisation, [](const CommandCall& c) { RunSpecWayDlg(&c.client); }, Allowed));
  t.push_back(Row(kCmForecastExchange,
                  [](const CommandCall&) {
                    // XOR makes one command serve for on and off. The bit changes before the
                    // signal goes out, so whatever the signal sets off finds the new state.
                    HEM_global().options ^= kHemModeForecastExchange;
                    SignalForecast(27);
                  },
                  Allowed, [](const CommandCall&) { return (HEM_global().options & kHemModeForecastExchange) != 0; }));
  t.push_back(Row(kCmForecastLink,
                  [](const CommandCall&) {
                    HEM_global().options ^= kHemModeForecastLink;
                    SignalForecast(24);
                  },
                  Allowed,
                  [](const CommandCall&) {
                    // The row shows as on only when the option is set and forecastLink is nonzero
                    // too, so choosing the command can set the bit while the row still shows off.
                    return (HEM_global().options & kHemModeForecastLink) && HEM_global().forecastLink;
                  }));
  t.push_back(Row(kCmForecastInputCheck,
                  [](const CommandCall&) {
                    g_forecastInputCheck = !g_forecastInputCheck;
                    // The flag is tested after the flip, so the station lists are checked on the
                    // change from on to off and not on the way back.
                    if (!g_forecastInputCheck) ForecastCheckStationLists();
                  },
                  [](const CommandCall&) { return (HEM_global().options & PREDICT) != 0; },
                  [](const CommandCall&) { return g_forecastInputCheck; }));
  // This row does not depend on the forecast's network permission; either of the two facts is
  // enough to disable it.
  t.push_back(Row(kCmDispatcherOrder, [](const CommandCall& c) { RunDispPrik(&c.client); },
                  [](const CommandCall& c) { return !c.facts.shnDc && !c.facts.latvian; }));
}

void AddWarningCommands(CommandRows& t) {
  // This counts type 1 records instead of asking whether the table exists: a table holding nothing
  // but marks of type 4 leaves the row disabled.
  t.push_back(Row(kCmAllWarnings, [](const CommandCall& c) { RunFullWarningList(&c.client); },
                  [](const CommandCall&) { return WarningsCountByType(1) > 0; }));
  // Reading has no enabling test because it must work while there is no table yet; the import rows
  // go without one for the same reason.
  t.push_back(Row(kCmReadWarnings, [](const CommandCall& c) { LoadWarningsFile(&c.client); }));
  t.push_back(Row(kCmWriteWarnings, [](const CommandCall& c) { SaveWarningsFile(&c.client); }, AnyWarning));
  // Here and in the import and clear rows 1 stands for the permanent warnings and 2 for the
  // temporary ones, so a row's number has to agree with its command id.
  t.push_back(Row(kCmExportPermanentWarnings, [](const CommandCall&) { HemGraphExportWarnings(1); }, AnyWarning));
  t.push_back(Row(kCmExportTemporaryWarnings, [](const CommandCall&) { HemGraphExportWarnings(2); }, AnyWarning));
  t.push_back(Row(kCmImportPermanentWarnings, [](const CommandCall&) { HemGraphImportWarnings(1); }));
  t.push_back(Row(kCmImportTemporaryWarnings, [](const CommandCall&) { HemGraphImportWarnings(2); }));
  t.push_back(Row(kCmClearPermanentWarnings, [](const CommandCall&) { HemClearWarnings(1); }, AnyWarning));
  t.push_back(Row(kCmClearTemporaryWarnings, [](const CommandCall&) { HemClearWarnings(2); }, AnyWarning));
}
