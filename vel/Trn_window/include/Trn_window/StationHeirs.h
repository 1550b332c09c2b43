#pragma once
// The freight work's services that the operator windows use: the second
// base of the windows bound to a station (they hear when the workstation's
// rights on stations change), and the information box about a rolling
// unit, an insistent box (Trn_window/UserBox.h) by which the dialogs
// report their refusals. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Trn_window/UserBox.h"
#include "TrnYards/SidingMessages.h"

class CPeMsgBlock;

namespace wl { class TWindow; class TEdit; }
struct StationRecord;

// A window bound to a station: made with a parent window that shows a
// station (a station window, or a window bound to one), it is bound to that
// station and listed among the station-bound windows until it goes; made
// with any other parent it has no station and is not listed.
//
// The other forms bind by a station number (1 .. station count), or by the
// objects that share a station object's state byte: the first of them
// whose station this workstation controls (an object on the border of two
// stations belongs to the one operated here).
class HeirVelStation {
 public:
  explicit HeirVelStation(wl::TWindow* parent);
  explicit HeirVelStation(int32_t stationNumber);
  // The first record address of the list counts; an empty list binds none.
  explicit HeirVelStation(const std::vector<uint32_t>& objectAddresses);
  virtual ~HeirVelStation();
  HeirVelStation(const HeirVelStation&) = delete;
  HeirVelStation& operator=(const HeirVelStation&) = delete;

  // Called for the listed window when the control rights of its station may
  // have changed (NotifyHeirStations). An override posts what it does (its
  // close): the walk that calls it must not see the registry change under
  // it. The base calls StationRightsChanged, the name the unit dialogs
  // override.
  virtual void RightsChanged();
  virtual void StationRightsChanged() {}

  // The bound station's number (1 .. station count), 0 without a station.
  int32_t StationNumber() const { return station_; }
  // Whether this workstation may operate the bound station; true unbound.
  bool HasControlRights() const;
  // The workstation's rights on station `stationNumber` (Net/ControlRights.h),
  // so that a derived window asking by number is not hidden by the above.
  static bool HasControlRights(int32_t stationNumber);
  // The station window this window is bound through, or none.
  wl::TWindow* StationWindowOf() const { return stationWindow_; }
  // Whether this workstation may operate the bound station; a window
  // without a station passes.
  bool StationAllowed() const;

  // The listed windows, oldest first.
  static const std::vector<HeirVelStation*>& Listed();

 private:
  int32_t station_ = 0;
  wl::TWindow* stationWindow_ = nullptr;
};

// The station-bound window whose screen window is `window`, or none.
HeirVelStation* HeirOfWindow(wl::TWindow* window);

// Tells the listed windows bound to a station of code `stationCode` (every
// listed window when the code is 0; a window without a station only then)
// that the station rights changed, in the order they were listed. The walk
// goes over a copy and skips a window that left the list meanwhile.
void NotifyHeirStations(int32_t stationCode);
// The same walk, under the name the station windows' notices use.
void RefreshStationWindows(int32_t stationCode);

// The control mode of the stations of `stationCode` was set to
// `controlMode`: the station's sidings get the journal line " Права
// управления получил ДНЦ" (modes 3 and 1) or "... ДСП" (others) unless
// this is a pupil's workstation or the start-up is still loading; their
// open menus are refreshed in every mode; then NotifyHeirStations.
void NotifySidingsOfControlRights(int32_t stationCode, int32_t controlMode);
// The text of that journal line.
std::string ControlRightsJournalText(int32_t controlMode);

// Lets the networking layer's notices of changed station rights reach the
// windows and sidings above (Net/StationRightsNotices.h): a station's
// slice setting its control mode is NotifySidingsOfControlRights, reloaded
// rights NotifyHeirStations(0); from another thread they are posted to the
// GUI thread. The start-up calls it once.
void InstallStationRightsNotices();

// The title of a station in the siding windows' captions: its name, " ["
// its control mode "]" when it has a mode text, and " {" its role text "}"
// unless this workstation's own participant is a dispatcher or duty
// officer (role codes 1, 2, 0x200). "нет данных" without a station.
std::string StationTitle(const StationRecord* station);
// IsOwnParticipant, whether a participant name is this workstation's own,
// is the siding messages' (TrnYards/SidingMessages.h).
// The role code of a participant name: 0x203 for the teacher
// ("Преподаватель..."), else the code of the first role whose name begins
// the text (0 for none); 0x200 reads as 1 unless `raw`.
int32_t ParticipantRoleCode(const char* name, bool raw);

// The information box about a rolling unit: the message and caption (both
// in the interface code page) in template 124, the message in its control
// 631, and an OK button. Every form creates the window at once; a box is
// made with new only and deletes itself when closed (or at once, posted,
// when its window cannot be made). The living boxes of the game in hand
// are listed, oldest first (PeInfoBoxes), for CloseStaleUnitBoxes.
class CPe_ModalDlgInfo : public TUserBox {
 public:
  static constexpr int kTemplate = 124;
  static constexpr int kMessageControl = 631;

  // A box about unit `unitNumber` (0: bound to no unit).
  CPe_ModalDlgInfo(int32_t unitNumber, const std::string& message, const std::string& caption);
  // From a rolling-unit message block: its caption, its text and its unit;
  // none gives an empty box of unit 0.
  explicit CPe_ModalDlgInfo(const CPeMsgBlock* block);
  // A box bound to no unit.
  CPe_ModalDlgInfo(const std::string& message, const std::string& caption);
  ~CPe_ModalDlgInfo() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;

  int32_t UnitNumber() const { return unit_; }
  const std::string& Text() const { return text_; }

 protected:
  // The derived boxes' form: their own template and message control. The
  // window is made here, before the derived part exists: a derived box
  // changes nothing of its set-up, only its answers.
  CPe_ModalDlgInfo(int32_t unitNumber, const std::string& message, const std::string& caption, int templateId,
                   int messageControl);

 private:
  void Open();
  void Unlist();

  int32_t unit_ = 0;
  std::string text_;
  std::string caption_;
  wl::TEdit* message_;  // a child of the box
  bool listed_ = false;
};

// The information boxes living in the game in hand, oldest first.
const std::vector<CPe_ModalDlgInfo*>& PeInfoBoxes();

// Posts a close to every listed box bound to a unit that the model no
// longer has (a box of unit 0 is bound to none). A listed box whose window
// is gone leaves the list: nothing is left to close. A unit that cannot be
// asked for (the server not answering) counts as there.
void CloseStaleUnitBoxes();

// The participant name this workstation asks the model as: the name of
// the client table's first row, empty when that row is empty (all zero).
std::string CheckUpParticipantName();

// Lets the rolling-unit message blocks (Net/MsgBlocks.h, kind 2) show as
// information boxes about their unit. The start-up calls it once.
void InstallPeInfoBoxes();

// Shows a CPe_ModalDlgInfo at once (modeless).
void ShowPeInfoBox(int32_t unitNumber, const std::string& text, const std::string& caption);
