#pragma once
// The modal windows through which the operator confirms a telecontrol
// command: the confirmation windows of the telecontrol kinds (template 6),
// the window of responsible commands (template 11), and the wait window of
// a two-phase command (template 29030) that closes itself once the awaited
// lamp shows the expected state. Every window answers with a result code
// that the caller hands on to the command's execution; the cancel button,
// the close box and Escape always answer 0 in the confirmation windows.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Tu/TuCommand.h"
#include "wl/rpcdialog.h"

struct TuSystem;

// Copies `text` into a fixed field of `size` bytes, cut to fit and always
// terminated.
void CopyTuField(char* field, size_t size, const char* text);

// The Neva window's mode by the command text: 1 with the marker 0xB7
// (even when 0x95 is there too), 2 with 0x95, else 0 (a route command).
int NevaWindowMode(const char* text);
// What the Neva window answers for button 101, 102 or 10 in a mode; 0 for
// any other control.
int NevaWindowResult(int mode, int control);
// The command text the kind windows show: without its last character when
// that marks a command variant ('d', 0x95, 0xB0, 0xB7).
std::string ShownTuCommandText(const char* text);
// Whether the lamp's state byte shows the expected value: bits 0x01, 0x02,
// 0x10 and 0x80 agree, the others do not count.
bool TuLampReached(uint8_t state, uint8_t expected);
// Whether the wait windows may poll their lamps now: at least 300 ms after
// the last poll of any of them. A poll that is due moves the mark to `now`.
bool TuWaitPollDue(TuSystem& system, std::chrono::steady_clock::time_point now);

// The common base of the four kind windows.
class TU_Base_Window : public TRpcDialog {
 public:
  static constexpr int kTemplate = 6;
  TU_Base_Window(wl::TWindow* parent, wl::TPoint position, const char* caption, const char* text,
                 const TuCommand& command, int templateId = kTemplate, wl::TModule* module = nullptr);

  void SetupWindow() override;
  // Cancel (2) becomes 0: no confirmation window answers "go on" to Escape.
  void Destroy(int retVal = 0) override;

 protected:
  // The command text shown in the place of static 105.
  void ShowCommandText();
  void SetButtonText(int id, uint32_t textId);
  void ShowButton(int id);
  void EnableButton(int id, bool on);

  const TuCommand& command_;
  wl::TPoint position_;
  std::string text_;
  std::string caption_;
};

class TU_Confirm_Window : public TU_Base_Window {
 public:
  using TU_Base_Window::TU_Base_Window;
  DECLARE_RESPONSE_TABLE(TU_Confirm_Window)
 public:
  void SetupWindow() override;
  void Cm101() { Destroy(10); }
};

class TU_Don_Window : public TU_Base_Window {
 public:
  using TU_Base_Window::TU_Base_Window;
  DECLARE_RESPONSE_TABLE(TU_Don_Window)
 public:
  void SetupWindow() override;
  void Cm101() { Destroy(10); }
  void Cm102() { Destroy(30); }
};

class TU_Neva_Window : public TU_Base_Window {
 public:
  using TU_Base_Window::TU_Base_Window;
  DECLARE_RESPONSE_TABLE(TU_Neva_Window)
 public:
  void SetupWindow() override;
  int Mode() const { return mode_; }
  void CmButton(unsigned id) { Destroy(NevaWindowResult(mode_, int(id))); }

 private:
  int mode_ = 0;
};

class TU_Trakt_Window : public TU_Base_Window {
 public:
  using TU_Base_Window::TU_Base_Window;
  DECLARE_RESPONSE_TABLE(TU_Trakt_Window)
 public:
  void SetupWindow() override;
  void Cm101() { Destroy(10); }
};

// The window of a responsible command: 101 lets it go, anything else 0.
class TU_OtwCommTU : public TRpcDialog {
 public:
  static constexpr int kTemplate = 11;
  TU_OtwCommTU(wl::TWindow* parent, wl::TPoint position, const TuCommand& command, const char* text,
               const TuStationEntry& station, int templateId = kTemplate, wl::TModule* module = nullptr);
  DECLARE_RESPONSE_TABLE(TU_OtwCommTU)
 public:
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Cm101() { Destroy(101); }
  const char* StationName() const { return stationName_; }
  const char* CommandText() const { return commandText_; }

 private:
  const TuCommand& command_;
  char stationName_[16];
  char commandText_[41];
  wl::TPoint position_;
};

// The wait window of a two-phase command: 1 once the lamp at the
// model-memory index shows the expected value, 2 when the operator cancels.
class TU_SepaWait : public TRpcDialog {
 public:
  static constexpr int kTemplate = 29030;
  TU_SepaWait(wl::TWindow* parent, int16_t lampIndex, uint8_t expected, const char* text,
              int templateId = kTemplate, wl::TModule* module = nullptr);
  DECLARE_RESPONSE_TABLE(TU_SepaWait)
 public:
  void SetupWindow() override;
  bool IdleAction(long idleCount) override;
  // The close box and WM_CLOSE cancel the wait.
  void CloseWindow(int retVal = 0) override;
  void CmCancelWait() { Destroy(2); }

 private:
  const char* text_;
  int16_t lampIndex_;
  uint8_t expected_;
};
