#pragma once
// What the choice of a faulty object offers: the objects of a station that
// a fault may lie on, each with the key of its fault (0 for a sound one),
// and the search of a typed part of a name in any letter case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Lgk/FaultPlaceRecord.h"
#include "wl/rpcdialog.h"

namespace wl { class TWindow; class TComboBox; class TStatic; }

// Where `part` begins in `text`, comparing letters without their case
// (1251: Latin, Cyrillic and Ё); std::string_view::npos when nowhere. An
// empty part is found at 0.
size_t FindTextIgnoringCase(std::string_view text, std::string_view part);

// The objects of station `number` (each object once, as its current
// record) of kinds 1, 2 and 4, in store order; at a station coded 700 to
// 799 only the track sections of approaches (kind and sub-kind 1). Each
// record's value is the key of the object's fault, 0 for none.
std::vector<FaultPlaceRecord> StationFaultObjects(int32_t number);

// `CSelectFaultObjDlg`: the user names the object he believes faulty, by
// its place (station or span, control 101) and its name (102, typed in part
// in any letter case); an object with a fault opens the DU-46 journal for
// it and the dialog closes, a sound one is explained in a box (the dialog
// stays). Modeless, at most one open (OpenSelectFaultObjDlg); it deletes
// itself when closed. GUI thread only.
class CSelectFaultObjDlg : public TRpcDialog {
 public:
  static constexpr int kTemplate = 140;
  enum : int { kPlaces = 101, kObjects = 102, kInfo = 103 };

  explicit CSelectFaultObjDlg(wl::TWindow* parent, int templateId = kTemplate, wl::TModule* module = nullptr);
  ~CSelectFaultObjDlg() override;

  DECLARE_RESPONSE_TABLE(CSelectFaultObjDlg)
 public:
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;

  wl::TComboBox& Places() { return *places_; }
  wl::TComboBox& Objects() { return *objects_; }
  std::string InfoText() const { return info_; }

  void CmOk();
  void CmCancel();
  void PlaceChosen();
  void ObjectChosen();
  void NameTyped();

 private:
  // Rebuilds 102 for the chosen place, keeping the objects whose names hold
  // `typed` (none: every object).
  void BuildObjects(const std::string* typed);
  void UpdateInfo();
  const FaultPlaceRecord* SelectedObject() const;

  bool typing_ = true;
  int place_ = -1;
  int32_t stationCode_ = 0;
  std::string lastTyped_;
  bool building_ = false;
  bool deletePosted_ = false;
  std::vector<FaultPlaceRecord> objectList_;
  std::string info_;
  wl::TComboBox* places_;
  wl::TComboBox* objects_;
  wl::TStatic* infoStatic_;
};

// Opens the dialog, or brings the open one to the top; the open one, none
// when it could not be made.
CSelectFaultObjDlg* OpenSelectFaultObjDlg(wl::TWindow* parent);
// The open dialog, none when closed.
CSelectFaultObjDlg* OpenSelectFaultObjDialog();
