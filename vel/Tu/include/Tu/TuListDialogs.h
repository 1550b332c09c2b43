#pragma once
// The small telecontrol dialogs: the list of the current station's commands
// from which one is executed, the list of telecontrol stations from which
// the current one is chosen (both template 13: list 101, button 901), and
// the two-choice dialog that sets one telecontrol flag (template 137).
#include <cstdint>
#include <string>
#include <vector>

#include "wl/rpcdialog.h"

class CommandRoad;

// The lines of a list text: separated by CR/LF in either order, empty lines
// left out.
std::vector<std::string> TuListLines(const std::string& text);
// A command-list line as shown: the part from the first '@' moves to column
// 100, blanks in between; a line without '@' stays as it is.
std::string HideTuCommandNumber(const std::string& line);
// A station-list line as shown: '#' and the three characters after it go
// to columns 100..103, blanks from its old place.
std::string HideTuStationNumber(const std::string& line);
// The number after the first `mark` of a line; 0 when there is none.
long TuLineNumber(const std::string& line, char mark);

class TU_ListDialog : public TRpcDialog {
 public:
  static constexpr int kTemplate = 13;
  TU_ListDialog(wl::TWindow* parent, std::string text, int templateId = kTemplate, wl::TModule* module = nullptr);
  void SetupWindow() override;

 protected:
  wl::TListBox* List() const;
  std::string SelectedLine() const;

  std::string text_;
};

class TU_CommandListDialog : public TU_ListDialog {
 public:
  // `road` carries the commands chosen; none runs nothing.
  TU_CommandListDialog(wl::TWindow* parent, std::string text, CommandRoad* road);
  DECLARE_RESPONSE_TABLE(TU_CommandListDialog)
 public:
  void SetupWindow() override;
  void CmExecute();

 private:
  CommandRoad* road_;
};

class TU_StationListDialog : public TU_ListDialog {
 public:
  TU_StationListDialog(wl::TWindow* parent, std::string text, bool markCurrent, bool noMarks);
  DECLARE_RESPONSE_TABLE(TU_StationListDialog)
 public:
  void SetupWindow() override;
  void CmChoose();

 private:
  bool markCurrent_, noMarks_;
};

// Sets `flag` to 0 (choice 1, radio 102) or 1 (choice 2, radio 103) on OK.
class TU_OptionTwoDialog : public TRpcDialog {
 public:
  static constexpr int kTemplate = 137;
  TU_OptionTwoDialog(wl::TWindow* parent, const char* first, const char* choice1, const char* choice2, uint8_t& flag,
                     int templateId = kTemplate, wl::TModule* module = nullptr);
  DECLARE_RESPONSE_TABLE(TU_OptionTwoDialog)
 public:
  void SetupWindow() override;
  void CmOkChoice();

 private:
  uint8_t& flag_;
  std::string first_, choice1_, choice2_;
};
