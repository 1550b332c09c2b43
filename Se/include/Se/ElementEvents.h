#pragma once
// What the element model tells the layers above it, and the questions it
// asks of them, through one interface of its own. The element model stands
// below the interlocking, the movement, the model interface and the
// subsystems that watch or drive the station objects (channels,
// telecontrol, observers, layout, train graph, speed warnings, faults): it
// calls none of them by name. The start-up installs one implementation
// (InstallModelHooks, frame/ModelHooks.h) before anything loads; an element
// that reaches the hook while none is installed is a fault of the start-up
// and stops with it.
#include <cstdint>
#include <string>
#include <vector>

namespace recstore {
struct ObjRec;
}

// The fault subsystem's facade, as the station model reaches it.
class FaultFacade {
 public:
  virtual ~FaultFacade() = default;
  virtual void SecondPassed(int32_t gameSecond) = 0;
  // Whether the faults let the element of a model-memory index take a state.
  virtual bool AllowsState(int32_t index, uint8_t state) = 0;
  virtual void StateChanged(uint8_t newState, uint8_t oldState, int32_t index) = 0;
  // The rolling-unit veto: true when the action is allowed.
  virtual bool AllowsUnitAction(uint32_t unitAddress, int32_t value) = 0;
};

class ElementEvents {
 public:
  virtual ~ElementEvents() = default;

  // The route logic's reaction to a track section (record address) that a
  // repair found occupied or free.
  virtual void SectionOccupied(uint32_t section) = 0;
  virtual void SectionFreed(uint32_t section) = 0;
  // A fault's shown state or a repair changed what the element (record
  // address) shows outside the interlocking's setters: the routes over it
  // are judged again.
  virtual void ElementStateForced(uint32_t element) = 0;
  // A switch of the station (number) stood without position too long
  // (`reason` true), or found its position again (false): the station's
  // switch-burst bell gains or loses that reason.
  virtual void SwitchBurstReason(int32_t station, bool reason) = 0;
  // The element model bound its counters and locks: the approach zones are
  // built from it.
  virtual void ElementsBound() = 0;

  // The model's own routines, called directly where the model runs here,
  // else as the remote procedures of the teacher's server; results and out
  // values are those of rpcgetObjectFlags, rpcfaultGetObjectFault and
  // rpcfaultGetName (the fault's text, at most *length bytes).
  virtual int32_t ObjectFlags(const char* name, int32_t* flags) = 0;
  virtual int32_t ObjectFault(int32_t address, int32_t* fault) = 0;
  virtual int32_t FaultText(int32_t fault, int32_t* length, char* text) = 0;
  // The model runs on this workstation (not a pupil's client of a server).
  virtual bool ModelIsLocal() = 0;
  // The rights byte of this workstation for a station (bit 0x01: view).
  virtual uint8_t RightsOfStation(int32_t stationNumber) = 0;
  // A switch's timed command (its kind character) for the element at a
  // record address, due `delay` game seconds from now.
  virtual void QueueTimedCommand(int32_t delay, char command, uint32_t address, uint8_t value) = 0;

  // ---- The loading of the station objects ----
  // The saved game's live states; false when there is none.
  virtual bool RestoreSavedData(std::vector<uint8_t>& liveStates) = 0;
  // A track approach element (its record address and image) whose
  // OBJ_IN_ROUTE is set, for the speed warnings' mark list.
  virtual void AddApproachEntry(uint32_t address, const recstore::ObjRec& image) = 0;
  // The layout description's haul objects, after the objects are loaded.
  virtual void GenerateHauls() = 0;
  // Whether the outside links export the element (its type code, model-
  // memory index and own name) in the bit image of its station.
  virtual bool ExtYugStationBits(int type, int32_t index, const std::string& name) = 0;

  // ---- Station texts ----
  // A station's kilometre position for its title; empty when none.
  virtual std::string KilometreText(int32_t position) = 0;

  // ---- The physical layout and the control panels ----
  // A physical layout or a control panel is connected.
  virtual bool LayoutHardwarePresent() = 0;
  // The layout binding of a model-memory index: the state handed to it, the
  // value it holds, whether a bound element throws its switch itself, and
  // the value handed to the bound elements.
  virtual void SetLayoutBindingState(int32_t index, uint8_t state) = 0;
  virtual uint8_t LayoutBindingValue(int32_t index) = 0;
  virtual bool LayoutThrowsItself(int32_t index) = 0;
  virtual void SetLayoutValue(int32_t index, int32_t value) = 0;

  // ---- Faults and outside programs ----
  // The fault subsystem's facade (none while the subsystem gives none), and
  // its two process-wide objects.
  virtual FaultFacade* CreateFaultFacade() = 0;
  virtual void CreateFaultObjects() = 0;
  // Starts the configured outside workstation programs once; whether they
  // were started.
  virtual bool LaunchExternalWorkstation() = 0;
  // The trains that wait on an approach: held back, and let appear after
  // the delay.
  virtual void ApproachTrainsHold(uint32_t approach) = 0;
  virtual void ScheduleApproachTrainsRelease(uint32_t approach, int delaySeconds) = 0;

  // ---- Telecontrol ----
  // The station (number 1..255) is in the set of active stations.
  virtual bool IsStationActive(int stationNumber) = 0;
  // The first rolling unit on a track section (record addresses), 0 none.
  virtual uint32_t FirstUnitOnSection(uint32_t sectionAddress) = 0;
  // Removes a route's pending two-phase timer; false when it had none.
  virtual bool TakeRouteTimer(uint32_t route) = 0;
  // The telecontrol's two-bit lamps and "tu_" lamps.
  virtual bool TelecontrolLampListed(uint32_t address) = 0;
  virtual void TelecontrolLampHook(uint32_t address, uint8_t state) = 0;
  // The next station that became active (or stopped being); 0 when none.
  virtual int NextStationActivityChange(bool becameActive) = 0;

  // ---- The field-device channels and the outside links ----
  virtual void UartObjectChanged(int station, int lost) = 0;
  virtual void UartSendToChannel(int station, const uint8_t* block, int length) = 0;
  virtual bool UartIniLoad(int32_t index) = 0;
  virtual bool UartChannelsRunning() = 0;
  virtual void UartBitProcess(uint32_t address) = 0;
  virtual void UartProcessFrame(uint32_t address, uint8_t state) = 0;
  virtual void UartApplyObjectCode(std::vector<uint8_t>& live, uint32_t index) = 0;
  virtual bool UartNeedsRefetch(uint32_t address) = 0;
  virtual void UartSendObjectByte(uint32_t address, uint8_t state) = 0;
  virtual bool UartHasPending() = 0;
  virtual void UartProcessPending() = 0;
  virtual void ChannelPostPass() = 0;
  virtual void OutsideLinksStationChanged(int32_t stationCode) = 0;
  virtual void OutsideLinksEndOfPass() = 0;

  // ---- The train-movement observers ----
  virtual bool SpyTrackingOn() = 0;
  virtual bool SpyTrackingListEmpty() = 0;
  virtual bool SpyIsWatched(uint32_t address) = 0;
  virtual bool SpyStationTracked(int32_t stationNumberOrCode) = 0;
  virtual void SpyObjectChanged(uint32_t address, uint8_t newState, uint8_t oldState, int type, int nameKind,
                                int index) = 0;
  virtual void SpyStationAction(int stationNumber, int kind) = 0;
  virtual bool SpyKeepsBadSwitchState() = 0;
  virtual void SpyPropagateOccupancy(uint32_t unitAddress, uint32_t sectionAddress) = 0;

  // ---- The executed train graph ----
  // A tracking report (action, unit, track object, neighbour) at the game
  // second now being simulated.
  virtual void TrainGraphReport(uint32_t action, int32_t unit, uint32_t object, uint32_t other) = 0;

  // ---- The redraw pass's partners ----
  // This workstation has no role in the peer exchange, or leads it (its
  // changed station states go on to the peers).
  virtual bool LeadsPeerExchange() = 0;
  virtual void MarkStationChanged(int32_t index, int kind) = 0;
  virtual void SendStationSlices() = 0;
  // The control-panel extensions' refresh flags: before the redraw pass
  // draws, for every object it redraws, and after it.
  virtual void BuildStationPanels() = 0;
  virtual void MarkStationPanel(uint32_t address) = 0;
  virtual void RefreshStationPanels() = 0;
  // The movement model's notes of the objects a pass changed.
  virtual void OpenStationChangeNotes() = 0;
  virtual void NoteChangedObject(uint32_t address) = 0;
  virtual void ApplyStationChangeNotes() = 0;
};

// Installs the implementation (the start-up, once; null uninstalls it).
void SetElementEvents(ElementEvents* events);
bool ElementEventsInstalled();
// The installed implementation; the fatal stop when there is none.
ElementEvents& TheElementEvents();
