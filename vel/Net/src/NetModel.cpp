#include "Net/NetModel.h"

#include <atomic>

namespace {

// The workstation before the start-up installs the model: no station, no
// memory, no simulation.
class NoModel final : public NetModel {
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
  bool IsControlModeCommand(const char*) override { return false; }
  bool AdmitsPeerCommand(uint32_t, uint16_t, int32_t, const char*) override { return false; }
  bool RoadCommand(const char*, int, int, uint32_t, uint16_t) override { return false; }
  bool RunningCommandPeer(uint32_t&, uint16_t&) override { return false; }
  const char* ExecuteCommand(uint8_t*, uint32_t, const char*, int, int, int, int) override { return nullptr; }
};

NoModel g_none;
std::atomic<NetModel*> g_model{&g_none};

}  // namespace

NetModel& TheNetModel() { return *g_model.load(); }
void SetNetModel(NetModel* model) { g_model.store(model ? model : &g_none); }
