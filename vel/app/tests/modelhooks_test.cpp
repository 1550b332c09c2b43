// The hooks by which the model's lower libraries reach the layers above
// them: the start-up installs every one, and a lower library that reaches a
// hook nobody installed stops with the fatal stop instead of doing nothing.
#include <gtest/gtest.h>

#include "frame/ModelHooks.h"
#include "interlocking/BellOutputs.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/SectionOccupancy.h"
#include "HemWindow/HemPeriodicWork.h"
#include "HemWindow/HemTrainAnalysis.h"
#include "Net/StationRightsNotices.h"
#include "Se/ElementEvents.h"
#include "Dspr/WarningServices.h"
#include "movement/ShiftReport.h"

namespace {

// Both tests walk one table of these, so a hook without a row is checked by neither.
struct Hook {
  const char* name;
  bool (*installed)();
  // Clears the hook by passing null to its setter, which leaves it cleared for whatever runs next
  // in the process.
  void (*uninstall)();
  // Makes a call that needs the hook; only the death test uses it, after uninstall.
  void (*reach)();
};

// The lambdas capture nothing, which lets them convert to the plain function pointers of Hook.
const Hook kHooks[] = {
    {"element events", &ElementEventsInstalled, [] { SetElementEvents(nullptr); },
     [] { TheElementEvents().SectionFreed(0); }},
    {"bell outputs", &BellOutputsInstalled, [] { SetBellOutputs(nullptr); }, [] { TheBellOutputs().Stop(); }},
    {"occupancy events", &OccupancyEventsInstalled, [] { SetOccupancyEvents(nullptr); },
     [] { NotifySectionChange(0); }},
    {"window-state saving", &WindowStateSavingInstalled, [] { SetWindowStateSaving(nullptr); },
     [] { PFunc_AutoSaveWindowState(); }},
    {"station rights notices", &StationRightsNoticesInstalled, [] { SetStationRightsNotices(nullptr); },
     [] { TheStationRightsNotices().RightsReloaded(); }},
    {"telecontrol protocol reader", &TelecontrolProtocolReaderInstalled, [] { SetTelecontrolProtocolReader(nullptr); },
     [] { ProtocolTextBlock(6, ProtocolPeriod{}); }},
    {"automatic joining's hand-over", &TrainAnalysisPosterInstalled, [] { SetTrainAnalysisPoster(nullptr); },
     [] { StartAnalizeTrainInfo(); }},
    {"train warning access", &TrainWarningAccessInstalled, [] { SetTrainWarningAccess(nullptr); },
     [] { TrainWarningAccessible(1); }},
};

}  // namespace

TEST(ModelHooks, TheStartUpInstallsEveryHook) {
  // Cleared first, so that a hook set earlier in this process cannot pass for one
  // InstallModelHooks sets.
  for (const Hook& h : kHooks) h.uninstall();
  InstallModelHooks();
  for (const Hook& h : kHooks) EXPECT_TRUE(h.installed()) << h.name;
}

TEST(ModelHooksDeathTest, AnUninstalledHookIsTheFatalStop) {
  // This style runs the test binary afresh for each death check instead of only forking, which
  // matters if threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Hook& h : kHooks) {
    // The block runs in the child process, so the parent's hooks stay as they were. If reach()
    // returned, the check would fail for that row and the loop would go on.
    EXPECT_EXIT(
        {
          h.uninstall();
          h.reach();
        },
        ::testing::ExitedWithCode(1), "")
        << h.name;
  }
}
