/*
 * Carries siding events between workstations and applies them to lamps and windows.
 * SendSidingMessage names an operator, packs the message for the clients with view rights and then
 * delivers it locally; ReceiveSidingMessage checks size and sender before it takes the same
 * delivery path. DeliverSidingEvent sets the lamps first and then tells the open windows, which
 * enter and leave a shared list through their constructor and destructor. On the wire a siding is
 * known by the start of its key.
 */
#include "TrnYards/SidingMessages.h"

#include <algorithm>
#include <cstring>

#include "Net/ClientMessages.h"
#include "Net/ClientRights.h"
#include "Net/NetMessages.h"
#include "Net/NetModel.h"
#include "Net/NxConn.h"
#include "Net/PeerExchange.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "TrnYards/SidingRegistry.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Exchange.h"
#include "qzlib/trace.h"
#include "wl/mdi.h"
#include "wl/window.h"

namespace {

// Lamp states.
constexpr uint8_t kLampOff = 0, kLampWork = 1, kLampWaiting = 2;

std::vector<SidingEventWindow*>& OpenWindows() {
  static std::vector<SidingEventWindow*> open;
  return open;
}

// A field filled to its last byte has no terminator, so the length is bounded by the field size.
std::string FieldText(const uint8_t* bytes, size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, size));
}

// The name of a client-table row, within its field.
std::string RowName(const ClientTable::Record& record) { return FieldText(record.data(), ClientTable::kAddressAt); }

// Whether the client of that row may operate (direct or dispatcher
// control) some station of the code.
bool RowMayOperate(size_t row, int32_t code) {
  const ClientTable& table = ClientTable::Instance();
  NetModel& model = TheNetModel();
  for (int32_t n = 1; n <= model.StationCount(); ++n) {
    // Stations count from 1 and rights columns from 0; a station beyond the table's width grants
    // nothing.
    if (model.Station(n).code != code || static_cast<size_t>(n - 1) >= table.RightsWidth()) continue;
    if (EffectiveRights(table.RightsAt(row, static_cast<size_t>(n - 1))) & (kRightDirect | kRightDispatcher))
      return true;
  }
  return false;
}

// The first row from 0 that bears the name, as the operator's test takes it.
std::optional<size_t> RowOfName(const std::vector<ClientTable::Record>& records, const std::string& name) {
  for (size_t row = 0; row < records.size(); ++row)
    if (!IsEmptyRecord(records[row]) && RowName(records[row]) == name) return row;
  return std::nullopt;
}

// Lamp 0 means the siding has none, and an object without a positive HARD_POS is left alone.
void SetLamp(int32_t lamp, uint8_t state) {
  if (lamp == 0) return;
  const o_base object(static_cast<recstore::DbAddr>(lamp));
  if (object.HARD_POS > 0) SetObjectState(object.HARD_POS, state);
}

void PostToMainWindow(wl::WPARAM wParam, TDescrShipYard* yard) {
  wl::TMDIClient* client = SeGlobal().MainWindow();
  if (!client || client->GetHandle() == wl::kNoHandle) return;
  // The message is posted and handled later, so the yard must still exist at that address by then.
  wl::PostMessage(client->GetHandle(), WM_SIDING_NOTIFY, wParam, reinterpret_cast<wl::LPARAM>(yard));
}

// The model's workstation: this one itself, or the server of a pupil
// (client row 0 there).
bool FromModelWorkstation(uint32_t address, uint16_t port) {
  // Zero address and port stand for this workstation. From the network only a pupil accepts
  // messages, and only when both address and port match client row 0.
  if (address == 0 && port == 0) return true;
  if (ExchangeMode() != Exchange::Pupil) return false;
  const ClientTable::Record server = ClientTable::Instance().Get(0);
  if (IsEmptyRecord(server)) return false;
  const ClientRecordView view = ReadClientRecord(server);
  return view.address == address && view.port == port;
}

// The yard whose key's first 20 characters are the message's key.
TDescrShipYard* YardOfMessageKey(const std::string& key) {
  // Should two keys agree in their first 20 characters, the first yard in registry order is taken.
  for (auto& [code, station] : SidingRegistry())
    for (auto& [name, yard] : station.sidings)
      if (yard.sidingKey.substr(0, kSidingKeyChars) == key) return &yard;
  return nullptr;
}

}  // namespace

// Layout: kind at byte 0, value at 4, key at 8, name at 28. Longer texts are cut to their fields,
// shorter ones are followed by the zeros of the initial fill.
std::array<uint8_t, kSidingMessageSize> PackSidingMessage(const SidingMessage& message) {
  std::array<uint8_t, kSidingMessageSize> bytes{};
  qz::ByteWriter out;
  out.U32(message.kind);
  out.I32(message.value);
  const std::string head = out.Take();
  std::memcpy(bytes.data(), head.data(), head.size());
  std::memcpy(bytes.data() + 8, message.key.data(), std::min(message.key.size(), kSidingKeyChars));
  std::memcpy(bytes.data() + 28, message.name.data(), std::min(message.name.size(), kSidingNameChars));
  return bytes;
}

std::optional<SidingMessage> ReadSidingMessage(const uint8_t* bytes, size_t size) {
  qz::ByteReader r(bytes, size);
  SidingMessage message;
  message.kind = r.U32();
  message.value = r.I32();
  // Tested before the text fields are touched, since those are read straight from the buffer at
  // fixed offsets.
  if (!r.ok() || size != kSidingMessageSize) return std::nullopt;
  message.key = FieldText(bytes + 8, kSidingKeyChars);
  message.name = FieldText(bytes + 28, kSidingNameChars);
  return message;
}

// Outside a pupil a null or empty name means this workstation, so a message without a chosen
// operator counts as addressed here. A pupil refuses null and compares an empty name with row 0
// like any other.
bool IsOwnParticipant(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    if (ExchangeMode() != Exchange::Pupil) return true;
    if (name == nullptr) return false;
  }
  const ClientTable& table = ClientTable::Instance();
  if (table.Count() == 0) return false;
  return std::string(name, strnlen(name, ClientTable::kAddressAt)) == RowName(table.Get(0));
}

// Picks the client with the numerically lowest address among those allowed to operate the yard's
// station; rows start at 1, so row 0 is never chosen. Without a candidate, or when not the server,
// there is no name.
std::optional<std::string> ChooseSidingOperator(const TDescrShipYard& yard) {
  if (ExchangeMode() != Exchange::Server) return std::nullopt;
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  std::optional<size_t> chosen;
  uint32_t chosenAddress = 0;
  for (size_t row = 1; row < records.size(); ++row) {
    if (IsEmptyRecord(records[row])) continue;
    // Rights are taken from the first row with the same name: if rows 2 and 5 share one, row 5 is
    // judged by the rights of row 2.
    const std::optional<size_t> named = RowOfName(records, RowName(records[row]));
    if (!named || !RowMayOperate(*named, yard.stationCode)) continue;
    // The address as the record holds it (network order), read as a number.
    const uint32_t address = ReadClientRecord(records[row]).address;
    // A chosen address of 0 gives way to whichever candidate follows: 0, 9, 4 ends with 4. Of
    // equal nonzero addresses the earlier row stays.
    if (!chosen || chosenAddress == 0 || address < chosenAddress) {
      chosen = row;
      chosenAddress = address;
    }
  }
  if (!chosen) return std::nullopt;
  return RowName(records[*chosen]);
}

bool SendSidingMessage(const TDescrShipYard* yard, int32_t kind, int32_t value) {
  if (!yard) return false;
  SidingMessage message;
  message.kind = static_cast<uint32_t>(kind);
  message.value = value;
  message.key = yard->sidingKey.substr(0, kSidingKeyChars);
  if (std::optional<std::string> name = ChooseSidingOperator(*yard)) message.name = *name;
  const std::array<uint8_t, kSidingMessageSize> bytes = PackSidingMessage(message);
  SendToClientsWithRights(bytes.data(), bytes.size(), static_cast<char>(kNwSubCargoYard), yard->stationCode,
                          kRightView);
  // Applied once here too, whether or not a client took it.
  DeliverSidingEvent(const_cast<TDescrShipYard*>(yard), message);
  return true;
}

// Kinds without a case change nothing here but still reach the windows through DeliverSidingEvent.
void ApplySidingMessage(TDescrShipYard* yard, const SidingMessage* message) {
  if (!yard || !message) return;
  const bool addressed = IsOwnParticipant(message->name.c_str());
  switch (message->kind) {
    case 2:
      if (message->value == 1) SetLamp(yard->locomotiveLamp, kLampWaiting);
      if (message->value == -1) SetLamp(yard->locomotiveLamp, kLampOff);
      break;
    case 3:
      SetLamp(yard->locomotiveLamp, kLampWork);
      break;
    case 5:
      SetLamp(yard->locomotiveLamp, kLampWaiting);
      // The end of work is sent with -1 and notifies the main window, while a cancelled work sends
      // 0 and changes just the lamp.
      if (message->value != 0 && addressed) PostToMainWindow(0, yard);
      break;
    case 6:
      SetLamp(yard->wagonsLamp, message->value != 0 ? kLampWork : kLampOff);
      break;
    case 8:
      // Passing through uint32_t keeps a negative value from being sign-extended in a wider
      // WPARAM: -1 arrives as 0xFFFFFFFF.
      if (addressed) PostToMainWindow(static_cast<wl::WPARAM>(static_cast<uint32_t>(message->value)), yard);
      break;
    default:
      break;
  }
}

void DeliverSidingEvent(TDescrShipYard* yard, const SidingMessage& message) {
  if (!yard) return;
  ApplySidingMessage(yard, &message);
  // A window may close itself on the event: the list is walked on a copy,
  // each window asked again whether it is still open.
  const std::vector<SidingEventWindow*> windows = OpenWindows();
  for (SidingEventWindow* window : windows) {
    const std::vector<SidingEventWindow*>& open = OpenWindows();
    if (std::find(open.begin(), open.end(), window) == open.end()) continue;
    // A window with an empty siding name receives the events of all yards.
    if (window->Siding().empty() || window->Siding() == yard->sidingKey) window->SidingEvent(message);
  }
}

void ReceiveSidingMessage(const uint8_t* bytes, size_t size, uint32_t address, uint16_t port) {
  const std::optional<SidingMessage> message = ReadSidingMessage(bytes, size);
  if (!message) {
    Mprintf("Сообщение ПНП от %s отвергнуто: %zu байт", NxAddressText(address, port).c_str(), size);
    return;
  }
  if (!FromModelWorkstation(address, port)) {
    Mprintf("Сообщение ПНП от %s отвергнуто: отправитель не ведёт модель", NxAddressText(address, port).c_str());
    return;
  }
  // A key that fits no registered yard is dropped without a trace line.
  if (TDescrShipYard* yard = YardOfMessageKey(message->key)) DeliverSidingEvent(yard, *message);
}

TDescrShipYard* YardOfMessage(const SidingMessage& message) { return YardOfMessageKey(message.key); }

// The flag is set before the event, so windows already find the new value. Nothing is sent to
// clients.
void SetCompletionNotice(TDescrShipYard& yard, bool flag) {
  yard.completionNotice = flag;
  SidingMessage message;
  message.kind = 9;
  DeliverSidingEvent(&yard, message);
}

// The list holds the bare address, so the window must not move while it is open; the destructor
// takes it out again, and DeliverSidingEvent relies on that to skip closed windows.
SidingEventWindow::SidingEventWindow(std::string siding) : siding_(std::move(siding)) {
  OpenWindows().push_back(this);
}

SidingEventWindow::~SidingEventWindow() { std::erase(OpenWindows(), this); }
