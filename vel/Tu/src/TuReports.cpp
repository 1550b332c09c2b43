/*
 * Warns the operator about a refused command or a station that is off, staying silent during
 * cyclic polling. Otherwise StopTsPolling is called before the box opens, because the box blocks
 * until it is answered. After a channel refusal the tool image is also reset, once the box is
 * closed.
 */
#include "Tu/TuReports.h"

#include <cstring>
#include <string>

#include "Tu/TuPeriodic.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

// The box keeps the whole program waiting for the answer.
constexpr unsigned kTaskModal = 0x2000;

void Warn(const std::string& text) {
  wl::MessageBox(wl::kNoHandle, text.c_str(), ResourceText(kTextTuErrorCaption).narrow,
                 wl::MB_OK | wl::MB_ICONWARNING | wl::MB_TOPMOST | kTaskModal);
}

}  // namespace

void ReportTuRefused(TuSystem& system, bool byChannel) {
  if (system.cyclicPolling) return;
  StopTsPolling(system);
  if (!byChannel) {
    Warn(ResourceText(kTextTuRefused).narrow);
    return;
  }
  Warn(ResourceText(kTextTuChannelRefused).narrow);
  SetTuToolImage(system, 0, GameClock::Instance().Now());
}

void ReportTuStationOff(TuSystem& system) {
  if (system.cyclicPolling) return;
  StopTsPolling(system);
  // The length limit allows a name that fills its array without a terminator.
  const std::string name(system.current.name, strnlen(system.current.name, sizeof system.current.name));
  Warn(std::string(ResourceText(kTextTuStationOff).narrow) + name + "\r\n" + ResourceText(kTextTuStationOffEnd).narrow);
}
