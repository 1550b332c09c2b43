#pragma once
// The participant login dialog: the participants registered in the results
// database, in three modes. On the teacher's server (mode 1) it is the
// registry: participants are registered and deleted, nobody logs on. On a
// pupil's workstation (mode 2) the pupil picks himself and logs on; the
// server allows or forbids registering there. The local trainer (mode 3)
// picks himself or registers, and logs on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "com/com.h"
#include "vel/CommandIds.h"
#include "wl/rpcdialog.h"

struct IDBPupilManager;
namespace wl { class TListView; }

// One participant of the list, texts in UTF-8.
struct ParticipantRecord {
  int32_t id = 0;
  std::string surname, name, patronymic, group, education;
  int32_t sex = 0;
  uint16_t birthYear = 0, birthMonth = 0, birthDay = 0;
};

// The list's columns, in their order.
enum class ParticipantColumn { Surname = 0, Name = 1, Patronymic = 2, Group = 3 };

// The order of two participants by a column: -1, 0 or 1, times `direction`
// (1 ascending, -1 descending). The texts compare as bytes of the program's
// code page; equal texts of another column than the surname are ordered by
// the surnames, always ascending.
int CompareParticipants(const ParticipantRecord& a, const ParticipantRecord& b, ParticipantColumn column,
                        int direction);

// The registration of a participant (template 645): sex, surname, name,
// patronymic, group, education and birth date.
class AddNewUserDialog : public TRpcDialog {
 public:
  static constexpr int kTemplate = kAddNewUserDialog;
  static constexpr int kRegistered = 662, kCancelled = 902;
  // The database failed under the registration: the program cannot go on.
  static constexpr int kImpossible = 903;
  // `lastAge` is the age in whole years of the participant registered last
  // through the window that opens this one; the birth date starts from it.
  AddNewUserDialog(wl::TWindow* parent, IDBPupilManager* pupils, int16_t& lastAge);

  DECLARE_RESPONSE_TABLE(AddNewUserDialog)
 public:
  void SetupWindow() override;

 private:
  void CmRegister();
  void CmCancelRegistration();
  IDBPupilManager* pupils_;
  int16_t& lastAge_;
};

class AuthenticationDialog : public TRpcDialog {
 public:
  static constexpr int kTemplate = kAuthenticationDialog;
  enum Mode : int { kRegistry = 1, kPupil = 2, kLocalTrainer = 3 };
  // The results of Execute: logged on, and the database that failed under
  // a log-on or a registration (the program ends).
  static constexpr int kLoggedOn = 668, kImpossible = AddNewUserDialog::kImpossible;

  // `reports` is the results-database object (null: the list stays empty).
  AuthenticationDialog(int mode, wl::TWindow* parent, IUnknown* reports);
  ~AuthenticationDialog() override;

  DECLARE_RESPONSE_TABLE(AuthenticationDialog)
 public:
  void SetupWindow() override;
  void CleanupWindow() override;
  // The server allows or forbids registering: obeyed only while the dialog
  // is shown and not yet closed.
  void EnableRegistration(bool on);
  // The participants from the database again (another workstation
  // registered one).
  void Reload();
  // A participant was registered here since the last call (not in mode 1).
  bool TakeParticipantAdded();
  // The participant logged on (0: none yet).
  int32_t LoggedOnId() const { return loggedOn_; }
  // The age in whole years of the participant registered last through this
  // window (20 until one is), which the next registration starts from.
  int16_t LastRegisteredAge() const { return lastAge_; }
  // Called with the id of a successful log-on.
  void OnLoggedOn(std::function<void(int32_t)> call) { onLoggedOn_ = std::move(call); }
  // Called when the window goes.
  void OnClosed(std::function<void()> call) { onClosed_ = std::move(call); }
  const std::vector<ParticipantRecord>& Participants() const { return records_; }
  bool Shown() const { return shown_; }
  // Sorts by a column as a click on its header does: the column already
  // sorted turns its direction, another one sorts ascending.
  void SortByColumn(ParticipantColumn column);

 private:
  void CmLogOn();
  void CmRegister();
  void CmDelete();
  void CmClose();
  void ListNotice();
  void LoadBuffer();
  void Fill();
  void SetDeleteButton();
  std::string RowName(int row) const;

  int mode_;
  com::ComPtr<IDBPupilManager> pupils_;
  wl::TListView* list_;
  std::vector<ParticipantRecord> records_;
  ParticipantColumn sortColumn_ = ParticipantColumn::Surname;
  int direction_ = 1;
  int32_t loggedOn_ = 0;
  bool shown_ = false, closed_ = false;
  bool participantAdded_ = false;
  std::function<void(int32_t)> onLoggedOn_;
  std::function<void()> onClosed_;
  int16_t lastAge_ = 20;
};

