#pragma once
// The closed-stage order form (template 105 of the library's pack): the
// stage list filled from the stages handed over, the track list from the
// chosen stage, "+" revealing the train-number rows 2..10. What the operator
// types stays in the form; nothing is handed back.
#include "com/Dutyroll.h"
#include "wl/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dutyroll {

// A stage as the component keeps it: its own copies of the station names.
struct StageCopy {
  int32_t esr1 = 0;
  int32_t esr2 = 0;
  std::string station1;  // 1251
  std::string station2;
  int32_t wayCount = 0;
};

// The controls of the form, named after the page's elements.
enum : int {
  kOrdersTemplate = 105,
  kIdStation1 = 1101,
  kIdStation2 = 1102,
  kIdWorkType = 1103,
  kIdWayNum = 1104,
  kIdStage = 1105,
  kIdHour = 1106,
  kIdMin = 1107,
  kIdTrainNumber1 = 1111,  // TrainNumber_1 .. TrainNumber_10: 1111 .. 1120
  kTrainNumberRows = 10,
  kIdPlus = 1121,
  kIdMinus = 1122,
  kIdButtonOK = 1,
  kIdButtonCancel = 2,
};

class CDispatcherOrdersWnd : public wl::TDialog {
 public:
  CDispatcherOrdersWnd(std::vector<StageCopy> stages, wl::TModule* module);
  void SetupWindow() override;

  // The identifier an option of the stage list carries (ESR1 in decimal),
  // by the option's index.
  const std::string& StageOptionId(int index) const { return stageIds_.at(static_cast<size_t>(index)); }

 private:
  void StageChanged();
  void Plus();
  void Minus() {}

  std::vector<StageCopy> stages_;
  std::vector<std::string> stageIds_;
  wl::TComboBox* stage_;
  wl::TComboBox* wayNum_;
  std::vector<wl::TEdit*> trainNumbers_;
  int nextTrainRow_ = 2;  // the row "+" reveals next

  DECLARE_RESPONSE_TABLE(CDispatcherOrdersWnd);
};

// Appends copies of `count` records (their texts copied too: the caller's
// may go once the call returns); a null text is an empty one.
void AppendStages(std::vector<StageCopy>& to, const tagStage* stages, int32_t count);

// The leading decimal digits of an option's identifier; 0 without any.
int32_t LeadingNumber(const std::string& text);

}  // namespace dutyroll
