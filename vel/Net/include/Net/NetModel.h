#pragma once
// What the station-memory exchange and the station rights ask of the model,
// which lies above this library: the stations with their slices of the
// model memory, the memory itself, the simulated second and the command
// sink of the simulation. The start-up installs the model's answers once
// (InstallNetModel, Net/NetModelCalls.h); until then the workstation knows
// no station and no memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Net/DepotNotice.h"

struct NetStation {
  int32_t code = 0;         // ESR code
  int32_t flags = 0;        // the station's flag word
  int32_t first = 0;        // its slice of the model memory, both ends
  int32_t last = -1;        // inclusive
  int32_t controlMode = 0;  // 1 or 2 duty officer, 3 dispatcher
};

class NetModel {
 public:
  virtual ~NetModel() = default;
  virtual int32_t StationCount() = 0;
  // Station number 1 .. count; an empty station outside.
  virtual NetStation Station(int32_t number) = 0;
  // A value below 256 is a station number, else an ESR code; 0 for none.
  virtual int32_t StationNumber(int32_t value) = 0;
  // The station of an identity: equal codes and flag words that share a bit
  // or of which one is 0; 0 for none.
  virtual int32_t StationOfIdentity(int32_t code, int32_t flags) = 0;
  virtual void SetControlMode(int32_t number, int32_t mode) = 0;
  // The model memory as the model runs it, and as the redraw pass drew it
  // last (what the slices carry).
  virtual uint8_t* Memory(uint32_t& size) = 0;
  virtual const uint8_t* DrawnMemory(uint32_t& size) = 0;
  virtual int32_t SimulatedSecond() = 0;
  // Makes the simulation start again from `second` without replaying the
  // seconds up to it.
  virtual void SetLastSimulatedSecond(int32_t second) = 0;
  // The clock was set to `second` from outside: a simulating workstation
  // goes on from it without replaying the jump, any other shows it.
  virtual void FollowClock(int32_t second) = 0;
  // The model-memory index whose state byte `index` repeats (its master), 0
  // for none; every index of the memory below its size is asked.
  virtual uint32_t RepeaterMaster(uint32_t index) = 0;
  // The station number of a record store object; 0 for none.
  virtual int32_t StationOfObject(uint32_t object) = 0;
  // The ESR codes (above 0) of the stations of the object and of every
  // object that repeats its state byte, in that order.
  virtual std::vector<int32_t> StationCodesOfObject(uint32_t object) = 0;
  // The name (without its station character) of the object whose state is
  // the model-memory byte `index`; empty for none.
  virtual std::string ObjectNameAt(uint32_t index) = 0;
  // The number boards' data in their wire form, sent after a station slice
  // whose flags ask for them.
  virtual std::string BoardsData() = 0;
  // Applies received number boards' data; false when they do not parse
  // (the boards stay as they were).
  virtual bool ApplyBoardsData(const uint8_t* data, size_t size) = 0;
  // A bell-list notice (network sub-kind 103) to the list of its kind (1
  // switch-burst bells, 2 approach bells); another kind is dropped.
  virtual void ReceiveBellNotice(int32_t station, uint8_t flag, int32_t kind) = 0;
  // New ammeter samples on the server (network sub-kind 'i'): a pupil
  // fetches the series of its polygon's stations (remote procedure 83).
  virtual void FetchAmmeterSamples() = 0;
  // A locomotive depot changed (network sub-kind 'l', or the server's own
  // change): the open depot dialogs of that depot and station refill.
  virtual void ReceiveDepotNotice(const DepotNotice& notice) = 0;
  // A siding message (network sub-kind 'k') from a peer (address and port
  // 0: this workstation): the cargo yards check and apply it.
  virtual void ReceiveSidingMessage(const uint8_t* bytes, size_t size, uint32_t address, uint16_t port) = 0;
  // Whether the text is one of the station's control-mode commands.
  virtual bool IsControlModeCommand(const char* text) = 0;
  // Whether the command road admits a peer's command message `text` (the
  // button's name, without its station byte) for station `number`. The
  // address and port are as the exchange block carries them (network
  // order). A refusal is logged by the road.
  virtual bool AdmitsPeerCommand(uint32_t address, uint16_t port, int32_t number, const char* text) = 0;
  // A peer's command `text` (ending in its station byte) on the game's
  // command road, with the peer at the address and port (network order) as
  // its caller; whether it acted.
  virtual bool RoadCommand(const char* text, int press, int extra, uint32_t address, uint16_t port) = 0;
  // Whether the command the game's road runs now is a peer's, and then its
  // address and port (network order).
  virtual bool RunningCommandPeer(uint32_t& address, uint16_t& port) = 0;
  // The simulation's command sink, run under `workstation`.
  virtual const char* ExecuteCommand(uint8_t* memory, uint32_t size, const char* text, int press, int gate,
                                     int extra, int workstation) = 0;
};

// A model without stations, memory or simulation: every query answers
// none and every change is dropped. The workstation runs with it before
// the start-up installs its model; a model that knows only part of the
// interface derives from it.
class EmptyNetModel : public NetModel {
 public:
  int32_t StationCount() override { return 0; }
  NetStation Station(int32_t) override { return {}; }
  int32_t StationNumber(int32_t) override { return 0; }
  int32_t StationOfIdentity(int32_t, int32_t) override { return 0; }
  void SetControlMode(int32_t, int32_t) override {}
  uint8_t* Memory(uint32_t& size) override {
    size = 0;
    return nullptr;
  }
  const uint8_t* DrawnMemory(uint32_t& size) override {
    size = 0;
    return nullptr;
  }
  int32_t SimulatedSecond() override { return 0; }
  void SetLastSimulatedSecond(int32_t) override {}
  void FollowClock(int32_t) override {}
  uint32_t RepeaterMaster(uint32_t) override { return 0; }
  int32_t StationOfObject(uint32_t) override { return 0; }
  std::vector<int32_t> StationCodesOfObject(uint32_t) override { return {}; }
  std::string ObjectNameAt(uint32_t) override { return {}; }
  std::string BoardsData() override { return {}; }
  bool ApplyBoardsData(const uint8_t*, size_t) override { return false; }
  void ReceiveBellNotice(int32_t, uint8_t, int32_t) override {}
  void FetchAmmeterSamples() override {}
  void ReceiveDepotNotice(const DepotNotice&) override {}
  void ReceiveSidingMessage(const uint8_t*, size_t, uint32_t, uint16_t) override {}
  bool IsControlModeCommand(const char*) override { return false; }
  bool AdmitsPeerCommand(uint32_t, uint16_t, int32_t, const char*) override { return false; }
  bool RoadCommand(const char*, int, int, uint32_t, uint16_t) override { return false; }
  bool RunningCommandPeer(uint32_t&, uint16_t&) override { return false; }
  const char* ExecuteCommand(uint8_t*, uint32_t, const char*, int, int, int, int) override { return nullptr; }
};

// The installed model; a model without stations before InstallNetModel.
NetModel& TheNetModel();
void SetNetModel(NetModel* model);
