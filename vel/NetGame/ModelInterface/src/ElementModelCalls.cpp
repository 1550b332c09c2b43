// The element model's events and questions (Se/ElementEvents.h) as the
// program answers them: the interlocking's reactions, the model's routines
// (local where the model runs here, else the teacher's server's procedure,
// as every call site of the model does), and the subsystems that watch or
// drive the station objects, each by its named function.
#include "Net/ElementModelCalls.h"

#include "Dspr/ApproachMarks.h"
#include "Dspr/SpanTable.h"
#include "ExtIo/OutsideLinks.h"
#include "Hem/HemIntake.h"
#include "interlocking/ApproachRegistry.h"
#include "interlocking/BellLists.h"
#include "interlocking/RouteRelease.h"
#include "interlocking/SectionRelease.h"
#include "Layout/LayoutBinding.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutHauls.h"
#include "Lgk/FaultManager.h"
#include "Net/ModelInterface.h"
#include "Net/NetShell.h"
#include "Net/PeerExchange.h"
#include "Net/SavedData.h"
#include "Net/StationSlices.h"
#include "Net/TeamFeature.h"
#include "Operator/ApproachDirectory.h"
#include "Operator/ApproachTrains.h"
#include "movement/StationPanels.h"
#include "movement/UnitsOnSection.h"
#include "Operator/ExternalArmLauncher.h"
#include "Se/ElementEvents.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/StationChangeNotes.h"
#include "Simulate/TimedCommandQueue.h"
#include "Spy/Observers.h"
#include "Spy/Occupancy.h"
#include "Tu/ActiveStations.h"
#include "Tu/RouteTimers.h"
#include "Tu/TuLamps.h"
#include "Uart/ChannelFlags.h"
#include "Uart/ExtYugBits.h"
#include "Uart/LinkControl.h"
#include "Uart/ObjectChannel.h"

namespace {

// Holds no data of its own: an event goes straight on to the function or object that owns the
// matter. The leading :: matters wherever a member and its target share a name. Inside the class
// the plain name finds the member first, so IsStationActive(stationNumber) without it would call
// itself without end. A new override that forwards to a function of the same name needs the ::
// too.
class ProgramElementEvents final : public ElementEvents {
 public:
  void SectionOccupied(uint32_t section) override { ::SectionOccupied(section); }
  void SectionFreed(uint32_t section) override { ::SectionFreed(section); }
  void ElementStateForced(uint32_t element) override { RecheckRoutesOver(element); }
  // One event carries both edges: true adds a reason at the station to the bell list, false takes
  // one away there.
  void SwitchBurstReason(int32_t station, bool reason) override {
    if (reason)
      COocBellList::Instance().AddReasonAt(station);
    else
      COocBellList::Instance().RemoveReasonAt(station);
  }
  void ElementsBound() override { ApproachRegistry::BuildZones(); }

  // Flags are asked for by the object's name, the fault below by its address. In both the value
  // comes back through the pointer, while the return value is the procedure's own result, so a
  // caller must not take the one for the other.
  int32_t ObjectFlags(const char* name, int32_t* flags) override { return model::rpcgetObjectFlags(name, flags); }
  int32_t ObjectFault(int32_t address, int32_t* fault) override {
    return model::rpcfaultGetObjectFault(address, fault);
  }
  // Procedure 52 gives the fault's text, which is where a trailing says how
  // the switch was forced.
  int32_t FaultText(int32_t fault, int32_t* length, char* text) override {
    return model::rpcfaultGetName(fault, length, text);
  }
  bool ModelIsLocal() override { return ::IsModelLocal(); }
  uint8_t RightsOfStation(int32_t stationNumber) override { return ::RightsOfStation(stationNumber); }
  void QueueTimedCommand(int32_t delay, char command, uint32_t address, uint8_t value) override {
    // The command passes through unsigned char because a plain char may be signed: the code 0xC8
    // must arrive as 200, not as -56. The address keeps its 32 bits in the signed type, so one of
    // 0x80000000 or more is negative in the queue and has to be cast back before it is compared as
    // an address.
    TimedCommandQueue::Instance().AddAfter(delay, static_cast<TimedCommandKind>(static_cast<unsigned char>(command)),
                                           static_cast<int32_t>(address), value);
  }

  bool RestoreSavedData(std::vector<uint8_t>& liveStates) override { return ::RestoreSavedData(liveStates); }
  // The warnings' mark list is the span table's boundary list.
  void AddApproachEntry(uint32_t address, const recstore::ObjRec& image) override { ::AddSpanBoundary(address, image); }
  void GenerateHauls() override { ::GenerateHauls(); }
  bool ExtYugStationBits(int type, int32_t index, const std::string& name) override {
    // The index goes through RepeaterMaster first, so the bits are looked up for the master's
    // index and not for the one the caller gave. The simulator mode is asked at each call, not
    // remembered.
    return ::ExtYugStationBits(type, ModelMemory::Instance().RepeaterMaster(index), name, IsSimulatorMode());
  }

  std::string KilometreText(int32_t position) override { return ::KilometreText(position); }

  bool LayoutHardwarePresent() override {
    // One non-zero answer is enough. The panel is queried only when the layout query gives 0, so
    // code here must not count on both queries having run.
    return layout_hardware_kind(kLayoutQueryLayout) != 0 || layout_hardware_kind(kLayoutQueryPanel) != 0;
  }
  void SetLayoutBindingState(int32_t index, uint8_t state) override { ::SetLayoutBindingState(index, state); }
  uint8_t LayoutBindingValue(int32_t index) override { return ::LayoutBindingValue(index); }
  bool LayoutThrowsItself(int32_t index) override { return LayoutBinding(index).ThrowsItself(); }
  void SetLayoutValue(int32_t index, int32_t value) override { LayoutBinding(index).SetValue(value); }

  FaultFacade* CreateFaultFacade() override { return ::CreateFaultFacade(); }
  void CreateFaultObjects() override { ::CreateFaultObjects(); }
  bool LaunchExternalWorkstation() override {
    return ExternalArmLauncher::Instance().Launched();
  }
  // A hold clears the approach's tasks at once, while the release below is only scheduled and
  // takes its delay in seconds.
  void ApproachTrainsHold(uint32_t approach) override { ApproachClearTasks(approach); }
  void ScheduleApproachTrainsRelease(uint32_t approach, int delaySeconds) override {
    ::ScheduleApproachTrainsRelease(approach, delaySeconds);
  }

  bool IsStationActive(int stationNumber) override { return ::IsStationActive(stationNumber); }
  uint32_t FirstUnitOnSection(uint32_t sectionAddress) override { return FirstUnitOnObject(sectionAddress); }
  bool TakeRouteTimer(uint32_t route) override { return ::TakeRouteTimer(route); }
  bool TelecontrolLampListed(uint32_t address) override { return ::TelecontrolLampListed(address); }
  void TelecontrolLampHook(uint32_t address, uint8_t state) override { ::TelecontrolLampHook(address, state); }
  int NextStationActivityChange(bool becameActive) override { return ::NextStationActivityChange(becameActive); }

  void UartObjectChanged(int station, int lost) override { ::UartObjectChanged(station, lost); }
  void UartSendToChannel(int station, const uint8_t* block, int length) override {
    ::UartSendToChannel(station, block, length);
  }
  // The live states are fetched from the model memory at each call and never kept here. Restoring
  // a saved game assigns that vector and sets its count again, which may move its storage, so a
  // pointer or iterator saved from an earlier event could be left dangling. The other calls below
  // that pass Live() follow the same rule.
  bool UartIniLoad(int32_t index) override { return ::UartIniLoad(index, ModelMemory::Instance().Live()); }
  bool UartChannelsRunning() override { return ::UartChannelsRunning(); }
  void UartBitProcess(uint32_t address) override { ::UartBitProcess(address, ModelMemory::Instance().Live()); }
  void UartProcessFrame(uint32_t address, uint8_t state) override {
    ::UartProcessFrame(address, state, ModelMemory::Instance().Live());
  }
  // Works on the vector the caller passes, unlike the neighbouring calls that take the model
  // memory's own, so the caller decides which states are changed.
  void UartApplyObjectCode(std::vector<uint8_t>& live, uint32_t index) override {
    ::UartApplyObjectCode(live, index);
  }
  bool UartNeedsRefetch(uint32_t address) override { return ::UartNeedsRefetch(address); }
  void UartSendObjectByte(uint32_t address, uint8_t state) override {
    ::UartSendObjectByte(address, state, ModelMemory::Instance().Live());
  }
  bool UartHasPending() override { return ::UartHasPending(); }
  void UartProcessPending() override { ::UartProcessPending(); }
  void ChannelPostPass() override { ::ChannelPostPass(ModelMemory::Instance().Live()); }
  void OutsideLinksStationChanged(int32_t stationCode) override { ::OutsideLinksStationChanged(stationCode); }
  void OutsideLinksEndOfPass() override { ::OutsideLinksEndOfPass(); }

  bool SpyTrackingOn() override { return ::SpyTrackingOn(); }
  bool SpyTrackingListEmpty() override { return ::SpyTrackingListEmpty(); }
  bool SpyIsWatched(uint32_t address) override { return ::SpyIsWatched(address); }
  bool SpyStationTracked(int32_t stationNumberOrCode) override { return ::SpyStationTracked(stationNumberOrCode); }
  void SpyObjectChanged(uint32_t address, uint8_t newState, uint8_t oldState, int type, int nameKind,
                        int index) override {
    ::SpyObjectChanged(address, newState, oldState, type, nameKind, index);
  }
  void SpyStationAction(int stationNumber, int kind) override { ::SpyStationAction(stationNumber, kind); }
  bool SpyKeepsBadSwitchState() override { return ::SpyKeepsBadSwitchState(); }
  void SpyPropagateOccupancy(uint32_t unitAddress, uint32_t sectionAddress) override {
    ::SpyPropagateOccupancy(unitAddress, sectionAddress);
  }

  void TrainGraphReport(uint32_t action, int32_t unit, uint32_t object, uint32_t other) override {
    // The report carries no time of its own: it is stamped with the simulation's second at the
    // moment of this call, so it has to be raised when the thing happens and not later. The second
    // stands between the two objects in the argument list.
    HemEventIntake(action, unit, object, SimSecond(), other);
  }

  bool LeadsPeerExchange() override {
    const HemNetState& net = HemNetState::Instance();
    // A machine without a role in the exchange counts as leading, so a workstation on its own
    // still does the leader's work. With a role, only the one that leads gets true; a machine that
    // has a role and does not lead gets false.
    return !net.HasRole() || net.Leads();
  }
  void MarkStationChanged(int32_t index, int kind) override { ::MarkStationChanged(index, kind); }
  void SendStationSlices() override { ::SendStationSlices(); }
  void BuildStationPanels() override { ::BuildStationPanelFlags(); }
  void MarkStationPanel(uint32_t address) override { ::MarkStationPanelFlags(address); }
  void RefreshStationPanels() override { ::RefreshStationPanels(); }
  void OpenStationChangeNotes() override { ::OpenStationChangeNotes(); }
  void NoteChangedObject(uint32_t address) override { ::NoteChangedObject(address); }
  void ApplyStationChangeNotes() override { ::ApplyStationChangeNotes(); }
};

}  // namespace

void InstallElementEvents() {
  // The object is static because SetElementEvents receives a bare pointer to it: it has to outlive
  // this function, and nobody may delete it. It is built at the first call, and a repeated call
  // hands over the same object again.
  static ProgramElementEvents events;
  SetElementEvents(&events);
}
