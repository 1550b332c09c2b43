// The closed-stage order form.
#include "DispatcherOrdersWnd.h"

#include <cstdio>

namespace dutyroll {

void AppendStages(std::vector<StageCopy>& to, const tagStage* stages, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const tagStage& s = stages[i];
    to.push_back(StageCopy{s.ESR1, s.ESR2, s.Station1 ? s.Station1 : "", s.Station2 ? s.Station2 : "", s.WayCount});
  }
}

int32_t LeadingNumber(const std::string& text) {
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // An identifier is an ESR code written by this form; a longer run of
    // digits is no code of a stage.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

CDispatcherOrdersWnd::CDispatcherOrdersWnd(std::vector<StageCopy> stages, wl::TModule* module)
    : wl::TDialog(nullptr, kOrdersTemplate, module),
      stages_(std::move(stages)),
      stage_(new wl::TComboBox(this, kIdStage, 0, module)),
      wayNum_(new wl::TComboBox(this, kIdWayNum, 0, module)) {
  for (int i = 0; i < kTrainNumberRows; ++i) trainNumbers_.push_back(new wl::TEdit(this, kIdTrainNumber1 + i, 0, module));
  new wl::TEdit(this, kIdHour, 2, module);
  new wl::TEdit(this, kIdMin, 2, module);
}

void CDispatcherOrdersWnd::SetupWindow() {
  wl::TDialog::SetupWindow();
  // Every stage in order, its text "Station1 - Station2", its identifier ESR1.
  for (const StageCopy& s : stages_) {
    stage_->AddString((s.station1 + " - " + s.station2).c_str());
    char id[16];
    std::snprintf(id, sizeof id, "%d", s.esr1);
    stageIds_.push_back(id);
  }
  // The first stage shows as chosen, which raises no change.
  if (!stages_.empty()) stage_->SetSelIndex(0);
}

// The chosen stage's tracks 1..WayCount are appended to the track list;
// the tracks already there stay.
void CDispatcherOrdersWnd::StageChanged() {
  const int index = stage_->GetSelIndex();
  if (index < 0 || static_cast<size_t>(index) >= stageIds_.size()) return;
  const int32_t esr = LeadingNumber(stageIds_[static_cast<size_t>(index)]);
  for (const StageCopy& s : stages_) {
    if (s.esr1 != esr) continue;
    for (int32_t i = 1; i <= s.wayCount; ++i) wayNum_->AddString(std::to_string(i).c_str());
    return;
  }
}

void CDispatcherOrdersWnd::Plus() {
  if (nextTrainRow_ > kTrainNumberRows) return;
  trainNumbers_[static_cast<size_t>(nextTrainRow_ - 1)]->Show(wl::SW_SHOW);
  ++nextTrainRow_;
}

DEFINE_RESPONSE_TABLE1(CDispatcherOrdersWnd, wl::TDialog,
                       wl::EvChildNotify(kIdStage, wl::CBN_SELCHANGE, &CDispatcherOrdersWnd::StageChanged),
                       wl::EvCommand(kIdPlus, &CDispatcherOrdersWnd::Plus),
                       wl::EvCommand(kIdMinus, &CDispatcherOrdersWnd::Minus));

}  // namespace dutyroll
