#include "TrnYards/YardState.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "Lgk/FaultFile.h"
#include "Simulate/TQueueQuery.h"
#include "TrnYards/PnpRecords.h"
#include "TrnYards/ShipYard.h"
#include "TrnYards/ShuntingWork.h"
#include "TrnYards/SidingRegistry.h"
#include "qzlib/error.h"
#include "qzlib/parse_error.h"
#include "qzlib/trace.h"
#include "wl/uicp.h"
#include "wl/msgbox.h"
#include "wl/window.h"

using namespace faultfile;

namespace {

constexpr const char* kSectionTitle = "Грузовые дворы:";
// The header is read to this many bytes at most.
constexpr size_t kHeaderBound = 63;

[[noreturn]] void Broken(const std::string& text) { throw ParseErrorFromText(text); }

// The fields of a yard record as they stand in the file.
struct YardRecord {
  bool notice = true;
  std::string name, key;
  int32_t counters[5] = {};
  std::vector<PNPmagazin::Entry> entries;
};

YardRecord ReadYardRecord(qz::ByteReader& in) {
  YardRecord record;
  uint8_t flag = 0;
  read_block(in, &flag, 1);
  record.notice = flag != 0;
  read_string(in, record.name);
  read_string(in, record.key);
  for (int32_t& counter : record.counters) counter = read_i32(in);
  const int32_t count = read_count(in);
  for (int32_t i = 0; i < count; ++i) {
    PNPmagazin::Entry entry;
    entry.time = read_i32(in);
    entry.number = read_i32(in);
    entry.kind = read_i32(in);
    read_string(in, entry.text);
    read_string(in, entry.wagons);
    record.entries.push_back(std::move(entry));
  }
  return record;
}

// The header text up to its zero byte (or 63 bytes); ParseError 101 without
// "ver=", 102 for another version.
void ReadHeader(qz::ByteReader& in) {
  char text[kHeaderBound + 1] = {};
  for (size_t i = 0; i < kHeaderBound; ++i) {
    read_block(in, &text[i], 1);
    if (text[i] == '\0') break;
  }
  const std::string header(text);
  const size_t at = header.find("ver=");
  if (at == std::string::npos) throw ParseErrorText(101);
  if (header.substr(at + 4) != kSidingSectionVersion) throw ParseErrorText(102);
}

// The front a work wagon belongs to in the plan: the one it stands on, else
// the one its target is. None refuses the restore.
int32_t PlanKey(PnpWagon& wagon) {
  int32_t kind = 0;
  const int32_t front = WagonFrontNumber(wagon, kind);
  if (front == 0) Broken("Разрушены данные в БД для ПНП");
  return front;
}

// The shunting plan and its timer from the wagons marked 2.
void RestoreWork(TDescrShipYard& yard, std::vector<PnpWagon>& work) {
  int32_t time = 0, firstFront = 0;
  // Per plan key and owner: the time and target of the first wagon.
  std::map<int32_t, int32_t> keyTimes;
  std::map<std::pair<int32_t, int32_t>, int32_t> stepTargets;
  std::vector<int32_t> keys;
  for (PnpWagon& wagon : work) {
    const int32_t key = PlanKey(wagon);
    if (!yard.FindFront(key)) Broken("Нарушение номера фронта ПНП");
    const int32_t at = wagon.EndTime();
    if (at != 0) {
      if (time == 0) {
        time = at;
        firstFront = key;
      } else if (at != time) {
        Broken("Нарушение порядка1 маневровой работы на ПНП");
      } else if (key != firstFront) {
        Broken("Нарушение порядка2 маневровой работы на ПНП");
      }
    }
    // A front's entry may hold a collection (to the exhibit track) and a
    // delivery (to the front): the target is compared within one track's
    // wagons, the time within the entry.
    const auto [timeAt, newKey] = keyTimes.emplace(key, at);
    const auto [targetAt, newStep] = stepTargets.emplace(std::make_pair(key, wagon.Owner()), wagon.Target());
    if ((!newKey && timeAt->second != at) || (!newStep && targetAt->second != wagon.Target()))
      Broken("Разрушение данных1 времени маневровой работы на ПНП");
    keys.push_back(wagon.address);
  }
  if (time == 0) Broken("Разрушение данных2 времени маневровой работы на ПНП");
  WorkPlan plan;
  if (!BuildPlan(yard, keys, plan)) Broken("Разрушены данные в БД для ПНП");
  yard.plan = std::move(plan);
  const int32_t now = TQueueQuery::Now();
  if (time < now) {
    // Saved while paused: the times are the seconds that were left. The
    // work window that would continue it on its closing is not part of
    // this program, so the work goes on at once and no siding stays held.
    ContinueWork(yard);
  } else {
    QueueFrontWork(yard, time - now);
  }
}

}  // namespace

std::string SidingSectionHeader(std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%d.%m.%y  %H:%M:%S", &utc);
  return std::string(kSectionTitle) + " time=" + stamp + " ver=" + kSidingSectionVersion;
}

bool PNPmagazin::Write(qz::ByteWriter& out) const {
  for (const int32_t counter : {loaded, unloaded, supplied, removed, idleSeconds}) out.I32(counter);
  write_count(out, entries.size());
  for (const Entry& entry : entries) {
    out.I32(entry.time);
    out.I32(entry.number);
    out.I32(entry.kind);
    write_string(out, entry.text);
    write_string(out, entry.wagons);
  }
  return true;
}

void PNPmagazin::Read(qz::ByteReader& in) {
  // Read whole before anything is taken: a damaged journal leaves the old.
  int32_t counters[5] = {};
  for (int32_t& counter : counters) counter = read_i32(in);
  std::vector<Entry> read;
  const int32_t count = read_count(in);
  for (int32_t i = 0; i < count; ++i) {
    Entry entry;
    entry.time = read_i32(in);
    entry.number = read_i32(in);
    entry.kind = read_i32(in);
    read_string(in, entry.text);
    read_string(in, entry.wagons);
    read.push_back(std::move(entry));
  }
  std::stable_sort(read.begin(), read.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
  loaded = counters[0];
  unloaded = counters[1];
  supplied = counters[2];
  removed = counters[3];
  idleSeconds = counters[4];
  entries = std::move(read);
  lastNumber = entries.empty() ? 0 : entries.back().number;
}

bool SaveYardState(const TDescrShipYard& yard, qz::ByteWriter& out) {
  const uint8_t flag = yard.completionNotice ? 1 : 0;
  write_block(out, &flag, 1);
  write_string(out, yard.name);
  write_string(out, yard.sidingKey);
  return yard.PNPmagazin::Write(out);
}

void RestoreYardState(TDescrShipYard& yard, qz::ByteReader& in) {
  uint8_t flag = 0;
  read_block(in, &flag, 1);
  const std::string name = read_string(in);
  const std::string key = read_string(in);
  if (name != yard.name || key != yard.sidingKey) Broken("Нарушение имени грузового двора " + name);
  yard.completionNotice = flag != 0;
  yard.PNPmagazin::Read(in);

  // The record store came back with the game: the tracks find their
  // pseudo-consists anew.
  yard.BindTracks();
  std::vector<PnpWagon> selected, work, cargo;
  for (auto& [number, front] : yard.fronts) {
    for (PnpWagon& wagon : front.wagons) {
      const int32_t mark = wagon.Mark(), state = wagon.State();
      const bool inTask = mark == 1 || mark == 2, inCargo = state == 1 || state == 2;
      if (inTask && inCargo) Broken("Нарушены признаки грузовой и маневровой работы");
      if (mark == 1) selected.push_back(wagon);
      if (mark == 2) work.push_back(wagon);
      if (mark == 0 && inCargo) cargo.push_back(wagon);
    }
  }
  for (auto& [number, track] : yard.exhibitTracks) {
    for (PnpWagon& wagon : track.wagons) {
      if (wagon.Mark() == 1) selected.push_back(wagon);
      if (wagon.Mark() == 2) work.push_back(wagon);
    }
  }
  yard.plan.clear();
  if (!work.empty()) {
    if (!selected.empty()) Broken("Разрушены данные по ПНП");
    RestoreWork(yard, work);
  }
  const int32_t now = TQueueQuery::Now();
  for (const PnpWagon& wagon : cargo)
    if (wagon.EndTime() <= now) Broken("Нарушение времени грузовой операции на ПНП");
  for (const PnpWagon& wagon : cargo) QueueCargoOperationEnd(wagon.address, wagon.EndTime() - now);
}

bool SaveSidings(qz::ByteWriter& out) {
  const std::string header = SidingSectionHeader(std::time(nullptr));
  write_block(out, header.c_str(), header.size() + 1);
  bool all = true;
  for (auto& [code, station] : SidingRegistry())
    for (auto& [name, yard] : station.sidings) all = SaveYardState(yard, out) && all;
  return all;
}

bool LoadSidings(qz::ByteReader& in) {
  try {
    ReadHeader(in);
    for (auto& [code, station] : SidingRegistry())
      for (auto& [name, yard] : station.sidings) RestoreYardState(yard, in);
    return true;
  } catch (const ParseError& error) {
    const std::string text = ParseErrorAtLine(error);
    LogError("%s: %s", kSidingSectionBoxTitle, text.c_str());
    wl::MessageBox(wl::kNoHandle, Cp1251ToUi(text).c_str(), Cp1251ToUi(kSidingSectionBoxTitle).c_str(),
                   wl::MB_OK | wl::MB_ICONHAND | wl::MB_TASKMODAL | wl::MB_TOPMOST);
    return false;
  }
}

bool CheckSidings(qz::ByteReader& in, std::string& error) {
  try {
    ReadHeader(in);
    for (auto& [code, station] : SidingRegistry())
      for (size_t i = 0; i < station.sidings.size(); ++i) ReadYardRecord(in);
    return true;
  } catch (const ParseError& e) {
    error = ParseErrorAtLine(e);
    return false;
  }
}
