#pragma once
// What a command may change of a workstation's model, part by part, as one
// line of digests (FNV-1a): the model memory's arrays with the blink list,
// the flag words, the timed commands of the switches, the red caps, the
// route requests, the held buttons, the record store's contents and the
// event protocol's records. The
// test server prints it when asked, so that a test sees the server's model
// change or stay byte for byte.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/HeldButtons.h"
#include "qzlib/EventPro.h"
#include "interlocking/RedCaps.h"
#include "interlocking/Routes.h"
#include "recstore/engine.h"

class ImageDigest {
 public:
  void Add(const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void AddVector(const std::vector<T>& v) {
    const uint64_t n = v.size();
    Add(&n, sizeof n);
    if (!v.empty()) Add(v.data(), v.size() * sizeof(T));
  }
  void AddText(const std::string& s) { AddVector(std::vector<char>(s.begin(), s.end())); }
  std::string Text() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash_));
    return out;
  }

 private:
  uint64_t hash_ = 1469598103934665603ull;
};

inline std::string ModelImageLine() {
  ModelMemory& memory = ModelMemory::Instance();
  ImageDigest mem, flags, timed, caps, routes, held, store, events;
  for (auto* a : {&memory.Live(), &memory.Processed(), &memory.Painted(), &memory.Display(), &memory.BitCounts(),
                  &memory.Tracking(), &memory.ExportFlags()})
    mem.AddVector(*a);
  mem.AddVector(memory.BlinkList());
  for (uint32_t i = 1; i < memory.Count(); ++i) {
    const int32_t word = ObjectFlagWord(static_cast<uint16_t>(i));
    flags.Add(&word, sizeof word);
    const o_base element(memory.RecordAddresses()[i]);
    if (element.Address() != 0 && element.OBJ_NATURE == 4 && element.HARD_POS == static_cast<int16_t>(i))
      timed.AddVector(TimedCommandQueue::Instance().KindsOfObject(static_cast<int32_t>(element.Address())));
  }
  const uint64_t timedCount = TimedCommandQueue::Instance().Size();
  timed.Add(&timedCount, sizeof timedCount);
  for (int station = 1; station <= SeGlobal().StationCount(); ++station) {
    char names[1024] = {};
    const size_t n = RedCapList::Instance().CopyNames(station, names, sizeof names);
    caps.AddText(std::string(names, n));
    const int32_t version = RedCapList::Instance().Version(station);
    caps.Add(&version, sizeof version);
  }
  const uint64_t requests[] = {RouteRequestList().size(), AutoActionList().size()};
  routes.Add(requests, sizeof requests);
  for (const ButtonPromptHolded& b : HeldButtonList::Instance().Entries()) held.AddText(b.Name());
  store.AddText(recstore::ContentsImage());
  const EventPro& protocol = EventPro::Instance();
  const int64_t records[] = {protocol.RecordCount(), protocol.BufferedCount(), protocol.WriteIndex()};
  events.Add(records, sizeof records);
  return "memory=" + mem.Text() + " flags=" + flags.Text() + " timed=" + timed.Text() + " caps=" + caps.Text() +
         " routes=" + routes.Text() + " held=" + held.Text() + " store=" + store.Text() + " events=" + events.Text();
}

// The parts in which two image lines differ, for a failure message.
inline std::string ImageDifference(const std::string& a, const std::string& b) {
  std::string parts;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const size_t ei = a.find(' ', i), ej = b.find(' ', j);
    const std::string pa = a.substr(i, ei - i), pb = b.substr(j, ej - j);
    if (pa != pb) parts += (parts.empty() ? "" : ", ") + pa.substr(0, pa.find('='));
    if (ei == std::string::npos || ej == std::string::npos) break;
    i = ei + 1;
    j = ej + 1;
  }
  return parts;
}
