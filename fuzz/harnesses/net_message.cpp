// A network message of a peer between the teacher's server and a pupil:
// the first byte is the sub-kind, the rest its payload. Each reader sees
// the payload (client information, slice head and bytes, a pupil's command,
// a packed message block, a crew's report, a fault's
// protocol notice, a substrate's key, a driver's securing question, a depot's change), and the message goes through the dispatch as the
// server and as a pupil; a message block is read, not shown (its box would
// wait for an answer).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/DepotNotice.h"
#include "Net/FaultEventNotice.h"
#include "Net/FaultListRenewal.h"
#include "Net/FaultSubstrate.h"
#include "Net/MsgBlocks.h"
#include "Net/NetCommandRoute.h"
#include "Net/NetMessages.h"
#include "Net/SecuringNotice.h"
#include "Net/StationSlices.h"
#include "Net/TeamFeature.h"
#include "fuzz_support.h"
#include "qzlib/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The server reads its roles' sections as the program does, from the
  // settings file of the workstation.
  static const bool settings = [] {
    const auto file = fuzz_support::FreshFolder("net_message") / "ambrin.ini";
    fuzz_support::WriteInput(file, std::string("[ДСП_1]\r\nПросмотр=12340\r\nтип_роли=2\r\n"));
    return ProfileSetFile(file.c_str());
  }();
  FUZZ_CHECK(settings);
  if (size == 0) return 0;
  const uint8_t* payload = data + 1;
  const size_t n = size - 1;
  ClientInfo info;
  if (ReadClientInfo(payload, n, info) && info.entries.size() > (n - kClientInfoHead) / kClientInfoEntry)
    __builtin_trap();
  SliceHeader h;
  if (ReadSliceHeader(payload, n, h) && static_cast<size_t>(h.length) + kSliceHead > n) __builtin_trap();
  std::vector<uint8_t> memory(64, 0);
  ApplySlice(payload, n, memory.data(), static_cast<uint32_t>(memory.size()));
  PupilCommand c;
  if (ReadPupilCommand(payload, n, c) && c.text.size() > kCommandTextMax) __builtin_trap();

  if (const auto block = MsgBlockFromPacked(payload, n))
    if (block->text.size() > n || (block->kind != 1 && block->kind != 2 && block->kind != 3)) __builtin_trap();
  if (const auto notice = ReadFaultEventNotice(payload, n)) {
    if (notice->duty.size() >= kFaultNoticeDuty + 1 || notice->crew.size() >= kFaultNoticeCrew + 1 ||
        kFaultNoticeHead + notice->text.size() >= n)
      __builtin_trap();
  }
  if (ReadFaultListsNotice(payload, n).has_value() != (n == 4)) __builtin_trap();
  if (const auto substrate = ReadFaultSubstrateName(payload, n))
    if (substrate->empty() || substrate->size() >= n || substrate->find('\0') != std::string::npos) __builtin_trap();
  if (ReadSecuringNotice(payload, n).has_value() != (n == kSecuringNoticeSize)) __builtin_trap();
  if (const auto depot = ReadDepotNotice(payload, n); depot.has_value() != (n == kDepotNoticeSize) ||
                                                       (depot && depot->name.size() > kDepotNoticeName))
    __builtin_trap();
  // A shown block or crew report would wait for its box's answer.
  if (data[0] == kNwSubShowBlock || data[0] == kNwSubFaultEvent) return 0;

  for (Exchange mode : {Exchange::Server, Exchange::Pupil}) {
    SetExchangeMode(mode);
    ClientTable::Instance().Clear();
    DispatchNetMessage(data[0], payload, n, 0x0200007F, 5000);
  }
  SetExchangeMode(Exchange::Field);
  ClientTable::Instance().Clear();
  return 0;
}
