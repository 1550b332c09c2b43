// Tracking reports with any values, as the channels and the observers may
// hand them over, taken into the executed graph of a game of their own:
// no value stops the program, the threads' counts stay within their runs,
// and the number-change setting's parser takes any text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "empty_settings.h"
#include "fuzz_support.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(UseEmptySettings());
  GameSlots game;
  game.Install();
  THemGlobal& graph = HEM_global();
  qz::ByteReader in(data, size);
  // The first byte: the length of a number-change setting text.
  const uint8_t textLength = in.U8();
  std::string text(textLength, '\0');
  in.Bytes(text.data(), text.size());
  if (!in.ok()) return 0;
  std::vector<HemNumberChange> changes;
  if (!HemParseNumberChanges(text.c_str(), changes)) FUZZ_CHECK(changes.empty());
  // Then reports of 26 bytes: action, unit, moment, station, park, way,
  // the unit's kind and whether the place is known.
  while (!in.AtEnd()) {
    const uint32_t action = in.U32();
    const int32_t unit = in.I32(), moment = in.I32(), esr = in.I32(), park = in.I32(), way = in.I32();
    const uint8_t kind = in.U8(), placed = in.U8();
    if (!in.ok()) break;
    HemReport r;
    r.action = action % 128;
    r.unit = unit % 8;
    r.object = 1;
    r.moment = moment;
    r.unitType = kind % 12;
    r.ident.type_pe = kind % 12;
    r.placed = placed & 1;
    r.place.esr = esr % 4;
    r.place.park = park % 4;
    r.place.way = way;
    r.place.stationNumber = placed >> 1;
    HemTakeReport(graph, r, moment);
  }
  Vect_thread& v = graph.vReal;
  int64_t slots = 0;
  for (int32_t i = 0; i < v.Count(); ++i) {
    const HemThread* t = v.At(i);
    FUZZ_CHECK(t->fact >= 0 && t->predict >= 0 && t->reserv >= 0);
    slots += int64_t(t->fact) + t->predict + t->reserv;
    for (const HemEvent& e : v.Events(i)) HemDescribeEvent(e);
  }
  FUZZ_CHECK(slots == v.EventCount());
  return 0;
}
