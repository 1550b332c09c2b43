/*
 * Carries a station command from a pupil's workstation to the server and runs it there. On the
 * pupil's side the sink swaps the station number for the station's code and flags, packs them with
 * the text and values, and sends the block to the peer in client row 0. The server unpacks the
 * block, finds its own number for that station, checks the peer's row and rights, and puts the
 * command on the model's road. The server's sink then executes it under the workstation number of
 * whoever gave it. Text on the road ends with one station byte, while packed blocks carry the text
 * without it.
 */
#include "Net/NetCommandRoute.h"

#include <cstring>

#include "Net/ClientRights.h"
#include "Net/NetMessages.h"
#include "Net/NetModel.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "qzlib/ByteImage.h"
#include "qzlib/trace.h"
#include "wl/lang.h"

#include "NxInternal.h"

namespace {

constexpr uint32_t kTextNotServer = 12893;
constexpr uint32_t kTextUnknownStation = 12894;

// The text of a sink call and its station byte (at most 13 bytes taken).
bool SplitCommand(const char* text, std::string& body, int32_t& station) {
  if (!text) return false;
  // The bound covers the longest body plus the station byte. The bytes 'A', 'B', 5 give n = 3,
  // body "AB" and station 5.
  const size_t n = strnlen(text, kCommandTextMax + 1);
  if (n == 0) return false;
  body.assign(text, n - 1);
  // Going through unsigned char keeps station numbers from 128 to 255 positive where char is
  // signed.
  station = static_cast<unsigned char>(text[n - 1]);
  return true;
}

const char* ExecuteCommandFor(const std::string& text, uint8_t* memory, uint32_t size, int value1, int value2,
                              int value3, int32_t code, int32_t flags, uint32_t address, uint16_t port) {
  if (ExchangeMode() != Exchange::Server) return ResourceText(kTextNotServer).narrow;
  NetModel& model = TheNetModel();
  // Code and flags are resolved to a station number on this machine; zero or less means that the
  // model has no such station.
  const int32_t s = model.StationOfIdentity(code, flags);
  if (s <= 0) return ResourceText(kTextUnknownStation).narrow;
  std::string full = text;
  // The station goes back on as the last byte, the form SplitCommand takes apart and the model's
  // commands expect.
  full.push_back(static_cast<char>(s));
  const ClientTable::Record record = ClientTable::Instance().Get(ClientIndexByAddress(address, port));
  // A caller without a client record runs under the server's workstation number.
  const int32_t workstation = IsEmptyRecord(record) ? kServerWorkstationNumber : ReadClientRecord(record).roleType;
  if (address != 0 || port != 0)
    NxLog("%s", Mprintf("Команда \"%s\" от %s для станции %d выполняется под номером рабочего места %d", text.c_str(),
                        NxAddressText(address, port).c_str(), code, workstation));
  return model.ExecuteCommand(memory, size, full.c_str(), value1, value2, value3, workstation);
}

}  // namespace

std::vector<uint8_t> PackPupilCommand(const PupilCommand& c) {
  // The buffer is zero-filled and two bytes longer than head and text, so the text is followed by
  // the zero that ReadPupilCommand searches for. The text "AB" gives kPupilCommandHead + 4 bytes.
  std::vector<uint8_t> out(kPupilCommandHead + c.text.size() + 2, 0);
  // The order of these words is the wire format: ReadPupilCommand reads them back in the same
  // sequence, so both must change together.
  const int32_t words[] = {c.code, c.flags, c.value1, c.value2, c.value3};
  std::memcpy(out.data(), words, sizeof words);
  if (!c.text.empty()) std::memcpy(out.data() + kPupilCommandHead, c.text.data(), c.text.size());
  return out;
}

bool ReadPupilCommand(const uint8_t* data, size_t size, PupilCommand& out) {
  out = PupilCommand{};
  qz::ByteReader r(data, size);
  out.code = r.I32();
  out.flags = r.I32();
  out.value1 = r.I32();
  out.value2 = r.I32();
  out.value3 = r.I32();
  // One check after the five reads is enough to refuse a block with a short head; out may then be
  // partly filled and must not be used.
  if (!r.ok()) return false;
  const std::string_view rest = r.View(r.Left());
  const size_t end = rest.find('\0');
  // The text must end with a zero and fit kCommandTextMax, which leaves room for the station byte
  // added later. An empty text passes, and bytes after the zero are ignored.
  if (end == std::string_view::npos || end > kCommandTextMax) return false;
  out.text.assign(rest.substr(0, end));
  return true;
}

// Returns a text only when the station is unknown or this is not the server. Refused commands and
// those put on the road both give an empty string, so the result does not tell them apart.
std::string ExecutePupilCommand(const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
  const std::string who = NxAddressText(address, port);
  PupilCommand c;
  if (!ReadPupilCommand(data, size, c)) {
    NxLog("%s", Mprintf("Команда от %s отвергнута: %zu байт", who.c_str(), size));
    return {};
  }
  // Row 0 is the server's own record, so a peer needs row 1 or higher to give commands.
  const int32_t row = ClientRowOfPeer(address, port);
  if (row < 1) {
    NxLog("%s", Mprintf("Команда \"%s\" от %s отвергнута: рабочее место не подключено к занятию", c.text.c_str(),
                        who.c_str()));
    return {};
  }
  const int32_t s = TheNetModel().StationOfIdentity(c.code, c.flags);
  if (s <= 0) return ResourceText(kTextUnknownStation).narrow;
  // The command road's check of the peer's row (a row that holds the
  // control role without the control may only ask for it, with the
  // station's control-mode commands).
  if (!TheNetModel().AdmitsPeerCommand(address, port, s, c.text.c_str())) {
    NxLog("%s", Mprintf("Команда \"%s\" от %s для станции %d отвергнута: нет прав управления", c.text.c_str(),
                        who.c_str(), c.code));
    return {};
  }
  // On the game's road with the peer as its caller: the road's sink (the
  // server's, below) runs it under the peer's workstation number. The road
  // gives the sink its own gate value, as it does for the server's clicks.
  if (ExchangeMode() != Exchange::Server) return ResourceText(kTextNotServer).narrow;
  std::string full = c.text;
  full.push_back(static_cast<char>(s));
  TheNetModel().RoadCommand(full.c_str(), c.value1, c.value3, address, port);
  return {};
}

void NetCommandHandler(const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
  if (ExchangeMode() != Exchange::Server) return;
  ExecutePupilCommand(data, size, address, port);
}

// Returns null on each path: the command runs on the server, and no result comes back through this
// call.
const char* PupilCommandSink(uint8_t*, uint32_t, const char* text, int press, int gate, int extra, int) {
  std::string body;
  int32_t station = 0;
  if (!SplitCommand(text, body, station)) return nullptr;
  const NetStation st = TheNetModel().Station(station);
  const ClientTable::Record server = ClientTable::Instance().Get(0);
  if (IsEmptyRecord(server)) return nullptr;
  const ClientRecordView v = ReadClientRecord(server);
  // press, gate and extra become value1, value2 and value3, and the station travels as code and
  // flags because the server looks up the number for itself.
  const std::vector<uint8_t> payload = PackPupilCommand({st.code, st.flags, press, gate, extra, body});
  SendBlock(payload.data(), payload.size(), kNwSubCommand, {v.address, v.port});
  return nullptr;
}

const char* ServerCommandSink(uint8_t* memory, uint32_t size, const char* text, int press, int gate, int extra,
                              int) {
  ClientTable& table = ClientTable::Instance();
  const ClientTable::Record own = table.Get(0);
  // Without the server's own row 0 there is no workstation number to run under, so the call ends
  // with an empty text.
  if (table.Count() == 0 || IsEmptyRecord(own)) return "";
  std::string body;
  int32_t station = 0;
  if (!SplitCommand(text, body, station)) return "";
  const NetStation st = TheNetModel().Station(station);
  const ClientRecordView v = ReadClientRecord(own);
  // A peer's command runs under the peer's workstation number, the
  // server's own under its own.
  uint32_t address = v.address;
  uint16_t port = v.port;
  // Address and port start as the server's own and are replaced when the running command came from
  // a peer, which is how ExecuteCommandFor finds the right client record.
  TheNetModel().RunningCommandPeer(address, port);
  return ExecuteCommandFor(body, memory, size, press, gate, extra, st.code, st.flags, address, port);
}
