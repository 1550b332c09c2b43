#include "Uart/GroupTable.h"

#include <algorithm>

#include "qzlib/error.h"
#include "qzlib/trace.h"

std::vector<UartGroupEntry> UartBuildGroupTable(const std::vector<UartStationGroups>& stations) {
  std::vector<UartGroupEntry> out;
  // Stations counted in 32 bits: a polygon may hold more than 255.
  for (int32_t s = 0; s < static_cast<int32_t>(stations.size()); ++s) {
    const UartStationGroups& st = stations[static_cast<size_t>(s)];
    int32_t p = 0;
    for (int i = 0; i < 4 && st.groups[i] != 0; ++i) {
      const int g = st.groups[i];
      while (out.size() < static_cast<size_t>(g) + 1)
        out.push_back({kTsUnbounded - static_cast<int32_t>(out.size()), 0, kTsUnbounded});
      out[static_cast<size_t>(g)] = {s - g + 1, p, kTsUnbounded};
      // The previous group's last block, made a count below.
      if (i > 0) out[st.groups[i - 1]].blocks = p - 1;
      p += static_cast<int8_t>(st.sizes[i]) - 1;
    }
  }
  for (UartGroupEntry& e : out)
    if (e.blocks != kTsUnbounded) e.blocks = e.blocks - e.firstBlock + 1;
  return out;
}

namespace {
constexpr int kSlots = 4096;

struct StationSlots {
  int32_t subscriber;
  int32_t blocks = -1;
  std::vector<int32_t> slot = std::vector<int32_t>(kSlots, -1);
};

struct Candidate {
  UartWatchRecord record;
  int32_t stationIndex;
  int32_t firstBlock;
  int32_t endBlock;
};
}  // namespace

std::vector<UartWatchRecord> UartBuildLinkWatch(const std::vector<UartStationGroups>& stations,
                                                const std::vector<UartGroupEntry>& groups,
                                                const std::map<uint16_t, TsTable>& tables) {
  const int64_t n = static_cast<int64_t>(stations.size());
  std::vector<StationSlots> slots(stations.size());
  for (size_t i = 0; i < stations.size(); ++i) {
    slots[i].subscriber = static_cast<int32_t>(i) + 1;
    if (!(stations[i].code >= 700 && stations[i].code <= 799)) slots[i].slot[0] = static_cast<int32_t>(i);
  }
  for (size_t g = 1; g < groups.size(); ++g) {
    const UartGroupEntry& e = groups[g];
    if (e.offset == 0 && e.firstBlock == 0) continue;
    const int64_t s = static_cast<int64_t>(e.offset) + static_cast<int64_t>(g) - 1;
    if (s < 0 || s >= n) continue;
    int64_t a = e.firstBlock;
    if (a & 1) ++a;
    if (a >= kSlots || a < 0) {
      D_Xprintf& trace = DebugTrace();
      trace.PrintFmt(" ошибка переадресации %s %d ", "uart_ini", __LINE__);
      continue;
    }
    slots[static_cast<size_t>(s)].slot[static_cast<size_t>(a)] = static_cast<uint8_t>(g - 1);
  }
  for (const auto& [subscriber, table] : tables) {
    const int64_t i = static_cast<int64_t>(subscriber) - 1;
    if (i < 0 || i >= n || table.intervals.empty()) continue;
    const TsInterval& t = table.intervals.front();
    const int32_t firstBlock = (t.first & ~7) / 64;
    const int32_t endBlock = (((t.end + 7) & ~7) + 63) / 64;
    StationSlots& st = slots[static_cast<size_t>(i)];
    int32_t blocks = endBlock - firstBlock;
    if (blocks > kSlots) {
      LogError("Контроль связи: станция %d занимает %d блоков ТС, учтены %d", static_cast<int>(i) + 1, blocks, kSlots);
      blocks = kSlots;
    }
    st.blocks = std::max(st.blocks, blocks);
  }
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < slots.size(); ++i) {
    const StationSlots& st = slots[i];
    for (int32_t j = 0; j < st.blocks; ++j) {
      if (st.slot[static_cast<size_t>(j)] < 0) continue;
      int32_t end = j + 1;
      while (end < st.blocks && st.slot[static_cast<size_t>(end)] < 0) ++end;
      Candidate c;
      c.record.station = st.subscriber;
      c.record.subscriber = st.slot[static_cast<size_t>(j)];
      c.stationIndex = static_cast<int32_t>(i);
      c.firstBlock = j;
      c.endBlock = end;
      candidates.push_back(c);
      j = end - 1;
    }
  }
  auto find = [&](int64_t stationIndex, int32_t block) -> Candidate* {
    for (Candidate& c : candidates)
      if (c.stationIndex == stationIndex && block >= c.firstBlock && block < c.endBlock) return &c;
    return nullptr;
  };
  for (const auto& [subscriber, table] : tables) {
    const int64_t m = static_cast<int64_t>(subscriber) - 1;
    for (const TsInterval& t : table.intervals) {
      int32_t block = t.first / 64;
      Candidate* c = find(m, block);
      if (!c) continue;
      for (int32_t a = t.first; a < t.end; ++a) {
        if (a / 64 != block) {
          block = a / 64;
          c = find(m, block);
        }
        if (!c) continue;
        const int32_t object = t.Binding(a)->object;
        if (object <= 0) continue;
        UartWatchRecord& r = c->record;
        if (r.firstObject < 0) r.firstObject = r.lastObject = object;
        else if (object == r.lastObject + 1) r.lastObject = object;
        else if (object == r.lastObject) continue;
        else if (object == r.firstObject - 1) r.firstObject = object;
        else SystemFailureAt("A", "uart_ini", __LINE__);
      }
    }
  }
  std::vector<UartWatchRecord> out;
  for (Candidate& c : candidates) {
    c.record.expectedBits = (c.endBlock - c.firstBlock) * 8;
    out.push_back(c.record);
  }
  return out;
}

std::vector<UartWatchRecord>& UartLinkWatchRecords() {
  static std::vector<UartWatchRecord> records;
  return records;
}
