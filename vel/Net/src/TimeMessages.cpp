// The game time between the teacher's server and the pupils: an 8-byte
// message (kind 4) every game second, and the same 8 bytes at the head of
// every station slice.
#include <cstring>

#include "Net/NetModel.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"

#include "NxInternal.h"

namespace {

// One per game through the slot below. `lastSent` serves the sending side, the other fields the
// receiving side, so the two do not disturb each other.
struct TimeExchange {
  int32_t lastSent = 0;
  bool applied = false;
  uint32_t lastSecond = 0, lastSpeed = 0;
};

constinit const GameSlot<TimeExchange> kTimeExchangeSlot("time exchange");

// The program's train graph window, connected once at its start-up.
TimeCursorView g_timeCursorView;

}  // namespace

void SetTimeCursorView(const TimeCursorView& view) { g_timeCursorView = view; }

// Speed 0 stands for a paused clock. A second above 0x7FFFFFFF would turn negative in the cast to
// int32_t, so it is refused together with a speed beyond the clock's range, before any state
// changes.
void TimeSyncApply(uint32_t second, uint32_t speed) {
  if (speed > static_cast<uint32_t>(GameClock::kMaxSpeed) || second > 0x7FFFFFFFu) return;
  TimeExchange& t = *kTimeExchangeSlot;
  // The same pair may come again; it must not set the clock or move the graph a second time.
  // `applied` lets the very first pair through even when it is 0 and 0.
  if (t.applied && t.lastSecond == second && t.lastSpeed == speed) return;
  t.applied = true;
  t.lastSecond = second;
  t.lastSpeed = speed;
  const TimeCursorView& view = g_timeCursorView;
  // Asked before the clock is set: after a jump the cursor may already lie outside the view, and
  // the window would not follow it.
  const bool cursorShown = view.cursorInView && view.cursorInView();
  GameClock& clock = GameClock::Instance();
  const bool paused = clock.IsPaused();
  if (paused && speed != 0) clock.Resume();
  if (!paused && speed == 0) clock.Pause();
  clock.Set(static_cast<int32_t>(second), static_cast<int32_t>(speed));
  // The model gets the time read back from the clock, after the new value is in place.
  TheNetModel().FollowClock(clock.Now());
  if (cursorShown && view.followJump) view.followJump();
}

bool TimeSyncReceive(uint32_t address, uint16_t port) {
  uint32_t kind = 0;
  const std::vector<uint8_t> message = NxConn_Read_Single(address, port, &kind);
  // No bytes and kind 0 mean that nothing was waiting, which is no error. An empty message of
  // another kind goes on to the check below and is logged.
  if (message.empty() && kind == 0) return false;
  if (kind != static_cast<uint32_t>(kNxKindTime) || message.size() != 8) {
    NxLog("***TTT*** ОШИБКА ПРИ ПЕРЕДАЧЕ ВРЕМЕНИ");
    return false;
  }
  qz::ByteReader r(message.data(), message.size());
  const uint32_t second = r.U32();
  const uint32_t speed = r.U32();
  if (speed > static_cast<uint32_t>(GameClock::kMaxSpeed)) {
    NxLog("***TTT*** ОШИБКА ПРИ ПЕРЕДАЧЕ ВРЕМЕНИ");
    return false;
  }
  TimeSyncApply(second, speed);
  return true;
}

void PFunc_TimeSync() {
  const std::vector<NxPeer> peers = ClientTable::Instance().Connected();
  if (peers.empty()) return;
  TimeExchange& t = *kTimeExchangeSlot;
  const int32_t now = TheNetModel().SimulatedSecond();
  if (now == t.lastSent) return;
  // Marked before the role test, so a station that may not send now tries again only when the game
  // second changes.
  t.lastSent = now;
  if (ExchangeMode() != Exchange::Server) {
    const HemNetState& hem = HemNetState::Instance();
    if (hem.HasRole() && !hem.IsTrackingServer()) return;
  }
  GameClock& clock = GameClock::Instance();
  uint8_t message[8];
  // A pause travels as speed 0, which TimeSyncApply turns back into Pause: second 3600 on a paused
  // clock goes out as 3600 and 0.
  const uint32_t words[] = {static_cast<uint32_t>(now), static_cast<uint32_t>(clock.IsPaused() ? 0 : clock.Speed())};
  std::memcpy(message, words, sizeof message);
  for (const NxPeer& p : peers) {
    if (!(NxPeerState(p.address, p.port) & kNxPeerModel)) continue;
    NxConnInterface out;
    if (out.Add(p.address, p.port, message, sizeof message, kNxKindTime)) NxConn_Write(out, p.address, p.port, false);
  }
}
