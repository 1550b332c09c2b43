#include "Uart/FieldPartners.h"

namespace {
// Before the start-up installs the partners: nothing is executed or shown.
class NoPartners final : public UartFieldPartners {
 public:
  bool ExecuteCodeWord(uint32_t, std::string& message) override {
    message = "телеуправление не подключено";
    return false;
  }
  bool ExecuteStationCode(int32_t, uint32_t, std::string& message) override {
    message = "телеуправление не подключено";
    return false;
  }
  void TraktReceipt(int, int32_t, uint16_t, uint32_t, uint16_t) override {}
  void TractCheckFeed(int32_t, int32_t, int, const uint8_t*, size_t, int) override {}
  void TractCheckRefresh(int32_t) override {}
  void SetStationActive(int32_t, bool) override {}
  bool StationTracked(int32_t) override { return false; }
  void TrainGraphAction(uint32_t, uint32_t, int32_t) override {}
  void LogicAlarm(int32_t, bool) override {}
  void TraktConfigReport(int32_t, uint16_t, const uint8_t*, size_t) override {}
  void RelayBoardReport(int32_t, const RelayBoardTable&) override {}
  int32_t StationIndexByCode(int32_t) override { return 0; }
  bool DecodeRouteCommandText(const char*, int32_t, UartTuRecord&) override { return false; }
  bool DecodeSwitchCommandText(const char*, int32_t, UartTuRecord&) override { return false; }
  void ExecuteTuCommand(int32_t, const UartTuRecord&, int) override {}
  std::vector<DialogTrainUnit> TrainUnits() override { return {}; }
  void StationPollCodes(int32_t, uint8_t (&codes)[4]) override { codes[0] = codes[1] = codes[2] = codes[3] = 0; }
};

UartFieldPartners*& Installed() {
  static UartFieldPartners* partners = nullptr;
  return partners;
}
}  // namespace

void UartSetFieldPartners(UartFieldPartners* partners) { Installed() = partners; }

UartFieldPartners& UartPartners() {
  static NoPartners none;
  UartFieldPartners* p = Installed();
  return p ? *p : none;
}
