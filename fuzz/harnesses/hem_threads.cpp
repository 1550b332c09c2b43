// Train-graph thread records, each followed by its used events, as a file
// or a peer hands them over: what was taken into a thread vector writes out
// to records that read back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Hem/HemRecords.h"
#include "Hem/Idtf.h"
#include "Hem/VectThread.h"
#include "fuzz_support.h"
#include "qzlib/ByteImage.h"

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
  Idtf_t ids;
  Vect_thread first(ids);
  qz::ByteReader in(data, size);
  ReadThreads(in, first);

  qz::ByteWriter out;
  for (int32_t i = 0; i < first.Count(); ++i) {
    const HemThread* t = first.At(i);
    WriteThreadRecord(out, *t);
    WriteEventRecords(out, first.Events(i));
  }
  Vect_thread second(ids);
  qz::ByteReader again(out.Out());
  FUZZ_CHECK(ReadThreads(again, second) == first.Count());
  FUZZ_CHECK(again.AtEnd() || first.Count() == 0);
  FUZZ_CHECK(second.EventCount() == first.EventCount());
  for (int32_t i = 0; i < first.Count(); ++i) {
    FUZZ_CHECK(second.At(i)->ThId == first.At(i)->ThId);
    const auto a = first.Events(i), b = second.Events(i);
    FUZZ_CHECK(a.size() == b.size());
    for (size_t k = 0; k < a.size(); ++k) FUZZ_CHECK(a[k] == b[k]);
  }
  return 0;
}
