#pragma once
// A record of what the channel layer told its partners above it, installed
// the way the shell installs its own (UartSetFieldPartners), for the tests
// of the command routing, the link watch, the Trakt frames and the
// train-information sender.
#include <cstring>
#include <string>
#include <vector>

#include "Uart/FieldPartners.h"

struct RecordedPartners final : UartFieldPartners {
  struct Action {
    uint32_t action;
    uint32_t object;
    int32_t moment;
  };
  struct Receipt {
    int status;
    int32_t result;
    uint16_t sender;
    uint32_t word;
    uint16_t receiver;
  };
  struct Feed {
    int32_t station;
    int32_t index;
    std::vector<uint8_t> bytes;
    int plane;
  };

  // What the telecontrol answers: the words and codes it knows.
  std::vector<uint32_t> knownWords;
  std::string failureText = "Нулевая команда";
  std::vector<uint32_t> executedWords;
  std::vector<std::pair<int32_t, uint32_t>> executedCodes;
  std::vector<Receipt> receipts;
  std::vector<Feed> feeds;
  std::vector<int32_t> refreshed;
  std::vector<std::pair<int32_t, bool>> activity;
  std::vector<int32_t> tracked;
  std::vector<Action> actions;
  std::vector<std::pair<int32_t, bool>> alarms;
  std::vector<DialogTrainUnit> units;
  uint8_t pollCodes[4] = {};
  // Record addresses that stand for others, and the states sent to the
  // layout by model-memory index.
  std::vector<std::pair<uint32_t, uint32_t>> redirections;
  std::vector<std::pair<int32_t, int32_t>> layoutSends;
  // The relay-board tables handed on, with their stations.
  std::vector<std::pair<int32_t, RelayBoardTable>> relayTables;
  // The Neman intake's telecontrol: station numbers by code, the route and
  // switch texts it knows (a text's record has its first byte set to the
  // text's position + 1 and key fields as given), and what was executed.
  struct NamedCommand {
    std::string text;
    uint32_t key0;
    uint32_t key1;
  };
  std::vector<std::pair<int32_t, int32_t>> stationCodes;
  std::vector<NamedCommand> routes;
  std::vector<NamedCommand> switches;
  struct Executed {
    int32_t station;
    UartTuRecord record;
    int priority;
  };
  std::vector<Executed> executed;
  std::vector<std::string> decodedTexts;

  bool Knows(uint32_t w) const {
    for (uint32_t k : knownWords)
      if (k == w) return true;
    return false;
  }
  bool ExecuteCodeWord(uint32_t word, std::string& message) override {
    if (!Knows(word)) {
      message = failureText;
      return false;
    }
    executedWords.push_back(word);
    return true;
  }
  bool ExecuteStationCode(int32_t station, uint32_t code, std::string& message) override {
    if (!Knows(code)) {
      message = "Команда в базе не найдена";
      return false;
    }
    executedCodes.emplace_back(station, code);
    return true;
  }
  void TraktReceipt(int status, int32_t result, uint16_t sender, uint32_t word, uint16_t receiver) override {
    receipts.push_back({status, result, sender, word, receiver});
  }
  void TractCheckFeed(int32_t station, int32_t index, int, const uint8_t* data, size_t length, int plane) override {
    feeds.push_back({station, index, std::vector<uint8_t>(data, data + length), plane});
  }
  void TractCheckRefresh(int32_t station) override { refreshed.push_back(station); }
  void SetStationActive(int32_t station, bool active) override { activity.emplace_back(station, active); }
  bool StationTracked(int32_t station) override {
    for (int32_t s : tracked)
      if (s == station) return true;
    return false;
  }
  void TrainGraphAction(uint32_t action, uint32_t object, int32_t moment) override {
    actions.push_back({action, object, moment});
  }
  void LogicAlarm(int32_t station, bool up) override { alarms.emplace_back(station, up); }
  void TraktConfigReport(int32_t, uint16_t, const uint8_t*, size_t) override {}
  void RelayBoardReport(int32_t station, const RelayBoardTable& table) override {
    relayTables.emplace_back(station, table);
  }
  int32_t StationIndexByCode(int32_t code) override {
    for (const auto& [c, station] : stationCodes)
      if (c == code) return station;
    return 0;
  }
  static bool Decode(const std::vector<NamedCommand>& known, const char* text, UartTuRecord& record) {
    for (size_t i = 0; i < known.size(); ++i) {
      if (known[i].text != text) continue;
      record = UartTuRecord{};
      record[0] = static_cast<uint8_t>(i + 1);
      std::memcpy(&record[16], &known[i].key0, 4);
      std::memcpy(&record[20], &known[i].key1, 4);
      return true;
    }
    return false;
  }
  bool DecodeRouteCommandText(const char* text, int32_t, UartTuRecord& record) override {
    decodedTexts.push_back(std::string("route:") + text);
    return Decode(routes, text, record);
  }
  bool DecodeSwitchCommandText(const char* text, int32_t, UartTuRecord& record) override {
    decodedTexts.push_back(std::string("switch:") + text);
    return Decode(switches, text, record);
  }
  void ExecuteTuCommand(int32_t station, const UartTuRecord& record, int priority) override {
    executed.push_back({station, record, priority});
  }
  std::vector<DialogTrainUnit> TrainUnits() override { return units; }
  void StationPollCodes(int32_t, uint8_t (&codes)[4]) override { std::memcpy(codes, pollCodes, 4); }
  uint32_t CurrentObject(uint32_t address) override {
    for (const auto& [from, to] : redirections)
      if (from == address) return to;
    return address;
  }
  void LayoutSend(int32_t index, int32_t state) override { layoutSends.emplace_back(index, state); }
};

// Installs the record for the scope of a test.
struct PartnersInstalled {
  explicit PartnersInstalled(RecordedPartners& p) { UartSetFieldPartners(&p); }
  ~PartnersInstalled() { UartSetFieldPartners(nullptr); }
};
