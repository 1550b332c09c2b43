/*
 * Keeps the server's table of workstations and the rights byte that each one holds for each
 * station, and answers whether a station may be seen or commanded. A record and its rights share a
 * row index; row 0 is the workstation's own, and on the server the rows above it are the pupils.
 * The server builds rows from the participants and from client information that arrives, changes
 * them on a mode switch or hand-over, and sends a row to its workstation by SendClientInfo. A
 * pupil keeps a single row, refilled from what the server sends. Station numbers count from 1,
 * columns of the rights table from 0.
 */
#include "Net/ClientRights.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Net/CommandRights.h"
#include "Net/NetMessages.h"
#include "Net/NetModel.h"
#include "Net/NetShell.h"
#include "Net/ParticipantManager.h"
#include "Net/StationModeReport.h"
#include "Net/StationRights.h"
#include "Net/StationRightsNotices.h"
#include "Net/StationSlices.h"
#include "Net/TeamFeature.h"
#include "com/Orchestrix.h"
#include "com/Tallyhold.h"
#include "com/runtime.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Packed.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "rpc/Server.h"

#include "NxInternal.h"

namespace {

constexpr size_t kRoleWidth = 1024;
constexpr size_t kUserWidth = 50;
constexpr size_t kInfoUserWidth = 60;
constexpr char kTeacherRole[] = "Преподаватель";

// A text field of `width` bytes, cut at its first zero and never running
// into its last byte (a forced zero).
std::string FieldText(const uint8_t* at, size_t width) {
  const size_t n = strnlen(reinterpret_cast<const char*>(at), width - 1);
  return std::string(reinterpret_cast<const char*>(at), n);
}

// Writes no terminator: the destination must be zeroed beforehand, as both packers do. At most
// width - 1 bytes are copied, so a 60-byte name in the 50-byte user field keeps 49 and the last
// zero stays.
void PutText(uint8_t* at, size_t width, const std::string& text) {
  std::memcpy(at, text.data(), std::min(text.size(), width - 1));
}

// Copies bytes because the fields need not be aligned: client information entries are 9 bytes
// long, so the second one starts at an odd distance from the first.
template <class T>
void PutValue(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <class T>
T ValueAt(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

int32_t StationCount() { return std::max<int32_t>(0, TheNetModel().StationCount()); }

// Accepts a station number or a longer identifier: a value below 256 is taken as the number
// itself, a larger one is looked up in the model. With 20 stations, 12 gives 12 and 30 gives 0.
// The result is 0 or a number from 1 to StationCount(), so callers test for 0 before subtracting 1
// for the column.
int32_t NumberOf(int32_t station) {
  if (station <= 0) return 0;
  const int32_t n = station < 256 ? station : TheNetModel().StationNumber(station);
  return n >= 1 && n <= StationCount() ? n : 0;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Replaces the whole rights byte except the hand-over bit, so a change of control mode does not
// undo a hand-over. The entry must have been found: its row must not be negative and its station
// must be at least 1.
void SetRightsKeepHandOver(const Responsible& entry, uint8_t value) {
  ClientTable& table = ClientTable::Instance();
  const size_t row = static_cast<size_t>(entry.row), s = static_cast<size_t>(entry.station - 1);
  table.SetRightsAt(row, s, static_cast<uint8_t>(value | (table.RightsAt(row, s) & kRightHandedOver)));
}

// The server's own row 0 notes the stations that the client rows control.
void MarkHandedOver(bool all) {
  if (ExchangeMode() != Exchange::Server) return;
  ClientTable& table = ClientTable::Instance();
  const size_t rows = table.RightsRows();
  if (rows < 2) return;
  for (int32_t s = 1; s <= StationCount(); ++s) {
    uint8_t any = 0;
    // With all set, the client rows from 1 up are combined; otherwise only the last row counts,
    // the one that LoadClientRights has just appended.
    for (size_t row = all ? 1 : rows - 1; row < rows; ++row) any |= table.RightsAt(row, static_cast<size_t>(s - 1));
    // Row 0 loses a station only while a client row holds some form of control and no row looked
    // at is itself marked as handed over; in that case the control is already back at the server.
    if ((any & (kRightDirect | kRightDispatcher | kRightControlRole)) && !(any & kRightHandedOver))
      table.SetRightsAt(0, static_cast<size_t>(s - 1),
                        static_cast<uint8_t>(table.RightsAt(0, static_cast<size_t>(s - 1)) | kRightHandedOver));
  }
}

}  // namespace

// Finds the rows that answer for the station code: b is a role starting with "ДСП", a one starting
// with "ДНЦ" or "ДСЦ". A teacher's role counts as a only for codes 700 to 799, so it matches for
// 700 but not for 650. An entry that is not found is left as the caller passed it.
void FindResponsibleWorkstations(int32_t code, Responsible& a, Responsible& b) {
  ClientTable& table = ClientTable::Instance();
  const std::vector<ClientTable::Record> records = table.Records();
  // Several stations may carry the same code, so the search goes on to the next one until both
  // entries are filled. Within one station the scan of the rows does not stop early: a later
  // matching row replaces an earlier one.
  for (int32_t s = 1; s <= StationCount() && (a.row < 0 || b.row < 0); ++s) {
    if (TheNetModel().Station(s).code != code) continue;
    for (size_t row = 0; row < records.size(); ++row) {
      if (IsEmptyRecord(records[row])) continue;
      if (!(table.RightsAt(row, static_cast<size_t>(s - 1)) & kRightControlRole)) continue;
      const std::string role = FieldText(records[row].data(), kRoleWidth);
      if (StartsWith(role, "ДСП"))
        b = {static_cast<int32_t>(row), s};
      else if (StartsWith(role, "ДНЦ") || StartsWith(role, "ДСЦ") ||
               (code >= 700 && code <= 799 && StartsWith(role, kTeacherRole)))
        a = {static_cast<int32_t>(row), s};
    }
  }
}

// Starts from a zeroed record, which PutText relies on for its terminators and which leaves bytes
// outside the fields at zero. A view with nothing set would pack to what IsEmptyRecord takes for a
// free row.
ClientTable::Record MakeClientRecord(const ClientRecordView& view) {
  ClientTable::Record r{};
  PutText(r.data(), kRoleWidth, view.roleName);
  PutValue(r.data() + ClientTable::kAddressAt, view.address);
  PutValue(r.data() + ClientTable::kPortAt, view.port);
  PutText(r.data() + ClientTable::kUserAt, kUserWidth, view.userName);
  PutValue(r.data() + ClientTable::kRoleTypeAt, view.roleType);
  PutValue(r.data() + ClientTable::kParticipantAt, view.participantId);
  r[ClientTable::kConnectedAt] = view.connected ? 1 : 0;
  return r;
}

ClientRecordView ReadClientRecord(const ClientTable::Record& r) {
  ClientRecordView v;
  v.roleName = FieldText(r.data(), kRoleWidth);
  v.address = ValueAt<uint32_t>(r.data() + ClientTable::kAddressAt);
  v.port = ValueAt<uint16_t>(r.data() + ClientTable::kPortAt);
  v.userName = FieldText(r.data() + ClientTable::kUserAt, kUserWidth);
  v.roleType = ValueAt<int32_t>(r.data() + ClientTable::kRoleTypeAt);
  v.participantId = ValueAt<int32_t>(r.data() + ClientTable::kParticipantAt);
  v.connected = r[ClientTable::kConnectedAt] != 0;
  return v;
}

bool IsEmptyRecord(const ClientTable::Record& record) {
  return std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0; });
}

// Without a match the result is 0, the same as for a match in row 0. Where the two must be told
// apart, use ClientRowOfPeer, which returns -1.
size_t ClientIndexByAddress(uint32_t address, uint16_t port) {
  const int32_t row = [&] {
    const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
    for (size_t i = 0; i < records.size(); ++i) {
      if (IsEmptyRecord(records[i])) continue;
      const ClientRecordView v = ReadClientRecord(records[i]);
      if (v.address == address && v.port == port) return static_cast<int32_t>(i);
    }
    return 0;
  }();
  return static_cast<size_t>(row);
}

// Looks at client rows only, never at row 0. Address 0 with port 0 is turned away first, because
// it would match a record whose workstation has not connected and so has no address.
int32_t ClientRowOfPeer(uint32_t address, uint16_t port) {
  if (address == 0 && port == 0) return -1;
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  for (size_t i = 1; i < records.size(); ++i) {
    if (IsEmptyRecord(records[i])) continue;
    const ClientRecordView v = ReadClientRecord(records[i]);
    if (v.address == address && v.port == port) return static_cast<int32_t>(i);
  }
  return -1;
}

// Compares the whole role name. This is how a pupil that connects is matched with the row prepared
// for its role, as that row has no address to search by.
int32_t ClientIndexByName(const std::string& roleName) {
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  for (size_t i = 0; i < records.size(); ++i)
    if (!IsEmptyRecord(records[i]) && FieldText(records[i].data(), kRoleWidth) == roleName)
      return static_cast<int32_t>(i);
  return -1;
}

// Records without a participant, such as the server's own, carry the id 0, so callers must rule
// out 0 before they search.
int32_t ClientIndexById(int32_t participantId) {
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  for (size_t i = 0; i < records.size(); ++i)
    if (!IsEmptyRecord(records[i]) && ReadClientRecord(records[i]).participantId == participantId)
      return static_cast<int32_t>(i);
  return -1;
}

NxPeer OwnAddress() {
  const ClientTable::Record r = ClientTable::Instance().Get(0);
  if (IsEmptyRecord(r)) return {};
  const ClientRecordView v = ReadClientRecord(r);
  return {v.address, v.port};
}

// Before row 0 exists the answer is the server's number, the same value that AddServerOwnRecord
// later stores there.
int32_t OwnWorkstationNumber() {
  const ClientTable::Record r = ClientTable::Instance().Get(0);
  return IsEmptyRecord(r) ? kServerWorkstationNumber : ReadClientRecord(r).roleType;
}

// "тип_роли" of the role's section in the server's settings; false when
// the key is missing or empty.
bool ConfiguredRoleType(const std::string& section, int32_t& type) {
  char value[100] = {};
  ProfileReadString(section.c_str(), "тип_роли", "", value, sizeof value);
  if (value[0] == '\0') return false;
  type = static_cast<int32_t>(std::atol(value));
  return true;
}

// The server looks in the section named after the role, a pupil in its own "сеть" section. A
// missing or non-numeric value gives 0; ConfiguredRoleType is the variant that tells a missing key
// from a stored 0.
int32_t RoleTypeOf(const std::string& section) {
  const Exchange mode = ExchangeMode();
  if (mode != Exchange::Server && mode != Exchange::Pupil) return 0;
  char value[100] = {};
  ProfileReadString(mode == Exchange::Server ? section.c_str() : "сеть", "тип_роли", "", value, sizeof value);
  return static_cast<int32_t>(std::atol(value));
}

// Returns the byte as stored, with the hand-over bit not yet applied; a permission test has to
// pass it through EffectiveRights.
uint8_t RightsByte(int32_t station, uint32_t address, uint16_t port) {
  const int32_t n = NumberOf(station);
  if (n == 0) return 0;
  return ClientTable::Instance().RightsAt(ClientIndexByAddress(address, port), static_cast<size_t>(n - 1));
}

void SetRightsByte(uint32_t address, uint16_t port, int32_t number, uint8_t value) {
  if (number < 1 || number > StationCount()) return;
  ClientTable::Instance().SetRightsAt(ClientIndexByAddress(address, port), static_cast<size_t>(number - 1), value);
}

// A station that is handed over keeps its control bits in the table, so that control can come back
// later, but until then only the view bit counts.
uint8_t EffectiveRights(uint8_t rights) { return (rights & kRightHandedOver) ? (rights & kRightView) : rights; }

// One bit of the mask is enough: asking for direct or dispatcher control succeeds with either.
bool HasStationRights(uint32_t address, uint16_t port, int32_t station, uint8_t mask) {
  return (EffectiveRights(RightsByte(station, address, port)) & mask) != 0;
}

namespace {

// The first row from 1 up of the remote caller's address (one machine may
// hold several rows), -1 when it has none.
int32_t RemoteCallerRow(const rpc::CallPeer& caller) {
  // The caller's address comes in host byte order while the records are compared in network order.
  // The port is not compared, so among several rows of one machine the first one decides.
  const uint32_t address = htonl(caller.address);
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  for (size_t i = 1; i < records.size(); ++i) {
    if (IsEmptyRecord(records[i])) continue;
    if (ReadClientRecord(records[i]).address == address) return static_cast<int32_t>(i);
  }
  return -1;
}

// Shared by the tests that have already found their row. A row of -1 or an unknown station means
// no rights, so a caller without a record is refused.
bool RowHasStationRights(int32_t row, int32_t number, uint8_t mask) {
  const int32_t n = NumberOf(number);
  if (row < 0 || n == 0) return false;
  const uint8_t rights = ClientTable::Instance().RightsAt(static_cast<size_t>(row), static_cast<size_t>(n - 1));
  return (EffectiveRights(rights) & mask) != 0;
}

}  // namespace

bool CallerHasStationRights(int32_t station, uint8_t mask) {
  const rpc::CallPeer caller = rpc::CurrentCallPeer();
  // Only remote calls on a server are checked; a local call, or one on a workstation in another
  // mode, passes.
  if (!caller.remote || ExchangeMode() != Exchange::Server) return true;
  return RowHasStationRights(RemoteCallerRow(caller), station, mask);
}

// A remote caller is identified by its address and the name it gives is ignored, so it cannot pick
// another role's row. Only a local call is looked up by name, and a null name is searched as an
// empty one.
int32_t SessionClientRow(const char* name) {
  const rpc::CallPeer caller = rpc::CurrentCallPeer();
  if (caller.remote) return RemoteCallerRow(caller);
  return ClientIndexByName(name != nullptr ? name : "");
}

// Stricter than CallerHasStationRights: on the server a local call is tested too, against the row
// of the role it names, and fails when no row has that name.
bool SessionHasStationRights(int32_t number, const char* name, uint8_t mask) {
  if (ExchangeMode() != Exchange::Server) return true;
  return RowHasStationRights(SessionClientRow(name), number, mask);
}

// Works by station code instead of number. Since several stations can share a code, direct or
// dispatcher control of one of them is enough.
bool ClientMayOperateStation(int32_t code, const char* name) {
  if (ExchangeMode() != Exchange::Server) return true;
  const int32_t row = SessionClientRow(name);
  if (row < 0) return false;
  for (int32_t n = 1; n <= StationCount(); ++n)
    if (TheNetModel().Station(n).code == code && RowHasStationRights(row, n, kRightDirect | kRightDispatcher))
      return true;
  return false;
}

int32_t SessionRoleType(const char* name) {
  if (ExchangeMode() != Exchange::Server) return OwnWorkstationNumber();
  const int32_t row = SessionClientRow(name);
  if (row < 0) return 0;
  return ReadClientRecord(ClientTable::Instance().Get(static_cast<size_t>(row))).roleType;
}

// Goes through the address in row 0; on a pupil that row holds the server's address together with
// the rights the server granted.
uint8_t RightsOfStation(int32_t station) {
  const NxPeer own = OwnAddress();
  return RightsByte(station, own.address, own.port);
}

bool IsStationViewOnly(int32_t station) {
  const Exchange mode = ExchangeMode();
  if (mode != Exchange::Pupil && mode != Exchange::Server) return false;
  const uint8_t r = RightsOfStation(station);
  // Tested before the control bits because a handed-over station still has them set; without this
  // line it would pass as controllable.
  if (r & kRightHandedOver) return true;
  // The control role alone makes a station more than view-only; IsStationCommandBlocked then
  // narrows it to the control-mode commands.
  return !(r & (kRightDirect | kRightDispatcher | kRightControlRole));
}

bool IsStationCommandBlocked(int32_t station, const char* name) {
  if (IsStationViewOnly(station)) return true;
  const Exchange mode = ExchangeMode();
  if (mode != Exchange::Pupil && mode != Exchange::Server) return false;
  const uint8_t r = RightsOfStation(station);
  // A role that names the station without holding its control may only ask
  // for the control: the station's control-mode commands.
  if ((r & kRightControlRole) && !(r & (kRightDirect | kRightDispatcher | kRightHandedOver)))
    return !TheNetModel().IsControlModeCommand(name ? name : "");
  return false;
}

// Matches the role type against the station's current control mode. Modes 1 and 2 need bit 0x002,
// mode 3 needs 0x001 or 0x200: a role of type 0x002 controls a station in mode 1 but not in mode
// 3. Other modes and empty records give no control.
bool StationControlAllowed(const ClientTable::Record& record, int32_t number) {
  if (IsEmptyRecord(record)) return false;
  const int32_t type = ReadClientRecord(record).roleType;
  switch (TheNetModel().Station(number).controlMode) {
    case 1:
    case 2:
      return (type & 0x002) != 0;
    case 3:
      return (type & 0x001) != 0 || (type & 0x200) != 0;
    default:
      return false;
  }
}

// Call it directly after adding the record. Each call appends one rights row, and records and
// rights stay parallel only while they are added one for one.
bool LoadClientRights(size_t row, const std::string& section) {
  ClientTable& table = ClientTable::Instance();
  const int32_t n = StationCount();
  if (n <= 0 || row >= table.Count()) return false;
  table.AddRightsRow(static_cast<size_t>(n));
  if (row >= table.RightsRows()) return false;
  const ClientTable::Record record = table.Get(row);
  // The teacher's section starts with 0x07 for each station, other roles with nothing; the lists
  // below only add bits to that.
  const uint8_t start = section == kTeacherRole ? 0x07 : 0;
  for (int32_t s = 1; s <= n; ++s) table.SetRightsAt(row, static_cast<size_t>(s - 1), start);
  struct Key {
    const char* name;
    uint8_t value;
    bool control;
  };
  const Key keys[] = {{"Просмотр", 0x01, false}, {"УправлениеПрямое", 0x12, true}, {"УправлениеДНЦ", 0x14, true}};
  for (const Key& key : keys) {
    char list[250] = {};
    ProfileReadString(section.c_str(), key.name, "", list, sizeof list);
    // strtok cuts the buffer up in place, which is fine because the list is read anew for each
    // key. Commas, semicolons and spaces all separate, so "3, 5;7" gives 3, 5 and 7.
    for (char* token = std::strtok(list, ", ;"); token; token = std::strtok(nullptr, ", ;")) {
      const int32_t s = NumberOf(static_cast<int32_t>(std::atol(token)));
      if (s == 0) continue;
      uint8_t add = kRightView;
      // A station listed under "УправлениеПрямое" for a role of type 0x002 gets 0x12 and the view
      // bit in mode 1. In mode 3 the same entry gives only the control role and the view bit, so
      // the workstation may ask for control but does not hold it.
      if (key.control) add = StationControlAllowed(record, s) ? (key.value | kRightView) : (kRightControlRole | kRightView);
      const size_t at = static_cast<size_t>(s - 1);
      // Bits are combined because a station may stand in more than one list, for example under
      // both viewing and control.
      table.SetRightsAt(row, at, static_cast<uint8_t>(table.RightsAt(row, at) | add));
    }
  }
  return true;
}

// Moves control between the two responsible workstations. Mode 3 gives a 0x17 and b 0x11, modes 1
// and 2 give a 0x11 and b 0x13, so the side that loses control still keeps 0x11. Both rows are
// written before either is sent, and the mode is recorded even if neither workstation is found.
void SetStationMode(int32_t number, int32_t mode) {
  if (number < 1 || number > StationCount()) return;
  if (mode < 1 || mode > 3) return;
  Responsible a, b;
  FindResponsibleWorkstations(TheNetModel().Station(number).code, a, b);
  if (a.row >= 0) SetRightsKeepHandOver(a, mode == 3 ? 0x17 : 0x11);
  if (b.row >= 0) SetRightsKeepHandOver(b, mode == 3 ? 0x11 : 0x13);
  if (a.row >= 0) SendClientInfo(a.row);
  // When one row fills both parts, the first send has already carried its final rights.
  if (b.row >= 0 && b.row != a.row) SendClientInfo(b.row);
  RecordStationMode(TheNetModel().Station(number).code, mode);
}

void RecordStationMode(int32_t code, int32_t mode) {
  // Declared first so that it is destroyed last, after the interface pointers below have released
  // their objects.
  const ComApartment apartment;
  const com::ComPtr<IUnknown> reports = ParticipantReports();
  com::ComPtr<IDBGameManager> games;
  if (!reports || FAILED(reports.As(games))) return;
  if (FAILED(games->AddStationMode(code, mode, GameClock::Instance().Now())))
    LogError("Режим управления станции %d не записан в базу отчётов", static_cast<int>(code));
}

void TakeControlBack(int32_t participantId) {
  if (ExchangeMode() != Exchange::Server || participantId == 0) return;
  const int32_t row = ClientIndexById(participantId);
  // Row 0 is the server itself and cannot hand control to itself; -1 means that the participant
  // has no row.
  if (row < 1) return;
  ClientTable& table = ClientTable::Instance();
  for (int32_t s = 1; s <= StationCount(); ++s) {
    const size_t at = static_cast<size_t>(s - 1);
    const uint8_t r = table.RightsAt(static_cast<size_t>(row), at);
    if (!(r & (kRightDirect | kRightDispatcher | kRightControlRole))) continue;
    // The two writes belong together: the server's mark is cleared and the client's is set, so
    // just one side has effective control. The client keeps its control bits, which ToggleHandOver
    // needs to find the row again.
    table.SetRightsAt(0, at, static_cast<uint8_t>(table.RightsAt(0, at) & ~kRightHandedOver));
    table.SetRightsAt(static_cast<size_t>(row), at, static_cast<uint8_t>(r | kRightHandedOver));
  }
}

void ToggleHandOver(int32_t number) {
  ClientTable& table = ClientTable::Instance();
  if (number < 1 || number > StationCount() || table.RightsRows() < 2) return;
  const size_t at = static_cast<size_t>(number - 1);
  bool toggled = false;
  for (size_t row = 1; row < table.RightsRows(); ++row) {
    const uint8_t r = table.RightsAt(row, at);
    if (!(r & (kRightDirect | kRightDispatcher | kRightControlRole))) continue;
    // Flips the mark on each client row that has some control of the station, while row 0 is
    // flipped once at the end. If row 0 was marked and the client was not, the client is marked
    // afterwards and the server has control; a second call restores the first state.
    table.SetRightsAt(row, at, static_cast<uint8_t>(r ^ kRightHandedOver));
    SendClientInfo(static_cast<int32_t>(row));
    toggled = true;
  }
  if (toggled) table.SetRightsAt(0, at, static_cast<uint8_t>(table.RightsAt(0, at) ^ kRightHandedOver));
}

std::vector<int32_t> ToggleHandOverForRole(const tagGameRole& role) {
  std::vector<int32_t> toggled;
  if (ExchangeMode() != Exchange::Server || ClientTable::Instance().RightsRows() < 2) return toggled;
  const ComApartment apartment;
  const com::ComPtr<IUnknown> controller = ParticipantController();
  com::ComPtr<IGameManager> games;
  if (!controller || FAILED(controller.As(games))) return toggled;
  ISimulatorGame* raw = nullptr;
  if (FAILED(games->GetActiveGame(&raw)) || !raw) return toggled;
  const auto game = com::ComPtr<ISimulatorGame>::Adopt(raw);
  // The call takes a pointer to a role that is not const, so it gets a copy and the caller's role
  // stays untouched.
  tagGameRole asked = role;
  tagStatRightInfo* rights = nullptr;
  int32_t count = 0;
  if (SUCCEEDED(game->GetStatRightFoRole(&asked, &rights, &count)) && rights)
    for (int32_t i = 0; i < count; ++i)
      if (qz::Value(rights[i].right) & (kRightDirect | kRightDispatcher)) {
        const int32_t number = qz::Value(rights[i].StationNum);
        ToggleHandOver(number);
        toggled.push_back(number);
      }
  // The array was allocated by the called object and is freed here on success and failure alike;
  // CoTaskMemFree accepts null.
  CoTaskMemFree(rights);
  return toggled;
}

// Lets a workstation that views a station with repeaters also receive the station where their
// masters stand. If element i in station b repeats an element of station a, each row with the view
// bit for b gets the repeater bit for a. Bits are only added here.
void SyncRepeaterRights() {
  if (ExchangeMode() != Exchange::Server) return;
  NetModel& model = TheNetModel();
  const int32_t n = StationCount();
  auto stationOf = [&](uint32_t index) {
    for (int32_t s = n; s >= 1; --s) {
      const NetStation st = model.Station(s);
      if (static_cast<int64_t>(index) >= st.first && static_cast<int64_t>(index) <= st.last) return s;
    }
    return 0;
  };
  uint32_t size = 0;
  model.Memory(size);
  ClientTable& table = ClientTable::Instance();
  int32_t lastA = 0, lastB = 0;
  for (uint32_t i = 1; i < size; ++i) {
    const uint32_t m = model.RepeaterMaster(i);
    if (m == 0) continue;
    const int32_t a = stationOf(m), b = stationOf(i);
    // A repeater within its own station adds nothing to the view of it.
    if (a == 0 || b == 0 || a == b || (a == lastA && b == lastB)) continue;
    lastA = a;
    lastB = b;
    for (size_t row = 0; row < table.Count() && !IsEmptyRecord(table.Get(row)); ++row) {
      const uint8_t viewsB = table.RightsAt(row, static_cast<size_t>(b - 1));
      if (!(viewsB & kRightView)) continue;
      const size_t at = static_cast<size_t>(a - 1);
      table.SetRightsAt(row, at, static_cast<uint8_t>(table.RightsAt(row, at) | kRightRepeater));
    }
  }
}

void RemoveClientById(int32_t participantId) {
  // An id of 0 would match the first record without a participant, which may be the server's own.
  if (participantId == 0) return;
  const int32_t row = ClientIndexById(participantId);
  if (row >= 0) ClientTable::Instance().Erase(static_cast<size_t>(row));
}

void ReportStationMode(int32_t station, int32_t mode) { SetStationMode(station, mode); }

// The layout is fixed: role at 0, user at 1024, participant at 1084, role type at 1088, count at
// 1092, then 9 bytes per entry. ReadClientInfo reads the fields in this order without gaps, so the
// two must change together.
std::vector<uint8_t> PackClientInfo(const ClientInfo& info) {
  std::vector<uint8_t> out(kClientInfoHead + kClientInfoEntry * info.entries.size(), 0);
  PutText(out.data(), kRoleWidth, info.roleName);
  PutText(out.data() + 1024, kInfoUserWidth, info.userName);
  PutValue(out.data() + 1084, info.participantId);
  PutValue(out.data() + 1088, info.roleType);
  PutValue(out.data() + 1092, static_cast<uint32_t>(info.entries.size()));
  uint8_t* at = out.data() + kClientInfoHead;
  for (const ClientInfoEntry& e : info.entries) {
    PutValue(at, e.code);
    PutValue(at + 4, e.flags);
    at[8] = e.rights;
    at += kClientInfoEntry;
  }
  return out;
}

bool ReadClientInfo(const uint8_t* data, size_t size, ClientInfo& out) {
  out = ClientInfo{};
  // A block without room for at least one entry is refused, even if its count says 0.
  if (!data || size < kClientInfoHead + kClientInfoEntry) return false;
  qz::ByteReader r(data, size);
  const std::string_view role = r.View(kRoleWidth);
  const std::string_view user = r.View(kInfoUserWidth);
  out.roleName = FieldText(reinterpret_cast<const uint8_t*>(role.data()), kRoleWidth);
  out.userName = FieldText(reinterpret_cast<const uint8_t*>(user.data()), kInfoUserWidth);
  out.participantId = r.I32();
  out.roleType = r.I32();
  const uint64_t claimed = r.U32();
  // The count in the block is not relied on: if it claims 1000 entries but the bytes hold 2, two
  // are read. This also bounds the reserve below.
  const uint64_t count = std::min<uint64_t>(claimed, (size - kClientInfoHead) / kClientInfoEntry);
  out.entries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count && r.Has(kClientInfoEntry); ++i) {
    ClientInfoEntry e;
    e.code = r.I32();
    e.flags = r.I32();
    e.rights = r.U8();
    out.entries.push_back(e);
  }
  return r.ok();
}

// The entries carry 0xFF for each station. ApplyClientInfo does not read them: on the server the
// rights come from the settings, not from this block.
ClientInfo OwnClientInfo(const std::string& roleName, const std::string& userName, int32_t participantId,
                         int32_t roleType) {
  ClientInfo info{roleName, userName, participantId, roleType, {}};
  for (int32_t s = 1; s <= StationCount(); ++s) {
    const NetStation st = TheNetModel().Station(s);
    info.entries.push_back({st.code, st.flags, 0xFF});
  }
  return info;
}

void ApplyClientInfo(const ClientInfo& info, uint32_t address, uint16_t port) {
  TheNetModel().SetLastSimulatedSecond(GameClock::Instance().Now());
  ClientTable& table = ClientTable::Instance();
  int32_t row = ClientIndexByName(info.roleName);
  // A role can be taken once. A prepared row that is not connected is filled in, but a second
  // workstation under a connected role is refused and changes nothing in the table.
  if (row >= 0 && ReadClientRecord(table.Get(static_cast<size_t>(row))).connected) {
    Mprintf("Рабочее место %s уже подключено: сведения от %s не приняты", info.roleName.c_str(),
            NxAddressText(address, port).c_str());
    return;
  }
  ClientRecordView v;
  v.roleName = info.roleName;
  v.address = address;
  v.port = port;
  v.connected = true;
  v.participantId = info.participantId;
  v.roleType = info.roleType;
  // The role type decides what a pupil may control and under which number
  // its commands run: the server's settings of the role count, not the
  // pupil's claim (which counts only where the settings give none).
  const bool pupil = (address != 0 || port != 0) && ExchangeMode() == Exchange::Server;
  if (int32_t configured = 0; pupil && ConfiguredRoleType(info.roleName, configured)) {
    if (configured != info.roleType)
      Mprintf("Рабочее место %s заявило тип роли %d для %s: принят тип %d", NxAddressText(address, port).c_str(),
              info.roleType, info.roleName.c_str(), configured);
    v.roleType = configured;
  }
  const ClientTable::Record record = MakeClientRecord(v);
  if (row < 0) {
    row = static_cast<int32_t>(table.Add(record));
    if (ExchangeMode() != Exchange::Pupil) {
      // The order matters: MarkHandedOver looks at the rights row that was just loaded, and
      // SyncRepeaterRights needs its view bits. A pupil skips this, as its rights come from the
      // server.
      LoadClientRights(static_cast<size_t>(row), info.roleName);
      MarkHandedOver(false);
      SyncRepeaterRights();
    }
  } else {
    table.Set(static_cast<size_t>(row), record);
  }
  SendClientInfo(row);
}

// Rebuilds the pupil's table as a single row 0 with the server's address and this pupil's role.
// ReceiveClientInfo later compares senders with that row, and RightsOfStation finds the rights
// through it.
void ApplyRightsFromServer(const ClientInfo& info, uint32_t address, uint16_t port) {
  ClientTable& table = ClientTable::Instance();
  const int32_t n = StationCount();
  table.ResetRights(1, static_cast<size_t>(n));
  table.ClearRecords();
  ClientRecordView v;
  v.roleName = info.roleName;
  v.address = address;
  v.port = port;
  v.connected = true;
  table.Add(MakeClientRecord(v));
  const size_t count = std::min(info.entries.size(), static_cast<size_t>(n));
  for (size_t i = 0; i < count; ++i) {
    const ClientInfoEntry& e = info.entries[i];
    if (e.rights == 0) continue;
    // Stations are matched by code and flags, not by their position in the block, so the two sides
    // need not number them alike. An entry unknown to the local model is skipped.
    const int32_t s = TheNetModel().StationOfIdentity(e.code, e.flags);
    if (s < 1 || s > n) continue;
    const size_t at = static_cast<size_t>(s - 1);
    table.SetRightsAt(0, at, static_cast<uint8_t>(table.RightsAt(0, at) | e.rights));
  }
  TheStationRightsNotices().RightsReloaded();
}

void ReceiveClientInfo(const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
  ClientInfo info;
  if (!ReadClientInfo(data, size, info)) {
    Mprintf("Сведения о рабочем месте от %s отвергнуты: %zu байт", NxAddressText(address, port).c_str(), size);
    return;
  }
  const Exchange mode = ExchangeMode();
  if (mode == Exchange::Server) {
    if (address == 0 && port == 0) return;  // address 0 is the server's own record
    ApplyClientInfo(info, address, port);
    return;
  }
  if (mode == Exchange::Pupil) {
    // Only the server hands out rights: its row 0, or before that row exists
    // the server's address that the start-up gave.
    const ClientTable::Record first = ClientTable::Instance().Get(0);
    // Once row 0 exists, both address and port must match it. Before that, the server's address
    // from the start is compared without the port, since the row that records the port is not
    // there yet.
    bool fromServer = false;
    if (!IsEmptyRecord(first)) {
      const ClientRecordView v = ReadClientRecord(first);
      fromServer = v.address == address && v.port == port;
    } else if (const uint32_t server = NxConn_ServerAddress(); server != 0) {
      fromServer = address == server;
    } else {
      // No server named at the start: a peer that the settings grant the
      // model exchange.
      fromServer = address != 0 && (NxPeerState(address, port) & kNxPeerModel) != 0;
    }
    if (fromServer) {
      ApplyRightsFromServer(info, address, port);
      return;
    }
  }
  NxLog("%s", Mprintf("Права от %s отвергнуты: это не сервер занятия", NxAddressText(address, port).c_str()));
}

void SendClientInfo(int32_t row) {
  ClientTable& table = ClientTable::Instance();
  if (row < 0 || static_cast<size_t>(row) >= table.Count()) return;
  const ClientTable::Record record = table.Get(static_cast<size_t>(row));
  if (IsEmptyRecord(record)) return;
  const ClientRecordView v = ReadClientRecord(record);
  ClientInfo info{v.roleName, v.userName, 0, v.roleType, {}};
  NetModel& model = TheNetModel();
  for (int32_t s = 1; s <= StationCount(); ++s) {
    const NetStation st = model.Station(s);
    const uint8_t rights = table.RightsAt(static_cast<size_t>(row), static_cast<size_t>(s - 1));
    info.entries.push_back({st.code, st.flags, rights});
    // Stations that the workstation may see are marked as changed at both ends before
    // SendChangedSlices runs below, so the new rights are followed by the state of those stations.
    if (rights & (kRightView | kRightRepeater)) {
      MarkStationChanged(st.first, 0);
      MarkStationChanged(st.last, 0);
    }
  }
  const std::vector<uint8_t> block = PackClientInfo(info);
  SendPieces(kNwSubClientInfo, {v.address, v.port}, {{block.data(), block.size()}});
  SendChangedSlices(v.address, v.port);
}

void BuildClientTableFromParticipants() {
  ClientTable& table = ClientTable::Instance();
  if (ExchangeMode() != Exchange::Server) {
    table.ResetRights(1, static_cast<size_t>(std::max<int32_t>(0, StationCount())));
    return;
  }
  if (!ParticipantController()) return;
  CParticipantManager manager;
  if (FAILED(manager.Attach())) return;
  ParticipantAddress* pupils = nullptr;
  int32_t count = 0;
  if (FAILED(manager.pIPM->GetAllPupils(&pupils, &count))) count = 0;
  for (int32_t i = 0; pupils && i < count; ++i) {
    uint8_t* name = nullptr;
    int32_t size = 0;
    // The pupil's index also selects its section name. A pupil without a usable name gets no
    // record, and the buffer is freed on this path too.
    if (FAILED(manager.pIPM->GetSectNameByIdx(i, &name, &size)) || !name || size <= 0) {
      CoTaskMemFree(name);
      continue;
    }
    // The name need not end in a zero, so its length is limited by the returned size and by what
    // the role field can hold.
    const std::string section(reinterpret_cast<const char*>(name),
                              strnlen(reinterpret_cast<const char*>(name), std::min<size_t>(size, kRoleWidth - 1)));
    CoTaskMemFree(name);
    tagPartData part{};
    int32_t index = -1;
    ClientRecordView v;
    v.roleName = section;
    v.roleType = RoleTypeOf(section);
    if (manager.pIPM->GetPupilByIP(pupils[i], &part, &index) == S_OK) v.participantId = qz::Value(part.DB_id);
    // Not connected yet: the pupil's client information fills in its
    // address, and its rights row stays.
    const size_t row = table.Add(MakeClientRecord(v));
    LoadClientRights(row, section);
  }
  CoTaskMemFree(pupils);
  MarkHandedOver(true);
  if (table.Count() > 0) SendClientInfo(static_cast<int32_t>(table.Count() - 1));
}

// Must run while the table is still empty, because the rest of the code takes row 0 for the own
// workstation.
void AddServerOwnRecord() {
  if (ExchangeMode() != Exchange::Server) return;
  char role[1024] = {};
  ProfileReadString("сеть", "роль", "без имени", role, sizeof role);
  ClientInfo info = OwnClientInfo(role, "", 0, kServerWorkstationNumber);
  ApplyClientInfo(info, 0, 0);
}
