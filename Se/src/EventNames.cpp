/*
 * Gives the event processor its texts for objects, stations and control modes through three hooks.
 * InstallEventProNames sets them; afterwards each call looks up its element or station afresh, and
 * the name lookups return false when there is none.
 */
#include "Se/EventNames.h"

#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "qzlib/EventPro.h"
#include "wl/lang.h"

#include <boost/format.hpp>

bool EventObjectName(uint32_t address, std::string& name, char& suffix) {
  const o_base element(address);
  if (element.Address() == 0) return false;
  name = element.BaseName();
  suffix = element.Suffix();
  return true;
}

bool EventStationName(int station, std::string& name) {
  const StationRecord* st = SeGlobal().Station(station);
  if (!st) return false;
  name = st->StationName;
  return true;
}

namespace {

std::string Word(uint32_t id) { return ResourceText(id).narrow; }

// A language text with one text argument; the language pack's wording
// never reaches printf.
std::string WithWord(uint32_t id, const std::string& word) {
  boost::format f(Word(id));
  // With the error bits off, a wording with too many or too few placeholders does not throw.
  f.exceptions(boost::io::no_error_bits);
  return (f % word).str();
}

}  // namespace

void EventControlModeTexts(uint32_t object, int code, std::string& mode, std::string& state) {
  // Both texts start as a blank, which stays for other codes, a missing element or another nature.
  mode = state = " ";
  if (code < 12 || code > 15) return;
  const o_base element(object);
  if (element.Address() == 0) return;
  switch (element.OBJ_NATURE) {
    case 1:
      mode = Word(12400);
      state = WithWord(12401, Word(code == 12 ? 12402 : 12403));
      break;
    case 4:
      mode = Word(12404);
      // Code 13 has a text of its own; the others fill one pattern, code 12 with a blank.
      state = code == 13 ? Word(12405) : WithWord(12406, code == 12 ? " " : Word(code == 14 ? 12407 : 12408));
      break;
    case 2:
      mode = Word(12409);
      if (code <= 13) state = WithWord(12410, Word(code == 12 ? 12412 : 12411));
      else state = WithWord(12413, code == 14 ? Word(12414) : " ");
      break;
    default:
      break;
  }
}

void InstallEventProNames() {
  EventProHooks& hooks = ProcessEventProHooks();
  hooks.objectName = &EventObjectName;
  hooks.stationName = &EventStationName;
  hooks.controlModeTexts = &EventControlModeTexts;
}
