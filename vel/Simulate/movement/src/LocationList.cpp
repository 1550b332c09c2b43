// The train location list: the executed train graph's paths with their
// units' places.
#include "movement/LocationList.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "UnitStore.h"
#include "movement/CPe.h"

namespace {

constexpr size_t kLineWidth = 80;
// A span's name is cut so that its line does not grow beyond this.
constexpr size_t kLongestPlaceLine = 100;
// The mark bits of a path's identification.
constexpr uint32_t kMarkBits = 0x0F;

// Names the place by the section in G_PE, or by the one in H_PE when G_PE is 0. An unreadable unit
// or section record gives an empty text, so the caller's line then ends right after its verb.
std::string UnitPlace(int32_t address, size_t lineSoFar) {
  recstore::PeRec unit{};
  if (!ReadUnitRecord(static_cast<recstore::DbAddr>(address), unit)) return {};
  const recstore::DbAddr section = unit.G_PE != 0 ? unit.G_PE : unit.H_PE;
  if (section == 0) return "в скрытой зоне отслеживания";
  recstore::ObjRec object{};
  if (!ReadMemberRecord(section, object)) return {};
  if (object.OBJ_NATURE == 1 && object.OBJTYPE == 1) {
    int32_t first = 0, second = 0;
    if (!SpanStationsOfObject(section, first, second)) return {};
    std::string text = "на перегоне ";
    text += StationPairText(first, second);
    // A line of 40 bytes leaves 60 for the span's text, one of 100 or more leaves none. The
    // comparison comes first because the subtraction is unsigned and would wrap.
    const size_t room = kLongestPlaceLine > lineSoFar ? kLongestPlaceLine - lineSoFar : 0;
    return text.substr(0, room);
  }
  const size_t length = strnlen(object.OBJNAME, sizeof object.OBJNAME);
  // The last character of the object's name serves as the station number; the cast keeps codes
  // above 127 from turning negative.
  const char* name = length > 0 ? StationShortRecord(static_cast<uint8_t>(object.OBJNAME[length - 1])) : nullptr;
  return std::string("на станции ") + (name != nullptr ? name : "");
}

// The moment the unit of the path was forgotten, else of its latest event
// with a moment; 0 for none.
time_t LeavingMoment(std::span<const HemEvent> events) {
  time_t fallback = 0;
  // Runs from the newest event back. A forget event wins even over later events that have a
  // moment, so the fallback is only remembered until the whole list has been searched.
  for (size_t i = events.size(); i-- > 0;) {
    if (events[i].Cat == ha_FORGET) return events[i].Moment;
    if (fallback == 0 && events[i].Moment != 0) fallback = events[i].Moment;
  }
  return fallback;
}

}  // namespace

bool TrainNumberSelected(int32_t selection, int32_t n) {
  // Selections above 0 or below -3 ask for one exact number, those from 0 to -3 for a class.
  // Between -2 and -1, number 500 passes only -2, 2000 only -1, and 1000 passes both.
  if (selection > 0 || selection < -3) return n == selection;
  switch (selection) {
    case 0: return n == 0;
    case -3: return n != 0;
    case -2: return n != 0 && (n <= 1000 || (n >= 6000 && n <= 7000));
    default: return n != 0 && !(n >= 1 && n <= 999) && !(n >= 6001 && n <= 6999);
  }
}

std::string TrainMarksText(uint32_t flags) {
  std::string text;
  if ((flags & 8) != 0) text += "Н";
  if ((flags & 1) != 0) text += "ВМ";
  if ((flags & 2) != 0) text += "Т";
  if ((flags & 4) != 0) text += "Д";
  return text;
}

std::string PeLocationText(int32_t selection, time_t from, time_t to) {
  if (to == 0) to = std::numeric_limits<time_t>::max();
  std::string list;
  Vect_thread& paths = HEM_global().vReal;
  for (int32_t i = 0; i < paths.Count(); ++i) {
    const HemThread& path = *paths.At(i);
    // 0 passes this range test: it stands for a unit that has left the tracking zone and gets the
    // other wording below.
    if (path.PeDBA < 0 || path.PeDBA >= 0x10000000) continue;
    const int32_t number = path.ident.numberTrain;
    if (!TrainNumberSelected(selection, number)) continue;
    const std::span<HemEvent> events = paths.Events(i);
    // The time window is compared with the path's first event alone; the emptiness test must come
    // before front().
    if (events.empty() || events.front().Moment < from || events.front().Moment > to) continue;

    std::string line = std::to_string(number);
    const uint32_t marks = path.ident.QZD & kMarkBits;
    if (marks != 0) line += " " + TrainMarksText(marks);
    line += " <" + BlanksToDashes(std::string(path.ident.index, strnlen(path.ident.index, sizeof path.ident.index))) + "> ";
    if (path.PeDBA != 0) {
      line += "находится ";
      line += UnitPlace(path.PeDBA, line.size());
    } else {
      line += "вышел из зоны отслеживания";
      if (const time_t moment = LeavingMoment(events); moment != 0) {
        struct tm local {};
        localtime_r(&moment, &local);
        char clock[16];
        std::strftime(clock, sizeof clock, "%H:%M", &local);
        line += " в ";
        line += clock;
      }
    }
    // A line already at the width gets no blanks, and the path's identifier follows directly.
    if (line.size() < kLineWidth) line.append(kLineWidth - line.size(), ' ');
    line += "#" + std::to_string(path.ThId) + "\n";
    list += line;
  }
  return list + "\n\r";
}
