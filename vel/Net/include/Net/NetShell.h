#pragma once
// What the shell's menu commands call of the workstation networking: the
// forecast permission, train-graph signals to the peers, the rights of this
// workstation, the model interface's fault and record procedures, and the
// dialogs of the game. The networking comes with its own subsystem; until
// then no peer takes a signal, the model answers nothing and each dialog
// says it is not available.
#include <array>
#include <cstdint>

namespace wl { class TWindow; }

// Train-graph signal to every peer (when this workstation leads the
// exchange) or to the leading peer.
void HemNetSignalAll(int signal);
void HemNetSignalLeading(int signal);
// The rights byte of this workstation for a station (bit 0x01: view).
uint8_t RightsOfStation(int32_t stationNumber);
// Whether the rights word of this workstation's row in the workstation
// table shares a bit with `mask` (right 16, right 31).
bool HasRights(uint32_t mask);
// Procedure 38: the fault of an object; false when none.
bool rpcfaultGetObjectFault(uint32_t objectId, int32_t& fault);
// Procedure 25: the 191-byte record of a rolling unit; false when it
// cannot be fetched.
using DbPeRecord = std::array<uint8_t, 191>;
bool rpcgetDbPeRecord(uint32_t unit, DbPeRecord& record);
// Whether object names are printed: a machine registry value
// "Software\Ambrin\Vel\Print" "PrintObjNames" of 4 bytes that are not all 0,
// else the boolean [настройка] "ПечатьНазванийОбъектов" (default false).
// Read at the first query and kept for the rest of the run.
bool PrintObjNamesSetting();
// The same read now, without the kept answer.
bool ReadPrintObjNamesSetting();
// Whether [настройка] "Язык" names a known interface language: "русский"
// in any letter case, or exactly "латышский".
bool IsKnownLanguageSetting();
// `CTrnSaveGameDlg`; 901 when the game was saved. The dialog is the
// server-side workstation's, installed by its start-up; elsewhere (a
// pupil's workstation) the command does nothing and gives 902.
int RunTrnSaveGameDlg(wl::TWindow* parent);
void SetSaveGameDialog(int (*run)(wl::TWindow* parent));
// The participants of the game and its scenario inputs.
void RunParticipantList(wl::TWindow* parent);
void RunScenarioInputs(wl::TWindow* parent);
