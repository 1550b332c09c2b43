// The end or new start of a mark's warning at a moment the user picks.
#include "HemWindow/HemMarkMoments.h"

#include <algorithm>
#include <ctime>

#include "Dspr/WarningApply.h"
#include "WarningInput/WarningEntry.h"
#include "WarningInput/WarningList.h"
#include "qzlib/WarningRecord.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/window.h"

namespace {

// A moment closer than this to the present end needs no question.
constexpr int32_t kEndTolerance = 30;
constexpr int32_t kHour = 3600;

std::string MomentText(int32_t moment) {
  const time_t t = moment;
  struct tm local {};
  char text[64] = {};
  if (localtime_r(&t, &local) == nullptr || std::strftime(text, sizeof text, "%H:%M %d.%m.%Y \n", &local) == 0) return "?\n";
  return text;
}

}  // namespace

int32_t AskWarningMoment(wl::TWindow* owner, int32_t preset, int32_t lower, int mode) {
  return AskWarningEndTime(owner, preset, lower, mode);
}

bool HemIsPlainWarning(const WarningRecord& r) { return r.Type == 1 && r.EsrOne == 0 && r.EsrTwo == 0; }

int32_t HemWarningMomentPreset(const WarningRecord& r, int32_t now) {
  if (HemIsPlainWarning(r)) return r.TimeEnd;
  // In 64 bits: a start near the end of time gets no wrapped preset.
  if (now < r.TimeStart) return static_cast<int32_t>(std::min<int64_t>(int64_t{r.TimeStart} + kHour, INT32_MAX));
  return now;
}

std::string HemWarningEndQuestion(int32_t end, int32_t moment) {
  // The texts are pasted as they stand, never used as formats.
  return std::string(ResourceText(kTextWarningEndQuestion).narrow) + MomentText(end) +
         ResourceText(kTextWarningEndQuestion + 1).narrow + MomentText(moment) + ResourceText(kTextWarningEndQuestion + 2).narrow;
}

bool HemRetimeWarningRecord(wl::TWindow* owner, WarningRecord& r, int32_t now) {
  const int32_t moment = AskWarningMoment(owner, HemWarningMomentPreset(r, now), r.TimeStart, kCancelTimeWarning);
  if (moment == 0) return false;
  if (!HemIsPlainWarning(r)) {
    r.TimeEnd = moment;
    return true;
  }
  if (int64_t{moment} - r.TimeEnd <= kEndTolerance) {
    r.TimeEnd = moment;
    r.TimeFactEnd = 0;
    return true;
  }
  wl::MessageBeep(wl::MB_ICONQUESTION);
  const std::string text = HemWarningEndQuestion(r.TimeEnd, moment);
  const int answer = wl::MessageBox(owner ? owner->GetHandle() : wl::kNoHandle, text.c_str(),
                                    ResourceText(kTextWarningEndQuestionCaption).narrow,
                                    wl::MB_YESNOCANCEL | wl::MB_ICONQUESTION | wl::MB_TOPMOST | wl::MB_DEFBUTTON2);
  if (answer == wl::IDYES) {
    r.TimeFactEnd = moment;
    return true;
  }
  if (answer == wl::IDNO) {
    r.TimeEnd = moment;
    return true;
  }
  return false;
}

bool HemRetimeWarningMark(wl::TWindow* owner, WarningRecord& r, int32_t now) {
  if (!HemRetimeWarningRecord(owner, r, now)) return false;
  // The change goes on the game's command road, as every change of a
  // warning does.
  return RoadChangeWarning(r, 0);
}
