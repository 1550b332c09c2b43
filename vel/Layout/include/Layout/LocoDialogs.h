#pragma once
// The layout operator's two modeless dialogs: the calibration that runs a
// LocoNet locomotive back and forth over a track section with three
// sensors, measures its velocity at every speed step in both directions and
// writes the speed profile into the layout description; and the command
// line that sends a typed command to the hardware in use. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "wl/dialog.h"
#include "wl/regpos.h"

namespace wl { class TListView; }

inline constexpr unsigned kLocoCalibrationTemplate = 127;
inline constexpr unsigned kLocoSendCommandTemplate = 128;

// The calibration dialog's controls.
inline constexpr int kCalibLoco = 101;
inline constexpr int kCalibSensorOne = 103;
inline constexpr int kCalibSensorCentre = 105;
inline constexpr int kCalibSensorOther = 106;
inline constexpr int kCalibStart = 107;
inline constexpr int kCalibSave = 108;
inline constexpr int kCalibStep = 110;
inline constexpr int kCalibRunOut = 112;
inline constexpr int kCalibInitialSpeed = 114;
inline constexpr int kCalibStop = 115;
inline constexpr int kCalibList = 116;

// The command dialog's controls.
inline constexpr int kSendCommandButton = 101;
inline constexpr int kSendCommandText = 102;
inline constexpr int kSendCommandDiagnostics = 104;
inline constexpr unsigned kSendCommandTextLimit = 200;

// A sensor typed as board ":" input (both from 1, at most 256 each): its id
// (board - 1) x 256 + (input - 1); false for anything else.
bool ParseCalibrationSensor(const std::string& text, uint16_t& id);

class CLocoCalibrationDlg : public wl::TDialog, public TRegPosSaveWindow {
 public:
  // The timer of the waits after the central sensor was freed.
  enum : unsigned { kStepTimer = 1 };
  // What the waits do when they have run out, in their order.
  enum class Pending { None, StopAfterRunOut, ReverseAfterStop, ResumeAfterReverse };
  struct ProfilePoint {
    double velocity = 0;
    int speed = 0;
  };
  using TickSource = uint32_t (*)();

  explicit CLocoCalibrationDlg(wl::TWindow* parent, wl::TModule* module = nullptr);
  ~CLocoCalibrationDlg() override;

  DECLARE_RESPONSE_TABLE(CLocoCalibrationDlg)
 public:
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void EvTimer(unsigned timerId) override;

  void Start();
  void Stop();
  void SaveProfile();
  void SensorChanged(bool occupied, uint16_t id);

  // The tick count the passage times are measured by: the start-up sets the
  // monotonic clock, a test its own clock; null gives the monotonic clock.
  static void SetTickSource(TickSource ticks);

  bool Running() const;
  Pending PendingStep() const { return pending_; }
  // The wait before the pending step, in milliseconds.
  unsigned PendingDelay() const { return pendingDelay_; }
  int Direction() const { return direction_; }
  int Speed() const { return speed_; }
  uint16_t ExpectedSensor() const { return expected_; }
  int ExpectedState() const { return expectedState_; }
  int PathLength() const { return pathLength_; }
  const std::vector<ProfilePoint>& Profile(int direction) const { return profiles_[direction ? 1 : 0]; }

 private:
  void EndRun();
  void Schedule(Pending step, unsigned delayMs);
  void RunPendingStep();
  void Report(const char* format, uint16_t reached);
  bool ReadInputs();

  wl::TListView* list_;
  uint16_t loco_ = 0;
  int direction_ = 0;
  int speed_ = 0;
  int step_ = 0;
  unsigned runOutMs_ = 0;
  uint16_t sensors_[3] = {0, 0, 0};  // one end, centre, other end
  uint16_t expected_ = 0;
  int expectedState_ = -1;  // 1 occupied, 0 freed, -1 nothing expected
  uint32_t startTick_ = 0;
  int pathLength_ = 0;
  std::vector<ProfilePoint> profiles_[2];
  Pending pending_ = Pending::None;
  unsigned pendingDelay_ = 0;
  bool deletePosted_ = false;
};

// The dialog whose calibration runs, or none; the layout's tracks tell it
// of every sensor change.
CLocoCalibrationDlg* ActiveLocoCalibration();

class CLocoSendCommandDlg : public wl::TDialog {
 public:
  explicit CLocoSendCommandDlg(wl::TWindow* parent, wl::TModule* module = nullptr);
  ~CLocoSendCommandDlg() override;

  DECLARE_RESPONSE_TABLE(CLocoSendCommandDlg)
 public:
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;

  void Send();
  void ShowDiagnostics();

 private:
  wl::TEdit* text_;
  bool deletePosted_ = false;
};

// The text (1251) as a LocoNet accessory command: a decimal address and
// "+", "т" or 't' for thrown, "-", "с" or 'c' for closed; false (nothing
// sent) for any other text or an address LocoNet does not carry.
bool SendLocoNetAccessoryCommand(const std::string& text);

// The open dialogs (none when closed); the main window's commands open one
// or bring the open one forward.
CLocoCalibrationDlg* OpenLocoCalibrationDlg();
CLocoSendCommandDlg* OpenLocoSendCommandDlg();
