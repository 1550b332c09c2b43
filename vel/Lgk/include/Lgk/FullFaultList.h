#pragma once
// The full list of the game's faults (`FullFaultList`): one tab for faults
// on station objects and one for faults on trains, filtered by place and
// status class. The teacher switches scheduled faults on and off and
// completes or deletes faults by force; a pupil who is no administrator
// only looks (and sees neither scheduled nor started faults). Every fault
// datum comes through the model interface's fault procedures, locally or
// from the server.
//
// Also the helpers the fault windows share: who this workstation's user is
// in fault protocols (`FaultUserIdentity`), whether it may act on a listed
// fault (`CanActOnFaultItem`) and the keys of the game's faults
// (`ListFaultKeys`).
#include <cstdint>
#include <string>
#include <vector>

#include "Lgk/FaultRecords.h"

namespace wl { class TWindow; }
struct IUnknown;

// A fault as the list shows it: its record and the three texts of its
// report (name, object names, criteria).
struct FullFaultEntry {
  FaultListItem item{};
  std::string text1, text2, text3;
};

// The filter word of the list.
enum : uint32_t {
  kFaultListScheduled = 0x01,  // status class 1
  kFaultListStarted = 0x02,    // class 2
  kFaultListActive = 0x04,     // class 4
  kFaultListFinished = 0x08,   // class 8
  kFaultListRefresh = 0x20,    // refresh allowed: no place filter chosen
  kFaultListPlaceOn = 0x40,    // place filter on
};

// Whether the entry passes the place pair ((0, 0): any place; otherwise the
// entry's two station codes in either order) and the status bits.
bool FaultListShows(const FaultListItem& item, uint32_t filter, int32_t firstStation, int32_t secondStation);
// The row's image: 1 switched on, 0 off; a finished fault 3 or 2.
int FaultListImage(const FaultListItem& item);
// The row's background (a Windows colour value, red in the low byte): a
// started fault pale yellow, an active one red, others the list's own.
uint32_t FaultListRowColor(const FaultListItem& item);
// Sort keys: 1 the object names (byte strings), 2 and 5 the array order
// (`aPos`, `bPos`), 3 the start time, 4 the train index (unsigned bytes);
// 0, 6 and 7 compare equal. Negative, zero or positive, ascending.
int FaultListComparator(const FullFaultEntry& a, size_t aPos, const FullFaultEntry& b, size_t bPos, int key);
// The question before a forced completion or deletion of `count` faults
// (1251); empty for none.
std::string ForceQuestion(int count, bool completion);

// The force buttons for the selected entries: `canAct` is asked in order,
// and counting stops at the first entry it refuses.
struct ForceButtonState {
  bool complete = false, remove = false;
};
ForceButtonState ForceButtons(const std::vector<const FullFaultEntry*>& selected,
                              bool (*canAct)(const FullFaultEntry&));

// The faults of status 1 or higher (at most 100) and their reports; a
// restricted user gets no entry of class 1 or 2. A fault whose report fails
// is left out.
std::vector<FullFaultEntry> LoadFullFaultList(bool restricted);
// Whether the list is restricted on this workstation: everyone but the
// server of a networked game and an administrator.
bool FullFaultListRestricted();

// The keys of the game's faults of status 1 or higher, at most `count`
// (updated); false when the model answers none.
bool ListFaultKeys(int32_t& count, int32_t* keys);
// This workstation may act on the fault: an object fault unless the
// workstation only views the stations concerned; a train fault when the
// unit's snapshot says this role may act on it and it is faulty.
bool CanActOnFaultItem(const FullFaultEntry& entry);

// Who signs this workstation's fault events: on a pupil's workstation the
// role of the settings ([сеть] "роль", cut at the first '_') and its duty;
// elsewhere "ДНЦО" with duty 130. The full name is the surname of the
// workstation's logged-on user (`userId`, a pupil of the reports database)
// as the reports object gives it, empty when it cannot be asked; with no
// user logged on (0) "Преподаватель". The start-up calls it once the user
// is known; before that the first use takes no user.
struct FaultUserIdentity {
  std::string role;  // at most 20 characters
  int32_t duty = 0;
  std::string name;  // at most 100 characters
};
void InitFaultUserIdentity(IUnknown* reports = nullptr, int32_t userId = 0);
// Copies what is asked for (zero-terminated inside the buffers); the duty.
int32_t GetFaultUserIdentity(char* role, size_t roleSize, char* name, size_t nameSize);

// The modal dialog; its result (901 applied, 902 closed, -1 not made).
int RunFullFaultListDialog(wl::TWindow* parent);
