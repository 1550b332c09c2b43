#pragma once
// The dialogs of speed warnings: the view of a warning in force (or about
// to be entered) with its comment and reason, the view of a train's
// warning, and the input dialogs of a warning at a station object, on a
// span and for a train. Each works on its caller's record; what becomes of
// the warning is decided by the caller from the dialog's result. GUI
// thread only; the model lock is the GUI thread's while they run.
#include <cstdint>
#include <memory>
#include <string>

#include "Dspr/WarningRecord.h"
#include "Dspr/WarningTexts.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"
#include "wl/timedbox.h"
#include "wl/treewindow.h"
#include "wl/updown.h"

namespace wl {
class TOrgListComboBox;
}

// The templates of the language pack.
inline constexpr unsigned kWarnViewTemplate = 23;
inline constexpr unsigned kWarnTrainViewTemplate = 81;
inline constexpr unsigned kWarnToStationTemplate = 20;
inline constexpr unsigned kWarnToSpanTemplate = 21;
inline constexpr unsigned kWarnToTrainTemplate = 16;

// Results of the dialogs.
inline constexpr int kWarnAccept = 901;
inline constexpr int kWarnCancelDialog = 902;
inline constexpr int kWarnCancelTrainWarning = 903;
inline constexpr int kWarnPreview = 905;
inline constexpr int kWarnCancelWarning = 906;

// The caption colours: yellow for a restriction and a train, red for a
// track-work window.
inline constexpr wl::TColor kWarnYellow = 0x04E2FC;
inline constexpr wl::TColor kWarnRed = 0x0000FF;

// The seconds after which an input dialog closes itself with 902.
inline constexpr int kWarnInputLifetime = 1800;

// Sets a static's text; a static the template lacks is logged once with
// its id and the dialog goes on.
void SetWarnStaticText(wl::TStatic* control, int id, const char* text);

// ---------------------------------------------------------------- views

// `ShowWarningView`: the train view for a train's warning (type 1 without
// place), the other view for every other record; run modally.
int ShowWarningView(wl::TWindow* parent, WarningRecord& record, const WarningDisplayText& text);

// The view of a span or station warning: its texts, the comment and the
// reason; 901 writes both back, 906 asks to cancel the warning.
class TWarnViewDialog : public TRpcDialog, public TRegPosSaveWindow {
 public:
  TWarnViewDialog(wl::TWindow* parent, WarningRecord& record, const WarningDisplayText& text, bool mayChange,
                  wl::TModule* module = nullptr);
  ~TWarnViewDialog() override;
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void CmAccept();
  void CmCancelWarning();
  wl::LRESULT EvNotify(wl::WPARAM, wl::LPARAM);
  wl::TColor CaptionColor() const { return color_; }
  DECLARE_RESPONSE_TABLE(TWarnViewDialog)

 private:
  WarningRecord& record_;
  WarningDisplayText text_;
  bool mayChange_;
  int mode_;  // 1 span, 2 station
  wl::TColor color_;
  wl::TStatic* title_;
  wl::TStatic* placeKind_;
  wl::TStatic* placeName_;
  wl::TStatic* spanZone_;
  wl::TStatic* spanTrack_;
  wl::TStatic* stationTrack_;
  wl::TStatic* stationZone_;
  wl::TStatic* period_;
  wl::TEdit* comment_;
  wl::TTreeWindow* tree_;
  wl::TButton* accept_;
  wl::TButton* cancelWarning_;
  wl::TImageList images_{16, 16};
};

// The view of a train's warning: its title, the train's number and index
// and the comment; 901 writes the comment back, 903 asks to cancel.
class TWarnTrainViewDialog : public TRpcDialog, public TRegPosSaveWindow {
 public:
  TWarnTrainViewDialog(wl::TWindow* parent, WarningRecord& record, const WarningDisplayText& text, uint32_t unit,
                       wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void CmAccept();
  void CmCancelTrainWarning();
  void CmCancelWarning();
  void CmClose();
  void CmClearComment();
  DECLARE_RESPONSE_TABLE(TWarnTrainViewDialog)

 private:
  WarningRecord& record_;
  WarningDisplayText text_;
  uint32_t unit_;
  bool keyboardSwitched_ = false;
  wl::TStatic* title_;
  wl::TStatic* index_;
  wl::TStatic* number_;
  wl::TEdit* comment_;
  wl::TButton* cancelTrainWarning_;
};

// ----------------------------------------------------------- time group

// The period of a warning: the template's group box with the start and end
// pickers and the choice between until cancelled and until a time. The
// members are the parent dialog's controls.
class TWarnTimeGroup : public wl::TGroupBox {
 public:
  TWarnTimeGroup(wl::TWindow* parent, int groupId, int startId, int endId, int untilCancelledId, int untilTimeId,
                 wl::TModule* module = nullptr);
  // The end picker is usable exactly while until-time is chosen.
  void Refresh();
  wl::TDateTimePicker& Start() { return *start_; }
  wl::TDateTimePicker& End() { return *end_; }
  wl::TRadioButton& UntilCancelled() { return *untilCancelled_; }
  wl::TRadioButton& UntilTime() { return *untilTime_; }

 private:
  wl::TDateTimePicker* start_;
  wl::TDateTimePicker* end_;
  wl::TRadioButton* untilCancelled_;
  wl::TRadioButton* untilTime_;
};

// ---------------------------------------------------------- input dialogs

// The base of the input dialogs: the record being edited, the caption
// colour with its band, the self-closing time and the placement.
class CWarnBase_Dlg : public TRpcDialog, public TRegPosSaveWindow, public TTimerHideWindow {
 public:
  CWarnBase_Dlg(wl::TWindow* parent, WarningRecord& record, unsigned resId, const char* placementKey,
                wl::TModule* module);
  ~CWarnBase_Dlg() override;
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvTimer(unsigned timerId) override;
  // Writes the controls into the record.
  virtual void ReadRecord() = 0;
  wl::TColor CaptionColor() const { return color_; }
  // The default speed text of a new restriction: "60", or empty where the
  // warnings come from the outside dispatching system ([пути]
  // "ПередачаГИД_ЕЦДУ" set).
  static std::string DefaultSpeedText();
  void CmCancelDialog();
  void CmPreview();
  DECLARE_RESPONSE_TABLE(CWarnBase_Dlg)

 protected:
  void SetCaptionColor(wl::TColor color);
  WarningRecord& record_;
  std::string defaultSpeed_;

 private:
  wl::TColor color_ = kWarnYellow;
};

// Speeds, window or restriction, service and period of a place's warning.
class CWarnToPlace_Base_Dlg : public CWarnBase_Dlg {
 public:
  CWarnToPlace_Base_Dlg(wl::TWindow* parent, WarningRecord& record, unsigned resId, const char* placementKey,
                        wl::TModule* module);
  void SetupWindow() override;
  // The common part: type, speeds, object, times, service.
  void ReadRecord() override;
  void CmOneSpeed();
  void CmCommonSpeedChanged();
  void CmTimeChoice();
  virtual void CmWindow();
  wl::LRESULT EvNotify(wl::WPARAM, wl::LPARAM);
  bool WindowTicked() const;
  DECLARE_RESPONSE_TABLE(CWarnToPlace_Base_Dlg)

 protected:
  void FillSpeeds();
  // The station object the warning names (0 for a span).
  virtual uint32_t PlaceObject() const { return 0; }
  // Whether the OK is refused as a window without the window box (box
  // shown, focus on the passenger speed).
  bool RefusedAsUntickedWindow();
  bool closing_ = false;
  wl::TEdit* passenger_;
  wl::TEdit* freight_;
  wl::TEdit* multipleUnit_;
  wl::TEdit* common_;
  wl::TUpDown* passengerSpin_;
  wl::TUpDown* freightSpin_;
  wl::TUpDown* multipleUnitSpin_;
  wl::TUpDown* commonSpin_;
  wl::TStatic* labels_[3];
  wl::TCheckBox* oneSpeed_;
  wl::TCheckBox* window_;
  wl::TStatic* modeText_;
  wl::TOrgListComboBox* service_;
  wl::TStatic* serviceLabel_;
  TWarnTimeGroup* time_;
};

class CWarnToStation_Dlg : public CWarnToPlace_Base_Dlg {
 public:
  CWarnToStation_Dlg(wl::TWindow* parent, WarningRecord& record, int32_t station, uint32_t object,
                     unsigned resId = 20, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void ReadRecord() override;
  void CmOk();
  DECLARE_RESPONSE_TABLE(CWarnToStation_Dlg)

 protected:
  uint32_t PlaceObject() const override { return object_; }

 private:
  int32_t station_;
  uint32_t object_;
  std::string kindText_;
  bool stationTrack_ = false;
  wl::TStatic* stationName_;
  wl::TStatic* objectName_;
  wl::TStatic* objectKind_;
  wl::TStatic* yardLabel_;
  wl::TComboBox* yard_;
};

class CWarnToSpan_Dlg : public CWarnToPlace_Base_Dlg {
 public:
  CWarnToSpan_Dlg(wl::TWindow* parent, WarningRecord& record, int32_t stationA, int32_t stationB, int32_t unused = 0,
                  unsigned resId = 21, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void ReadRecord() override;
  void CmOk();
  void CmWindow() override;
  void CmWholeSpan();
  void CmKilometreFrom();
  void CmKilometreTo();
  void CmTrackChanged();
  DECLARE_RESPONSE_TABLE(CWarnToSpan_Dlg)

 private:
  void ReadSpanPart(WarningRecord& into) const;
  void RefreshSpanControls();
  void RefreshZoneControls();
  void SetAutoBlockGroup(bool enable);
  void KilometreChanged(wl::TEdit* kilometre, wl::TUpDown* picketSpin, wl::TEdit* picket);
  int32_t stationA_, stationB_;
  int chosenLine_ = -1;
  bool setUp_ = false;
  wl::TComboBox* span_;
  wl::TEdit* fromKm_;
  wl::TUpDown* fromKmSpin_;
  wl::TEdit* fromPk_;
  wl::TUpDown* fromPkSpin_;
  wl::TEdit* toKm_;
  wl::TUpDown* toKmSpin_;
  wl::TEdit* toPk_;
  wl::TUpDown* toPkSpin_;
  wl::TCheckBox* wholeSpan_;
  wl::TEdit* track_;
  wl::TUpDown* trackSpin_;
  wl::TButton* autoBlock_;
  wl::TCheckBox* regular_;
  wl::TCheckBox* irregular_;
};

class CWarnToTrain_Dlg : public CWarnBase_Dlg {
 public:
  CWarnToTrain_Dlg(wl::TWindow* parent, WarningRecord& record, int32_t trainNumber, const std::string& trainIndex,
                   unsigned resId = 16, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void ReadRecord() override;
  void CmOk();
  DECLARE_RESPONSE_TABLE(CWarnToTrain_Dlg)

 private:
  int32_t number_;
  std::string index_;
  wl::TEdit* speed_;
  wl::TUpDown* speedSpin_;
  wl::TEdit* numberEdit_;
  wl::TEdit* indexParts_[3];
};

// ---------------------------------------------------------------- helpers

// The number of an edit's text held to lo..hi; a text that is no number
// reads 0.
int32_t WarnEditNumber(const std::string& text, int32_t lo, int32_t hi);
// The picket range (lo..hi) of kilometre k on the span of the two end
// positions (metres, either order).
void WarnPicketRange(int32_t k, int32_t endA, int32_t endB, int& lo, int& hi);
// The train index in its three edits: split at the first "-" (or blank),
// then at the next; at most 4, 3 and the rest; an empty index "0000",
// "000", "0000".
void SplitTrainIndex(const std::string& index, std::string (&parts)[3]);
