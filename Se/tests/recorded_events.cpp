/*
 * Answers the element model's upward calls and keeps those that tests check in one record, which
 * SeTestEvents hands out by reference. InstallSampleHooks empties that record and registers the
 * single handler object through SetElementEvents. The SampleFixture constructor calls it, so
 * recording starts anew before a test's SetUp reads the composition. Two answers are looked up in
 * the record at each call, so a test can change them midway; the others are constants.
 */
#include "recorded_events.h"

#include <algorithm>

#include "sample_fixture.h"

namespace {

RecordedEvents g_record;

// Holds no data of its own: whatever it notes goes to g_record, so one instance can serve every
// test in turn.
class RecordingEvents final : public ElementEvents {
 public:
  // Appended in call order with duplicates kept, so a test can check both the order and the number
  // of reports.
  void SectionOccupied(uint32_t section) override { g_record.sectionsOccupied.push_back(section); }
  void SectionFreed(uint32_t section) override { g_record.sectionsFreed.push_back(section); }
  void ElementStateForced(uint32_t) override {}
  void SwitchBurstReason(int32_t station, bool reason) override { g_record.burstReasons.emplace_back(station, reason); }
  void ElementsBound() override { ++g_record.elementsBound; }

  // No element is known to the model's routines and no fault exists.
  int32_t ObjectFlags(const char*, int32_t* flags) override {
    *flags = 0;
    // The zero result comes with zeroed flags, so a caller that reads them regardless finds a
    // defined value.
    return 0;
  }
  int32_t ObjectFault(int32_t, int32_t* fault) override {
    *fault = 0;
    return 0;
  }
  // Unlike the two calls above, this leaves both output arguments as the caller had them.
  int32_t FaultText(int32_t, int32_t*, char*) override { return 0; }
  bool ModelIsLocal() override { return g_record.modelIsLocal; }
  uint8_t RightsOfStation(int32_t) override { return 0; }
  // The command is only noted, with its delay as passed; nothing here carries it out later.
  void QueueTimedCommand(int32_t delay, char command, uint32_t address, uint8_t value) override {
    g_record.timedCommands.push_back({delay, command, address, value});
  }

  bool RestoreSavedData(std::vector<uint8_t>&) override { return false; }
  void AddApproachEntry(uint32_t, const recstore::ObjRec&) override {}
  void GenerateHauls() override {}
  bool ExtYugStationBits(int, int32_t, const std::string&) override { return false; }
  std::string KilometreText(int32_t) override { return {}; }

  bool LayoutHardwarePresent() override { return false; }
  void SetLayoutBindingState(int32_t, uint8_t) override {}
  uint8_t LayoutBindingValue(int32_t) override { return 0; }
  // With selfThrowing = {3}, index 3 gives true and 4 false; an empty list gives false for every
  // index.
  bool LayoutThrowsItself(int32_t index) override {
    const std::vector<int32_t>& s = g_record.selfThrowing;
    return std::find(s.begin(), s.end(), index) != s.end();
  }
  // Repeated writes to an index add further pairs, and LayoutBindingValue still answers 0
  // afterwards.
  void SetLayoutValue(int32_t index, int32_t value) override { g_record.layoutValues.emplace_back(index, value); }

  FaultFacade* CreateFaultFacade() override { return nullptr; }
  void CreateFaultObjects() override {}
  bool LaunchExternalWorkstation() override { return false; }
  void ApproachTrainsHold(uint32_t) override {}
  void ScheduleApproachTrainsRelease(uint32_t, int) override {}

  bool IsStationActive(int) override { return false; }
  uint32_t FirstUnitOnSection(uint32_t) override { return 0; }
  bool TakeRouteTimer(uint32_t) override { return false; }
  bool TelecontrolLampListed(uint32_t) override { return false; }
  void TelecontrolLampHook(uint32_t, uint8_t) override {}
  int NextStationActivityChange(bool) override { return 0; }

  void UartObjectChanged(int, int) override {}
  void UartSendToChannel(int, const uint8_t*, int) override {}
  bool UartIniLoad(int32_t) override { return false; }
  bool UartChannelsRunning() override { return false; }
  void UartBitProcess(uint32_t) override {}
  void UartProcessFrame(uint32_t, uint8_t) override {}
  void UartApplyObjectCode(std::vector<uint8_t>&, uint32_t) override {}
  bool UartNeedsRefetch(uint32_t) override { return false; }
  void UartSendObjectByte(uint32_t, uint8_t) override {}
  bool UartHasPending() override { return false; }
  void UartProcessPending() override {}
  void ChannelPostPass() override {}
  void OutsideLinksStationChanged(int32_t) override {}
  void OutsideLinksEndOfPass() override {}

  bool SpyTrackingOn() override { return false; }
  // True agrees with SpyTrackingOn and SpyIsWatched, which both answer false.
  bool SpyTrackingListEmpty() override { return true; }
  bool SpyIsWatched(uint32_t) override { return false; }
  bool SpyStationTracked(int32_t) override { return false; }
  void SpyObjectChanged(uint32_t, uint8_t, uint8_t, int, int, int) override {}
  void SpyStationAction(int, int) override {}
  bool SpyKeepsBadSwitchState() override { return false; }
  void SpyPropagateOccupancy(uint32_t, uint32_t) override {}

  void TrainGraphReport(uint32_t, int32_t, uint32_t, uint32_t) override {}

  bool LeadsPeerExchange() override { return true; }
  void MarkStationChanged(int32_t, int) override {}
  void SendStationSlices() override {}
  void BuildStationPanels() override {}
  void MarkStationPanel(uint32_t) override {}
  void RefreshStationPanels() override {}
  void OpenStationChangeNotes() override {}
  void NoteChangedObject(uint32_t) override {}
  void ApplyStationChangeNotes() override {}
};

}  // namespace

RecordedEvents& SeTestEvents() { return g_record; }

void InstallSampleHooks() {
  // Being static, the handler outlives the call, so the registered pointer stays valid from test
  // to test.
  static RecordingEvents events;
  // Also restores the defaults, such as modelIsLocal = true, so a test must set its own answers
  // after this call.
  g_record = {};
  SetElementEvents(&events);
}
