/*
 * Chooses who gets a message about a station or an object and sends it there, or handles it on
 * this machine when no client qualifies. An object is turned into station codes, a code into
 * station numbers, and the rights in ClientTable then pick a client's row; a negative row means
 * none. Outside the server role Deliver shows the block here, while a text for a station goes to a
 * timed box, or nowhere on a pupil's machine.
 */
#include "Net/MsgDelivery.h"

#include "Net/ClientMessages.h"
#include "Net/ClientRights.h"
#include "Net/MsgBlocks.h"
#include "Net/NetMessages.h"
#include "Net/NetModel.h"
#include "Net/TeamFeature.h"
#include "wl/lang.h"
#include "wl/timedbox.h"

namespace {

constexpr uint32_t kTextWarningCaption = 12643;
constexpr uint8_t kSubFaultLists = 106;

// Several stations may share one code, so the result can hold more than one number, or none for an
// unknown code.
std::vector<int32_t> StationsOfCode(int32_t code) {
  std::vector<int32_t> out;
  NetModel& model = TheNetModel();
  for (int32_t s = 1; s <= model.StationCount(); ++s)
    if (model.Station(s).code == code) out.push_back(s);
  return out;
}

uint8_t RowRights(size_t row, int32_t station) {
  // Stations count from 1 and the table's columns from 0: station 3 is column 2.
  return EffectiveRights(ClientTable::Instance().RightsAt(row, static_cast<size_t>(station - 1)));
}

void DispatchHere(const void* payload, size_t size, uint8_t subKind) {
  DispatchNetMessage(subKind, static_cast<const uint8_t*>(payload), size, 0, 0);
}

// The box of a workstation without pupils shows `boxCaption`.
bool SendBlockToStation(const CTxtMsgBlock& block, int32_t station, uint8_t mask, const std::string& boxCaption,
                        int boxStyle) {
  const std::vector<uint8_t> packed = block.Pack();
  // A block with neither text nor caption packs to nothing; false tells the caller that there was
  // nothing to send.
  if (packed.empty()) return false;
  const Exchange mode = ExchangeMode();
  if (mode == Exchange::Pupil) return true;
  if (mode == Exchange::Server) {
    if (!SendToClientsWithRights(packed.data(), packed.size(), static_cast<char>(kNwSubShowBlock),
                                 TheNetModel().Station(station).code, mask))
      DispatchHere(packed.data(), packed.size(), kNwSubShowBlock);
    return true;
  }
  TimedMessageBox(wl::kNoHandle, block.text.c_str(), boxCaption.c_str(), boxStyle, -1, 0, 0);
  return true;
}

}  // namespace

int32_t FindLastClientForStations(const std::vector<int32_t>& codes, uint8_t mask) {
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  // The decrement sits in the test, so three records are visited as 2, 1, 0 and an empty table
  // ends at once. Row 0 is included here, while FindFirstClientForStations starts at 1, and the
  // station must also have controlMode 2.
  for (size_t row = records.size(); row-- > 0;) {
    if (IsEmptyRecord(records[row])) continue;
    for (int32_t code : codes)
      for (int32_t s : StationsOfCode(code))
        if ((RowRights(row, s) & mask) && TheNetModel().Station(s).controlMode == 2) return static_cast<int32_t>(row);
  }
  return -1;
}

int32_t FindFirstClientForStations(const std::vector<int32_t>& codes, uint8_t mask) {
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  for (size_t row = 1; row < records.size(); ++row) {
    if (IsEmptyRecord(records[row])) continue;
    for (int32_t code : codes)
      for (int32_t s : StationsOfCode(code))
        if (RowRights(row, s) & mask) return static_cast<int32_t>(row);
  }
  return -1;
}

bool SendToFirstClientForStations(const void* payload, size_t size, uint8_t subKind, const std::vector<int32_t>& codes,
                                  uint8_t mask) {
  const int32_t row = FindFirstClientForStations(codes, mask);
  if (row < 0) return false;
  // The first code that the client has rights on ends the search. Within that code the payload
  // goes out once for each matching station, so a code with two such stations sends it twice.
  for (int32_t code : codes) {
    bool served = false;
    for (int32_t s : StationsOfCode(code))
      if (RowRights(static_cast<size_t>(row), s) & mask) {
        SendToClientIndex(static_cast<size_t>(row), payload, size, subKind);
        served = true;
      }
    if (served) break;
  }
  return true;
}

void DeliverByStations(const void* payload, size_t size, uint8_t subKind, const std::vector<int32_t>& codes,
                       uint8_t mask) {
  // Without codes nobody is addressed and the message is dropped. Otherwise the order is the last
  // client with a station in mode 2, then the first client with the rights, then this machine.
  if (codes.empty()) return;
  if (const int32_t last = FindLastClientForStations(codes, mask); last >= 0)
    SendToClientIndex(static_cast<size_t>(last), payload, size, subKind);
  else if (!SendToFirstClientForStations(payload, size, subKind, codes, mask))
    DispatchHere(payload, size, subKind);
}

int32_t ResponsibleClientOfStation(int32_t station) {
  if (station < 1 || station > TheNetModel().StationCount()) return -1;
  ClientTable& table = ClientTable::Instance();
  // Goes from the last row down to 1 and leaves out row 0: a count of 4 visits 3, 2, 1. Later rows
  // therefore win.
  for (size_t row = table.Count(); row-- > 1;) {
    const uint8_t r = table.RightsAt(row, static_cast<size_t>(station - 1));
    // Either right makes a client responsible, unless its control has been handed over.
    if ((r & (kRightDirect | kRightDispatcher)) && !(r & kRightHandedOver)) return static_cast<int32_t>(row);
  }
  return -1;
}

int32_t ResponsibleClientOfObject(uint32_t object) {
  for (int32_t code : TheNetModel().StationCodesOfObject(object))
    for (int32_t s : StationsOfCode(code))
      if (const int32_t row = ResponsibleClientOfStation(s); row >= 0) return row;
  return -1;
}

void MsgDelivery::Deliver() const {
  if (ExchangeMode() == Exchange::Server) {
    const std::vector<int32_t> codes = TheNetModel().StationCodesOfObject(object);
    DeliverByStations(payload.data(), payload.size(), subKind, codes, mask);
    return;
  }
  // Fault lists are not shown as a message block, so outside the server role they are skipped.
  if (subKind != kSubFaultLists) ShowPackedBlock(payload.data(), payload.size());
}

void MsgDelivery::DeliverToOne() const {
  // One responsible client takes the message alone; without one it goes the wider way of Deliver.
  const int32_t row = ResponsibleClientOfObject(object);
  if (row < 0)
    Deliver();
  else
    SendToClientIndex(static_cast<size_t>(row), payload.data(), payload.size(), subKind);
}

void DeliverMsg(std::vector<uint8_t> payload, uint8_t subKind, uint32_t object, uint8_t mask) {
  MsgDelivery{std::move(payload), subKind, object, mask}.Deliver();
}

void CBaseMsgBlockSend(const std::string& text, uint8_t subKind, uint32_t object, uint8_t mask) {
  DeliverMsg(CTxtMsgBlock(text).Pack(), subKind, object, mask);
}

void DeliverToStationWorkstations(const std::vector<uint8_t>& payload, uint32_t object) {
  const int32_t station = TheNetModel().StationOfObject(object);
  Responsible a, b;
  if (station >= 1) FindResponsibleWorkstations(TheNetModel().Station(station).code, a, b);
  // Call it only for an entry with row >= 0, as a negative row would turn into a huge index in the
  // cast; the uses below test the row first.
  auto rights = [](const Responsible& e) {
    return ClientTable::Instance().RightsAt(static_cast<size_t>(e.row), static_cast<size_t>(e.station - 1));
  };
  // A workstation whose control was handed over is not responsible.
  for (Responsible* e : {&a, &b})
    if (e->row >= 0 && (rights(*e) & kRightHandedOver)) *e = {};
  auto controls = [&](const Responsible& e) { return e.row >= 0 && (rights(e) & (kRightDirect | kRightDispatcher)) != 0; };
  if (a.row >= 0) SendToClientIndex(static_cast<size_t>(a.row), payload.data(), payload.size(), kNwSubShowBlock);
  // The first workstation gets the message whatever its rights, the second only if it has direct
  // or dispatcher control.
  if (b.row >= 0 && controls(b))
    SendToClientIndex(static_cast<size_t>(b.row), payload.data(), payload.size(), kNwSubShowBlock);
  // This machine handles it too when there is no first workstation, or when the first stands alone
  // without control. With both present, nothing is shown here even if neither has control.
  if (a.row < 0 || (b.row < 0 && !controls(a))) DispatchHere(payload.data(), payload.size(), kNwSubShowBlock);
}

bool SendTextToStation(const std::string& text, int32_t station) {
  return SendBlockToStation(CTxtMsgBlock(text), station, kRightDirect | kRightDispatcher,
                            ResourceText(kTextWarningCaption).narrow, 0x40030);
}

bool SendCaptionedTextToStation(const std::string& text, const std::string& caption, int32_t station, uint8_t mask) {
  return SendBlockToStation(CTxtMsgBlock(text, caption), station, mask, caption, 0x40040);
}
