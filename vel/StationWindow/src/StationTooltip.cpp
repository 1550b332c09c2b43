// The tooltip texts of the station windows (see StationServices.h): the
// rolling units on a track element, or a signal's name and gradients.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ModelCalls.h"
#include "Net/ModelInterface.h"
#include "movement/UnitSnapshot.h"
#include "Dspr/ApproachMarks.h"
#include "Se/Boards.h"
#include "Se/ObjectServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "StationWindow/StationServices.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

std::string Text(uint32_t id) { return ResourceText(id).narrow; }

// The OBJTYPE of the signals of the h kind.
constexpr int kSignalH = 20;

}  // namespace

std::string UnitTooltipText(uint32_t unit) {
  UnitSnapshot snapshot;
  snapshot.Clear();
  if (AskModel([&] {
        return model::rpcgetPeSnapshot(static_cast<int32_t>(unit), static_cast<int32_t>(sizeof snapshot),
                                       reinterpret_cast<char*>(&snapshot), "");
      }) != 1)
    return Text(kTextUnitUnknown);
  // The unit's text with its index, its train number, its locomotives and
  // its speed limit.
  std::string text = snapshot.Text(true) + "\r\n";
  if (snapshot.record.NOMER_PE != 0)
    text += Text(kTextUnitTrainNumber) + std::to_string(PePlainNumber(snapshot.record)) + "\r\n";
  text += snapshot.CompositionText();
  text += snapshot.SpeedLimitText();
  return text;
}

std::string StationLinkTooltipText(const std::string& button, int32_t ownCode) {
  if (button.compare(0, 2, "..") != 0) return {};
  // A node of the 700s links to the station whose code follows the dots.
  int32_t code = ownCode;
  if (code >= 700 && code <= 799) code = std::atoi(button.c_str() + 2);
  if (code < 799) return {};
  const std::string name = StationDisplayName(code);
  char text[512];
  std::snprintf(text, sizeof text, ResourceText(kTextStationLinkTip).narrow, name.c_str(), code);
  std::string tip = text;
  // A station whose position is unknown (-1) has no kilometre part.
  const int32_t position = StationKilometreByCode(code);
  const std::string kilometre = position >= 0 ? KilometreText(position) : std::string();
  if (!kilometre.empty()) {
    std::snprintf(text, sizeof text, ResourceText(kTextStationLinkKilometre).narrow, kilometre.c_str());
    tip += text;
  }
  return tip;
}

std::string ElementTooltipText(uint32_t element) {
  const o_base e(element);
  if (e.Address() == 0) return {};
  if (e.OBJ_NATURE == 1) {
    std::string text;
    for (const recstore::DbAddr unit : UnitsOnSection(element, 20)) {
      if (unit == 0) return {};
      std::string one = UnitTooltipText(unit);
      while (one.size() >= 2 && one.compare(one.size() - 2, 2, "\r\n") == 0) one.resize(one.size() - 2);
      if (!text.empty()) text += "\r\n----------\r\n";
      text += one;
    }
    return text;
  }
  if (e.OBJ_NATURE == 2 && e.OBJTYPE == kSignalH) {
    char gradients[256];
    std::snprintf(gradients, sizeof gradients, ResourceText(kTextSignalGradients).narrow, (e.GRADIENT >> 4) & 0x0F,
                  e.GRADIENT & 0x0F);
    return Text(kTextSignalTip) + e.BaseName() + "\r\n" + gradients;
  }
  return {};
}
