#pragma once
// The client table's look-ups, the rights matrix and the client information
// (network sub-kind 93) of a networked game.
//
// Rights byte of a workstation for a station: 0x01 view, 0x02 direct
// control, 0x04 dispatcher control, 0x08 view through repeaters, 0x10 the
// control role (granted or not), 0x20 control handed over (then only 0x01
// counts). The rights come from the main settings file, one section per
// role name: "Просмотр" gives 0x01, "УправлениеПрямое" 0x12 and
// "УправлениеДНЦ" 0x14 for the listed ESR codes (or station numbers below
// 256); the role "Преподаватель" starts from 0x07 on every station.
//
// Row 0 of the table is the server's own record on the teacher's
// workstation (address 0, port 0, role type 515); on a pupil's workstation
// it is the only row and holds the server's address under the pupil's own
// role name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Net/PeerExchange.h"

inline constexpr int32_t kServerWorkstationNumber = 515;
inline constexpr uint8_t kRightView = 0x01, kRightDirect = 0x02, kRightDispatcher = 0x04, kRightRepeater = 0x08,
                         kRightControlRole = 0x10, kRightHandedOver = 0x20;

struct tagGameRole;

// ---- the client records ----
struct ClientRecordView {
  std::string roleName;
  uint32_t address = 0;
  uint16_t port = 0;
  std::string userName;
  int32_t roleType = 0;
  int32_t participantId = 0;
  bool connected = false;
};
ClientTable::Record MakeClientRecord(const ClientRecordView& view);
ClientRecordView ReadClientRecord(const ClientTable::Record& record);
bool IsEmptyRecord(const ClientTable::Record& record);

// First non-empty row with that address and port, else 0 (so a pupil's
// own look-up resolves to its only row).
size_t ClientIndexByAddress(uint32_t address, uint16_t port);
// The row from 1 up of a peer, -1 when the peer has no row of its own: what
// the server asks before it takes anything from a peer.
int32_t ClientRowOfPeer(uint32_t address, uint16_t port);
int32_t ClientIndexByName(const std::string& roleName);
int32_t ClientIndexById(int32_t participantId);
NxPeer OwnAddress();
int32_t OwnWorkstationNumber();
// "тип_роли" of the role's section on the server, of section "сеть" on a
// pupil's workstation; 0 in the other exchange modes.
int32_t RoleTypeOf(const std::string& section);

// ---- rights ----
// `station`: a station number below 256, else an ESR code.
uint8_t RightsByte(int32_t station, uint32_t address, uint16_t port);
void SetRightsByte(uint32_t address, uint16_t port, int32_t number, uint8_t value);
// With 0x20 only the view bit counts.
uint8_t EffectiveRights(uint8_t rights);
bool HasStationRights(uint32_t address, uint16_t port, int32_t station, uint8_t mask);
// Whether the workstation that called the running model routine has one of
// the `mask` rights on the station. A routine called on this workstation
// itself (not for a remote call), and any call outside the server exchange
// mode, where no rights table exists, has them; on the server a remote
// caller needs a client row of its address (from row 1 up; the first such
// row when one machine holds several) with those rights. Under the model
// lock.
bool CallerHasStationRights(int32_t station, uint8_t mask);
// The client row whose rights a model routine serves for the workstation
// `name` that a call carries. On the server a remote caller is its own
// session, the row of its address as for CallerHasStationRights, whatever
// name it sends: a pupil cannot borrow another row's rights by naming it.
// A call on this workstation itself takes the first row from 0 with that
// role name. -1: no such row. Under the model lock, server exchange mode.
int32_t SessionClientRow(const char* name);
// Whether the workstation `name` has one of the `mask` rights on station
// `number` (by its session row, above); always outside the server exchange
// mode, where no rights table exists.
bool SessionHasStationRights(int32_t number, const char* name, uint8_t mask);
// Whether it may operate (direct or dispatcher control) a station of that
// ESR code: any station of the composition with the code will do.
bool ClientMayOperateStation(int32_t code, const char* name);
// The role type of its session row, 0 for none; outside the server exchange
// mode this workstation's own (OwnWorkstationNumber).
int32_t SessionRoleType(const char* name);
bool StationControlAllowed(const ClientTable::Record& record, int32_t number);
// Appends a matrix row for client `row` and fills it from the settings
// section; false when the row is not in the table.
bool LoadClientRights(size_t row, const std::string& section);
// The dispatcher's side (a) and the station duty officer (b) of an ESR
// code: the last rows from 0 up, within the first station of the code that
// has one, whose rights hold the control role, by role name ("ДСП": b;
// "ДНЦ", "ДСЦ", and for codes 700 to 799 "Преподаватель": a). Row -1: none.
struct Responsible {
  int32_t row = -1;
  int32_t station = 0;
};
void FindResponsibleWorkstations(int32_t code, Responsible& a, Responsible& b);
// Station control mode `mode` (1 to 3) of station `number`: the rights of
// the dispatcher's and the duty officer's workstations follow it, and the
// results database records the mode.
void SetStationMode(int32_t number, int32_t mode);
// Records station `code`'s control mode at the current game second in the
// results database, when this workstation has one (the database keeps a
// mode only when it differs from the station's last one).
void RecordStationMode(int32_t code, int32_t mode);

// ---- hand-over ----
// The server takes back the stations that the participant's row controls
// (any of 0x02, 0x04, 0x10): the row gets 0x20, the server's row 0 loses
// it. Nothing for id 0 (the server's own) or an unknown id, nor outside the
// server exchange mode.
void TakeControlBack(int32_t participantId);
// The teacher hands station `number` over or takes it back: every client
// row that controls it toggles 0x20 and is told its rights; when any did,
// the server's row 0 toggles it too. Only with the server's matrix (more
// than one row).
void ToggleHandOver(int32_t number);
// The teacher hands over or takes back every station that the role may
// control in the active game (its station rights with 0x02 or 0x04), each
// as ToggleHandOver does. Only on the server with its matrix and a
// participant controller. The numbers of the stations handed over or
// taken back, in the game's order.
std::vector<int32_t> ToggleHandOverForRole(const tagGameRole& role);
// On the server, a workstation that views a station whose repeaters show
// state bytes of another station gets 0x08 for that other station, so that
// its slices reach it too.
void SyncRepeaterRights();
// Removes the first row of the participant and its rights; nothing for id 0.
void RemoveClientById(int32_t participantId);

// ---- client information ----
inline constexpr size_t kClientInfoHead = 1096;
inline constexpr size_t kClientInfoEntry = 9;
struct ClientInfoEntry {
  int32_t code = 0;
  int32_t flags = 0;
  uint8_t rights = 0;
};
struct ClientInfo {
  std::string roleName;
  std::string userName;
  int32_t participantId = 0;
  int32_t roleType = 0;
  std::vector<ClientInfoEntry> entries;
};
std::vector<uint8_t> PackClientInfo(const ClientInfo& info);
// False for less than the head and one entry; the entries are cut to what
// the payload holds; the names get a forced zero in their fields.
bool ReadClientInfo(const uint8_t* data, size_t size, ClientInfo& out);
// The pupil's own information: its role and user name, its participant id
// and role type, the rights byte 255 for every station.
ClientInfo OwnClientInfo(const std::string& roleName, const std::string& userName, int32_t participantId,
                         int32_t roleType);

// The server takes a pupil in (or its own record, address 0); a pupil's
// role type is that of its role's section in the settings when it gives one.
void ApplyClientInfo(const ClientInfo& info, uint32_t address, uint16_t port);
// The pupil takes its rights from the server.
void ApplyRightsFromServer(const ClientInfo& info, uint32_t address, uint16_t port);
// The handler of sub-kind 93: the server exchange mode takes a pupil in,
// the client mode takes rights from the server's row (or, before it exists,
// from the server's address the start-up gave, else from a peer of the
// model exchange); anything else is refused and logged.
void ReceiveClientInfo(const uint8_t* data, size_t size, uint32_t address, uint16_t port);
// Sends the row its rights and the slices it may view.
void SendClientInfo(int32_t row);
// Row 0 of the teacher's workstation.
void AddServerOwnRecord();
// On the server, one row (not yet connected) for every participant of the
// participant manager, named by its settings section, with its rights from
// that section; elsewhere a single zero row of rights for the pupil.
void BuildClientTableFromParticipants();
