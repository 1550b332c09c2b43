// The teacher's server of the road tests as a process of its own: the
// sample polygon's model in the server exchange mode, with the fault
// service, a unit on Березино's track IП, a wagon of a siding's
// pseudo-consist at Березино, a fault on Березино's switch 1 with
// one event, and a client table whose row 1 is the peer 127.0.0.1 (a pupil,
// exchange port 5000) with control of every station but Березино (view
// only there). Prints "STARTED" with the fixture's numbers, then answers
// lines on its standard input:
//   STATE       the model memory and the other blocks of the game state,
//               the records, the timed-command queue, the objects' flag
//               words and the red caps, as
//               one hexadecimal digest
//   RIGHTS n    row 1's rights byte on Березино becomes n
//   NOROW       row 1 is emptied (the peer is in the table no more)
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultEvent.h"
#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Lgk/Heaven.h"
#include "Net/ClientRights.h"
#include "Net/GameStateSave.h"
#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/ModelLock.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/RedCaps.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "sample_model.h"

namespace {

constexpr int32_t kBerezino = 1;
constexpr int32_t kUnitNumber = 2401;

uint64_t Fnv(uint64_t h, const std::string& bytes) {
  for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Hex(uint64_t h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

constexpr uint64_t kFnvStart = 1469598103934665603ull;

// The fault block's and the yards' first lines stamp the wall time of their
// writing ("<name>: time=dd.mm.yy  HH:MM:SS"): left out, so that a second
// passing between two digests is no change of the game.
std::string WithoutFaultStamp(std::string state) {
  for (const std::string mark : {"Неисправности: time=", "Грузовые дворы: time="}) {
    const size_t at = state.find(mark);
    if (at == std::string::npos) continue;
    const size_t from = at + mark.size();
    const size_t n = std::min<size_t>(18, state.size() - from);
    state.replace(from, n, n, ' ');
  }
  return state;
}

// The digests of what a call may change, each named, so that a difference
// says where it lies.
std::string Digest() {
  std::string out = "game " + Hex(Fnv(kFnvStart, WithoutFaultStamp(ComposeCurrentGameState())));
  out += " records " + Hex(Fnv(kFnvStart, recstore::ContentsImage()));
  TimedCommandQueue& queue = TimedCommandQueue::Instance();
  uint64_t h = Fnv(kFnvStart, std::to_string(queue.Size()));
  uint64_t flags = kFnvStart;
  for (uint32_t index = 1; index <= 0xFFFF; ++index) {
    const uint32_t object = ObjectDbaByIndex(static_cast<uint16_t>(index));
    if (object == 0) continue;
    for (const TimedCommandKind kind : queue.KindsOfObject(static_cast<int32_t>(object)))
      h = Fnv(h, std::to_string(object) + ":" + std::to_string(static_cast<int>(kind)));
    // The objects' flag words (marks, locks).
    const o_base element(static_cast<recstore::DbAddr>(object));
    if (element.Address() != 0 && element.HARD_POS >= 1)
      flags = Fnv(flags, std::to_string(ObjectFlagWord(static_cast<uint16_t>(element.HARD_POS))));
  }
  out += " queue " + Hex(h) + " flags " + Hex(flags);
  uint64_t caps = kFnvStart;
  for (int station = 1; station <= SeGlobal().StationCount(); ++station) {
    char names[4096] = {};
    const size_t n = RedCapList::Instance().CopyNames(station, names, sizeof names);
    caps = Fnv(caps, std::string(names, n) + std::to_string(RedCapList::Instance().Version(station)));
  }
  return out + " caps " + Hex(caps);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !LoadSampleModel(argv[1])) return 4;
  SetExchangeMode(Exchange::Server);
  StartFaultService();
  SimSecond() = 1000;

  // A unit on Березино's main track.
  recstore::PeRec unit{};
  unit.NOMER_PE = kUnitNumber;
  unit.G_PE = unit.H_PE = FindObjectRecordByName("IП\x01");
  int32_t unitAddress = 0;
  if (unit.G_PE == 0 ||
      rpcdbNewRecord(&unitAddress, recstore::PE_REC, sizeof unit, reinterpret_cast<const char*>(&unit)) != 1)
    return 5;
  // A wagon on a track of Березино's siding: a member of its pseudo-consist
  // (unit type 12, the siding key in INDEX_PE, whose last byte is the
  // station number).
  recstore::PeRec yard{};
  yard.TIP_PE = 12;
  const std::string key = std::string("ПНП1") + static_cast<char>(kBerezino);
  std::memcpy(yard.INDEX_PE, key.data(), std::min(key.size(), sizeof yard.INDEX_PE - 1));
  recstore::WagRec car{};
  car.NOMER_WAG = 20000101;
  int32_t yardAddress = 0, wagonAddress = 0;
  if (rpcdbNewRecord(&yardAddress, recstore::PE_REC, sizeof yard, reinterpret_cast<const char*>(&yard)) != 1 ||
      rpcdbNewRecord(&wagonAddress, recstore::WAG_REC, sizeof car, reinterpret_cast<const char*>(&car)) != 1 ||
      recstore::SetCurrentOwner(recstore::WL_SET, static_cast<recstore::DbAddr>(yardAddress)) != recstore::kOk ||
      recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(wagonAddress)) != recstore::kOk ||
      recstore::Connect(recstore::WL_SET) != recstore::kOk)
    return 7;
  // A fault on the control button of switch 1 of Березино, under way, with
  // one event.
  const recstore::DbAddr sw = FindObjectRecordByName("!1\x01");
  FaultManagerFacade* faults = GetFaultManager();
  // Switch 2 for the crank throw.
  const recstore::DbAddr free = FindObjectRecordByName("2\x01");
  if (sw == 0 || free == 0 || faults == nullptr) return 6;
  const int32_t fault = faults->Manager().Add(BlankFault_t("Тест", "", static_cast<int32_t>(sw), 1000), 0);
  faults->ScheduleStart(1000, fault);
  faults->Tick(1000);
  const int32_t event = faults->Manager().AddEvent(fault, FaultEvent::Screen("Событие"));

  // The teacher's own row 0 and the pupil's row 1.
  ClientTable& table = ClientTable::Instance();
  ClientRecordView own;
  own.roleName = "Преподаватель";
  own.roleType = kServerWorkstationNumber;
  own.connected = true;
  table.Add(MakeClientRecord(own));
  ClientRecordView pupil;
  pupil.roleName = "ДСП";
  pupil.address = htonl(INADDR_LOOPBACK);
  pupil.port = htons(5000);
  pupil.roleType = 1;
  pupil.connected = true;
  table.Add(MakeClientRecord(pupil));
  const size_t stations = static_cast<size_t>(SeGlobal().StationCount());
  table.ResetRights(2, stations);
  for (size_t s = 0; s < stations; ++s) {
    table.SetRightsAt(0, s, kRightView | kRightDirect | kRightDispatcher);
    table.SetRightsAt(1, s, s + 1 == kBerezino ? kRightView : kRightView | kRightDirect | kRightControlRole);
  }

  if (RpcServerStart() != 0) return 3;
  std::printf("STARTED %d %d %d %u %u %d\n", static_cast<int>(unitAddress), static_cast<int>(fault),
              static_cast<int>(event), static_cast<unsigned>(sw), static_cast<unsigned>(free),
              static_cast<int>(wagonAddress));
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string answer = "OK";
    {
      CNetFuncSync sync;
      if (!sync.Open()) {
        answer = "CLOSED";
      } else if (line == "STATE") {
        answer = Digest();
      } else if (line.rfind("RIGHTS ", 0) == 0) {
        table.SetRightsAt(1, kBerezino - 1, static_cast<uint8_t>(std::stoi(line.substr(7))));
      } else if (line == "NOROW") {
        table.Set(1, ClientTable::Record{});
      } else {
        answer = "?";
      }
    }
    std::printf("%s\n", answer.c_str());
    std::fflush(stdout);
  }
  _exit(0);
}
