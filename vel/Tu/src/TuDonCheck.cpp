// The route check before a telecontrol command.
#include "Tu/TuDonCheck.h"

#include <string>

#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "engine/CommandRoad.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

constexpr size_t kTextLimit = 499;
// The box keeps the whole program waiting for the answer.
constexpr unsigned kTaskModal = 0x2000;

// A language text with `name` in place of its first "%s" (texts without one
// stay as they are).
std::string WithName(uint32_t id, const std::string& name) {
  std::string text = ResourceText(id).narrow;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

void AddLine(std::string& text, const std::string& line) { text += line + "\r\n"; }

uint32_t Text(int offset) { return kTextTuCheckFirst + uint32_t(offset); }

}  // namespace

int CheckRouteRequest(CommandRoad& road, uint32_t route, int32_t station, bool cancel, uint32_t& conflicting) {
  conflicting = 0;
  OperatorCommand check;
  check.kind = OperatorCommand::Kind::RouteCheck;
  check.object = route;
  check.press = cancel ? 0 : 1;
  check.extra = station;
  RoadAnswer answer;
  // The interlocking's own route setting answers, as the road's dry run:
  // where it would act (bring the switches of an open signal back) the
  // route is not free to be set as it stands. A cancellation asks only
  // whether there is a route: it is never blocked.
  const bool acts = road.WouldAct(check, answer);
  if (cancel) return answer.result == 8 ? 8 : 1;
  if (acts) return 4;
  if (answer.result == 8) return 8;
  conflicting = answer.object;
  return answer.result == 2 || answer.result == 4 ? answer.result : 1;
}

int DonCommandCheck(CommandRoad& road, const TuSystem& system, const TuCommand& record, int32_t station,
                    bool cancel) {
  if (!system.OptionOn(kTuOptDonCheck) || record.routeObject <= 0) return 1;
  uint32_t conflicting = 0;
  const int r = CheckRouteRequest(road, static_cast<uint32_t>(record.routeObject), station, cancel, conflicting);
  if (r == 2 || r == 4) return ConfirmDonCommand(system, station, r, conflicting, record);
  return 1;
}

int ConfirmDonCommand(const TuSystem& system, int32_t station, int result, uint32_t conflicting,
                      const TuCommand& record) {
  char name[41];
  std::string caption = TuCodeToText(system, record.textOffset, name, sizeof name, station)
                            ? std::string(name)
                            : std::string(ResourceText(kTextTuCheckCaption).narrow);
  std::string text;
  if (result == 2) {
    AddLine(text, ResourceText(Text(3)).narrow);
    AddLine(text, ResourceText(Text(1)).narrow);
    if (conflicting != 0) {
      const o_base object(static_cast<recstore::DbAddr>(conflicting));
      const std::string base = object.BaseName();
      switch (uint8_t(object.OBJ_NATURE)) {
        case 1: {
          ModelMemory& memory = ModelMemory::Instance();
          const int16_t index = qz::Value(object.HARD_POS);
          const bool occupied = memory.Contains(index) && memory.Live()[size_t(index)] == 1;
          AddLine(text, WithName(occupied ? Text(4) : Text(5), base));
          break;
        }
        case 2:
          AddLine(text, WithName(Text(6), base));
          AddLine(text, WithName(Text(7), base));
          break;
        case 4:
          AddLine(text, WithName(Text(8), base));
          AddLine(text, WithName(Text(9), base));
          break;
        case 8:
          AddLine(text, WithName(Text(10), base));
          AddLine(text, WithName(Text(11), base));
          if (text.size() > kTextLimit) text.resize(kTextLimit);
          wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(),
                         wl::MB_OK | wl::MB_ICONSTOP | wl::MB_TOPMOST | kTaskModal);
          return 0;
        default: break;
      }
    }
  } else {
    AddLine(text, ResourceText(Text(0)).narrow);
    AddLine(text, ResourceText(Text(1)).narrow);
    AddLine(text, ResourceText(Text(2)).narrow);
  }
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(),
                        wl::MB_YESNO | wl::MB_ICONWARNING | wl::MB_TOPMOST | kTaskModal) == wl::IDYES
             ? 1
             : 0;
}
