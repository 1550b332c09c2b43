// One train-graph signal as a peer sends it, handled by a workstation that
// serves stations 12340 and 12350 in a game of its own: the length is
// checked against the kind before any field is read, and whatever passes
// goes to its handler.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraphLink.h"
#include "Net/HemNetState.h"
#include "empty_settings.h"
#include "fuzz_support.h"
#include "qzlib/GameSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!UseEmptySettings()) return 0;
  GameSlots game;
  game.Install();
  HEM_global().graphActive = 1;
  HemNetState& st = HemNetState::Instance();
  st.Clear();
  HemNetInstallGraphLink();
  st.OwnStations = {{12340, 0x0E}, {12350, 0x0E}};
  const Nx_ChanId_t peer{0x0100007F, 9001};
  st.SetPeer(peer, NX_ALL);
  // The peer is a dispatcher of both stations: its edits are taken.
  st.PeerStations = {{12340, 0x0E, peer}, {12350, 0x0E, peer}};
  if (HemNetSignalLengthOk(data, size)) {
    std::vector<uint8_t> s(data, data + size);
    HemPutI32(s, 4, static_cast<int32_t>(peer.address));
    HemPutU16(s, 8, peer.port);
    HemNetDispatch(s);
    // A second time: a received thread is now linked or merged.
    std::vector<uint8_t> again(data, data + size);
    HemPutI32(again, 4, static_cast<int32_t>(peer.address));
    HemPutU16(again, 8, peer.port);
    HemNetDispatch(again);
  }
  st.Clear();
  return 0;
}
