/*
 * Sends and receives the model's messages, each of them one byte of sub kind followed by a
 * payload. Outgoing data is joined by SendPieces if it comes in parts, and SendBlock puts the sub
 * kind in front and writes it to the connection. Incoming messages lose that byte and go through
 * DispatchNetMessage to the handler of their kind. The functions that address clients pick rows
 * from the client table, where row 0 is this workstation itself and is handled without the
 * network.
 */
#include "Net/NetMessages.h"
#include "Net/SecuringNotice.h"

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "Net/ClientMessages.h"
#include "Net/ClientRights.h"
#include "Net/FaultEventNotice.h"
#include "Net/FaultListRenewal.h"
#include "Net/FaultSubstrate.h"
#include "Net/MsgBlocks.h"
#include "Net/NetCommandRoute.h"
#include "Net/NetModel.h"
#include "Net/StationSlices.h"
#include "qzlib/ByteImage.h"
#include "qzlib/trace.h"

bool SendBlock(const void* payload, size_t size, uint8_t subKind, const NxPeer& peer) {
  // Peers whose state lacks the model bit get nothing, and the caller sees false.
  if (!(NxPeerState(peer.address, peer.port) & kNxPeerModel)) return false;
  // The block is one byte longer than the payload and its length is passed as 32 bits, so a
  // payload of 4294967295 bytes would wrap to a length of 0.
  if (size >= std::numeric_limits<uint32_t>::max()) return false;
  std::vector<uint8_t> block(size + 1);
  block[0] = subKind;
  if (size) std::memcpy(block.data() + 1, payload, size);
  NxConnInterface out;
  if (!out.Add(peer.address, peer.port, block.data(), static_cast<uint32_t>(block.size()), kNxKindModelBlock))
    return false;
  return NxConn_Write(out, peer.address, peer.port, false);
}

// Joins the pieces in the given order into one payload. Unlike SendBlock, which accepts an empty
// payload, it returns false when the total is zero.
bool SendPieces(uint8_t subKind, const NxPeer& peer, std::initializer_list<NetPiece> pieces) {
  size_t total = 0;
  for (const NetPiece& p : pieces) {
    // A null pointer is accepted only with length zero; otherwise the whole message is refused
    // before anything is copied.
    if (p.second && !p.first) return false;
    // Comparing with the remaining room detects overflow before the addition can wrap.
    if (p.second > std::numeric_limits<size_t>::max() - total) return false;
    total += p.second;
  }
  if (total == 0) return false;
  std::vector<uint8_t> block;
  block.reserve(total);
  for (const NetPiece& p : pieces)
    if (p.second) block.insert(block.end(), static_cast<const uint8_t*>(p.first), static_cast<const uint8_t*>(p.first) + p.second);
  return SendBlock(block.data(), block.size(), subKind, peer);
}

void NxReceiveModelBlock(uint32_t address, uint16_t port) {
  const std::vector<uint8_t> message = NxConn_Read_Single(address, port);
  // An empty message has no sub kind byte to read.
  if (message.empty()) return;
  // The payload points into the local message, so a handler must copy whatever it keeps after
  // returning.
  DispatchNetMessage(message[0], message.data() + 1, message.size() - 1, address, port);
}

// The size excludes the sub kind byte and may be zero, so handlers check the length themselves.
// Address and port are both 0 when SendToClientIndex dispatches a block locally. Unknown sub kinds
// are ignored.
void DispatchNetMessage(uint8_t subKind, const uint8_t* payload, size_t size, uint32_t address, uint16_t port) {
  switch (subKind) {
    case kNwSubSlice:
      StoreReceivedSlice(payload, size, address, port);
      break;
    case kNwSubCommand:
      NetCommandHandler(payload, size, address, port);
      break;
    case kNwSubClientInfo:
      ReceiveClientInfo(payload, size, address, port);
      break;
    case kNwSubShowBlock:
      ShowPackedBlock(payload, size);
      break;
    case kNwSubBellList: {
      // i32 station, its flag, i32 list kind: 9 bytes.
      qz::ByteReader r(payload, size);
      const int32_t station = r.I32();
      const uint8_t flag = r.U8();
      const int32_t kind = r.I32();
      // The three reads are checked together, before any of the values reaches the model.
      if (!r.ok()) {
        Mprintf("Сообщение о звонке от %s отвергнуто: %zu байт", NxAddressText(address, port).c_str(), size);
        break;
      }
      TheNetModel().ReceiveBellNotice(station, flag, kind);
      break;
    }
    case kNwSubFaultEvent:
      if (const std::optional<FaultEventNotice> notice = ReadFaultEventNotice(payload, size))
        ShowFaultEventNotice(*notice);
      else
        Mprintf("Сообщение бригады от %s отвергнуто: %zu байт", NxAddressText(address, port).c_str(), size);
      break;
    case kNwSubFaultLists:
      if (const std::optional<int32_t> key = ReadFaultListsNotice(payload, size))
        RenewFaultLists(*key);
      else
        Mprintf("Извещение о протоколе неисправности от %s отвергнуто: %zu байт", NxAddressText(address, port).c_str(),
                size);
      break;
    case kNwSubUnitNotice:
      // The server's driver asks a pupil's operator; a server or a
      // stand-alone workstation asks its own operator without a message.
      if (const std::optional<SecuringNotice> notice = ReadSecuringNotice(payload, size))
        HandleSecuringNotice(*notice);
      else
        Mprintf("Вопрос машиниста от %s отвергнут: %zu байт", NxAddressText(address, port).c_str(), size);
      break;
    case kNwSubAmmeter:
      // The payload is not looked at: the message is only a prompt to fetch the samples.
      TheNetModel().FetchAmmeterSamples();
      break;
    case kNwSubDepot:
      if (const std::optional<DepotNotice> notice = ReadDepotNotice(payload, size))
        TheNetModel().ReceiveDepotNotice(*notice);
      else
        Mprintf("Извещение о депо от %s отвергнуто: %zu байт", NxAddressText(address, port).c_str(), size);
      break;
    case kNwSubFaultSubstrate:
      ReceiveFaultSubstrate(payload, size, address, port);
      break;
    case kNwSubCargoYard:
      TheNetModel().ReceiveSidingMessage(payload, size, address, port);
      break;
    default:
      break;
  }
}

void SendToClientIndex(size_t row, const void* payload, size_t size, uint8_t subKind) {
  ClientTable& table = ClientTable::Instance();
  const ClientTable::Record record = table.Get(row);
  if (IsEmptyRecord(record)) return;
  if (row > 0 && row < table.Count()) {
    const ClientRecordView v = ReadClientRecord(record);
    SendPieces(subKind, {v.address, v.port}, {{payload, size}});
  } else {
    // Row 0 has no connection to send over, so the block goes straight to the dispatcher as if it
    // had been received.
    DispatchNetMessage(subKind, static_cast<const uint8_t*>(payload), size, 0, 0);
  }
}

// When no client row takes the block, the caller handles it here as a pupil
// would (false), as it does on a workstation without pupils.
bool SendToClientsWithRights(const void* block, size_t size, char kind, int32_t stationCode, int32_t rights) {
  NetModel& model = TheNetModel();
  ClientTable& table = ClientTable::Instance();
  // The rows are a copy taken once, while the rights are read from the table itself during the
  // loop.
  const std::vector<ClientTable::Record> records = table.Records();
  bool sent = false;
  for (int32_t s = 1; s <= model.StationCount(); ++s) {
    if (model.Station(s).code != stationCode) continue;
    for (size_t row = 1; row < records.size(); ++row) {
      if (IsEmptyRecord(records[row])) continue;
      // Stations count from 1 but the rights columns from 0, so station 3 reads column 2.
      if (!(EffectiveRights(table.RightsAt(row, static_cast<size_t>(s - 1))) & rights)) continue;
      const ClientRecordView v = ReadClientRecord(records[row]);
      SendPieces(static_cast<uint8_t>(kind), {v.address, v.port}, {{block, size}});
      // This records that a row qualified, not that the send succeeded; a failed send still keeps
      // the caller from handling the block locally.
      sent = true;
    }
  }
  return sent;
}

bool SendTextBlockToClientsWithRights(const std::string& text, const std::string& caption, int32_t stationCode,
                                      int32_t rights) {
  const std::vector<uint8_t> block = CTxtMsgBlock(text, caption).Pack();
  // A text that cannot be packed gives the same false as finding no client.
  if (block.empty()) return false;
  return SendToClientsWithRights(block.data(), block.size(), static_cast<char>(kNwSubShowBlock), stationCode, rights);
}
