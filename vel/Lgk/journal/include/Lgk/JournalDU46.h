#pragma once
// `JournalDU46_Dialog`: the journal of form "ДУ-46" for a fault, in which
// the station duty officer records a detected fault, then calls the
// workers, follows the crews' messages and the fault's protocol and may ask
// for a hint; the teacher opens the same window to watch. At most one is
// open in the program (`OpenDU46Journal` and the operator windows' opener
// share it): a further request switches it to the new fault. Modeless,
// top-most; it deletes itself when closed. Every fault datum comes through
// the model interface's fault procedures, locally or from the server.
// GUI thread only.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Lgk/FaultEventViews.h"
#include "Lgk/FaultRecords.h"
#include "Trn_window/DrawListBox.h"
#include "wl/rpcdialog.h"

namespace wl { class TComboBox; class TEdit; class TButton; class TStatic; }
class JournalDU46_Dialog;

// The duties list of the journal (control 108): each duty of the duty
// table as "<short> - <full>" with its code; the journal chooses an item's
// weight (bold for a required duty once the hint showed them).
class CDutiesListBox : public CDrawListBox {
 public:
  CDutiesListBox(JournalDU46_Dialog* journal, int resourceId);
  void GetItemStyle(int index, TItemStyle& style) override;

 private:
  JournalDU46_Dialog* journal_;
};

// A fault record of the station's list: the list record and the fault
// process's hint-used and workers-shown flags.
#pragma pack(push, 1)
struct JournalFaultRecord {
  FaultListItem item;
  uint8_t hintUsed;
  uint8_t workersShown;
};
#pragma pack(pop)
static_assert(sizeof(JournalFaultRecord) == 274);

class JournalDU46_Dialog : public TRpcDialog {
 public:
  static constexpr int kTemplate = 320;
  enum : int {
    kEntry = 101, kEvents = 102, kNewEntry = 103, kWrite = 104, kCall = 105, kHint = 106, kDuties = 108,
    kClose = 112, kMessages = 113, kPlaceLabel = 114, kPlaces = 115, kFaults = 117, kObjects = 119, kPrint = 909,
  };
  // The status of a fault that the journal moves along.
  enum : int32_t { kDetected = 4, kJournalWritten = 5, kFinished = 6, kForcedEnd = 9 };

  // For an object or a unit (record-store addresses, 0 for none) and its
  // fault (0 for none); `mode` is the caller's and is not used.
  JournalDU46_Dialog(uint32_t object, uint32_t unit, int32_t mode, int32_t fault, wl::TWindow* parent,
                     int templateId = kTemplate, wl::TModule* module = nullptr);
  ~JournalDU46_Dialog() override;

  // The one open journal of the program, none when closed.
  static JournalDU46_Dialog* OpenJournal();
  static void SetOpenJournal(JournalDU46_Dialog* journal);
  // Whether a journal set up last showed the pupil's view: everywhere but
  // on the server of a networked game and for an administrator.
  static bool PupilView();

  DECLARE_RESPONSE_TABLE(JournalDU46_Dialog)
 public:
  void SetupWindow() override;
  bool IdleAction(long idleCount) override;
  void Destroy(int retVal = 0) override;

  // Re-targets the journal: the fault becomes current, its protocol view is
  // emptied and set to it, and the journal is refreshed. Object and unit
  // stay. A switch while the journal closes is dropped.
  void SwitchToFault(int32_t fault);
  // Reloads everything for the current fault.
  void Refresh();

  int32_t Fault() const { return fault_; }
  uint32_t Object() const { return object_; }
  TListFaultEventView& Events() { return *events_; }
  CDutiesListBox& Duties() { return *duties_; }
  wl::TListBox& Messages() { return *messages_; }
  wl::TComboBox& Places() { return *places_; }
  wl::TComboBox& FaultBox() { return *faults_; }
  wl::TComboBox& ObjectBox() { return *objects_; }
  wl::TEdit& EntryText() { return *entry_; }
  bool HintUsed() const { return hintUsed_ != 0; }
  bool WorkersShown() const { return workersShown_ != 0; }

  // The item style of the duties list (CDutiesListBox).
  void FillItemStyle(int index, TItemStyle& style);

  void CmNewEntry();
  void CmWrite();
  void CmCall();
  void CmHint();
  void CmClose();
  void CmPrint();
  void PlaceChosen();
  void FaultChosen();
  void ObjectChosen();

 private:
  bool EntryOpen() const;
  bool SelectedDuty(int32_t& code) const;
  void FillPlaces();
  void FillDuties();
  void FillFaultsAndObjects();
  void EntryState();
  void RightsState();
  void RefreshMessages();
  void LoadStationFaults();
  const JournalFaultRecord* CurrentRecord() const;
  void LoadRequiredDuties();
  // A pending entry is written (when the pupil agrees) or cancelled.
  void SettlePendingEntry();
  void EnableWorkArea(bool on);
  void SelectObjectItem();
  int32_t Status(bool* known = nullptr) const;

  uint32_t object_, unit_;
  int32_t fault_;
  std::vector<JournalFaultRecord> stationFaults_;
  bool dutiesLoaded_ = false;
  std::vector<int32_t> requiredDuties_;
  uint8_t hintUsed_ = 0, workersShown_ = 0;
  int32_t messagesShown_ = 0;
  bool hintLineShown_ = false;
  time_t messagesStamp_ = 0;
  bool closing_ = false;
  bool deletePosted_ = false;

  // The duties list's tooltip: a duty too long for the list shows whole.
  CListTooltip dutyTips_;
  wl::TEdit* entry_;
  TListFaultEventView* events_;
  wl::TButton* newEntry_;
  wl::TButton* write_;
  wl::TButton* call_;
  wl::TButton* hint_;
  CDutiesListBox* duties_;
  wl::TListBox* messages_;
  wl::TStatic* placeLabel_;
  wl::TComboBox* places_;
  wl::TComboBox* faults_;
  wl::TComboBox* objects_;
};

// The journal's open operation: the open journal is switched to the fault
// (object and unit stay as they were), else a journal is made for the
// object or unit (none: 0) and its fault and created modeless.
void OpenDU46Journal(wl::TWindow* parent, uint32_t object, uint32_t unit, int32_t fault);
// Makes OpenDU46Journal the fault windows' opener of the journal
// (Lgk/FaultDialogs.h). The start-up calls it once.
void InstallDU46Journal();
