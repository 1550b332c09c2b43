// Train-graph thread records, each followed by its used events, as a file
// or a peer hands them over, taken into the graph of a game of their own:
// what was taken writes out to records that read back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "fuzz_support.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"

namespace {

// Reads threads until the input ends or fails; returns how many were taken.
int32_t ReadThreads(qz::ByteReader& in, Vect_thread& v) {
  std::vector<HemEvent> events;
  while (!in.AtEnd()) {
    HemThread t;
    if (!ReadThreadRecord(in, t)) break;
    if (!ReadEventRecords(in, int64_t(t.fact) + t.predict, events)) break;
    const int32_t index = v.AddRaw(t, true);
    if (index < 0) continue;
    FUZZ_CHECK(v.LoadEvents(index, events, t.fact));
  }
  return v.Count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameSlots game;
  game.Install();
  THemGlobal& graph = HEM_global();
  Vect_thread& first = graph.vReal;
  qz::ByteReader in(data, size);
  ReadThreads(in, first);

  qz::ByteWriter out;
  for (int32_t i = 0; i < first.Count(); ++i) {
    const HemThread* t = first.At(i);
    WriteThreadRecord(out, *t);
    WriteEventRecords(out, first.Events(i));
  }
  // The same threads again, into another vector of the graph, keeping the
  // ids the first one holds.
  Vect_thread& second = graph.vASOUP;
  qz::ByteReader again(out.Out());
  FUZZ_CHECK(ReadThreads(again, second) == first.Count());
  FUZZ_CHECK(again.AtEnd());
  FUZZ_CHECK(second.EventCount() == first.EventCount());
  for (int32_t i = 0; i < first.Count(); ++i) {
    FUZZ_CHECK(second.At(i)->ThId == first.At(i)->ThId);
    const auto a = first.Events(i), b = second.Events(i);
    FUZZ_CHECK(a.size() == b.size());
    for (size_t k = 0; k < a.size(); ++k) FUZZ_CHECK(a[k] == b[k]);
  }
  return 0;
}
