#pragma once
// The driver's securing question: before a start, or when part of a
// consist stays behind after uncoupling, the driver asks the station's
// operator to report the consist (or the part that stays) secured. The
// answer goes to the model wherever it runs.
//
// GUI thread only; the question runs modally, so it is never shown from
// inside the simulation step (the driver's message hands it over to run
// after the step, movement/DriverMessages.h).
#include <cstdint>
#include <string>

#include "wl/rpcdialog.h"

struct UnitSnapshot;

class CTrainDriverQuest_Fix_Dlg : public TRpcDialog {
 public:
  // Controls of template 310: the question text and the two answers.
  static constexpr int kQuestionText = 103;
  static constexpr int kAnswerOther = 101;
  static constexpr int kAnswerSecured = 102;
  // Modes.
  static constexpr int32_t kRemainingConsist = 1;
  static constexpr int32_t kBeforeStart = 2;

  // `unit` is the caller's and outlives the dialog; `event` is the movement
  // event the other answer asks for (9 or 10), -1 none.
  CTrainDriverQuest_Fix_Dlg(const UnitSnapshot* unit, int32_t mode, int32_t event, wl::TWindow* parent);

  void SetupWindow() override;

  int32_t PlainUnitNumber() const;
  const std::string& SecuringText() const { return securingText_; }

  DECLARE_RESPONSE_TABLE(CTrainDriverQuest_Fix_Dlg)
 public:
  void CmSecured();
  void CmOther();

 private:
  const UnitSnapshot* unit_;
  int32_t event_;
  int32_t mode_;
  std::string securingText_;  // at most kSecuringTextRoom characters
};

// The room the securing text is asked with.
inline constexpr int32_t kSecuringTextRoom = 30;

// Whether the caller may go on without asking (no field-equipment display,
// no snapshot, a unit that does not ask, a bare unit, another mode); else
// asks and answers whether the consist was reported secured.
bool AskSecuringQuestion(const UnitSnapshot* snapshot, int32_t mode, int32_t event, wl::TWindow* parent);
// The question for a unit by its number, as a driver's message (network
// message 104 on a pupil's workstation) asks it: the unit's snapshot is
// fetched first; a unit that cannot be fetched or is bare is not asked.
void ShowSecuringQuestion(int32_t unitNumber, int32_t mode, int32_t event);

// The driver's messages reach the operator's windows: the movement engine's
// questions and boxes, and the server's securing question (network message
// 104) on a pupil's workstation, each shown after the step or message that
// brought it. The start-up calls it once.
void InstallDriverMessageWindows();
