// The channel record of one peer: numbering, the acknowledgement window,
// resend and pulse, the receive path and the identify handshake.
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "NxInternal.h"
#include "qzlib/error.h"

namespace {
const char* StateText(int32_t s) {
  switch (s) {
    case cis_ACTIVE: return "cis_ACTIVE";
    case cis_WAIT_IDFY: return "cis_WAIT_IDFY";
    case cis_DEAD: return "cis_DEAD";
    default: return "cis_???";
  }
}
// A port that a peer may announce as its listening port: the temporary
// numbers 1..777 and the other privileged ports are never one.
bool AnnouncablePort(uint16_t port) { return port >= 1024; }
}  // namespace

// The first deadline is set at creation, so a new channel gets a full starting timeout before
// ProcessTO has work to do.
CI_t::CI_t() : TimeOutAt(NxNow() + kKwitTimeoutStart) {}

// Gives the peer's address with its announced port, not the port of the socket, so both
// connections of a channel have the same identity. The workstation's own channel uses its local
// address and listening port; without a socket the result is empty.
Nx_ChanId_t CI_t::Address() const {
  NxSocket* s = AccSock ? AccSock : ConnSock;
  if (!s) return {};
  if (IamOwner) return {s->LocalAddress().address, htons(Nx().ownPort.load())};
  return {s->Address.address, htons(RemotePort)};
}

NxSocket* CI_t::WorkSocket() const {
  if (AccSock && !ConnSock) return AccSock;
  if (ConnSock && !AccSock) return ConnSock;
  // With a single connection there is no choice to make; the comparison below matters only while
  // both exist.
  if (!AccSock) return nullptr;
  // The connection opened by the endpoint with the smaller key carries the
  // traffic, so that both ends choose the same one.
  const uint16_t own = Nx().ownPort.load();
  // With own port 5000 and peer port 6000 this end picks the connection it opened. The peer
  // compares 6000 with 5000 and picks the one it accepted, which is the same connection.
  if (own < RemotePort) return ConnSock;
  if (own > RemotePort) return AccSock;
  // Equal ports are decided by address, in host byte order so that both ends rank the two
  // addresses alike.
  const uint32_t local = ntohl(AccSock->LocalAddress().address);
  const uint32_t peer = ntohl(ConnSock->Address.address);
  if (local < peer) return ConnSock;
  if (local > peer) return AccSock;
  NxLog("%s %d: ошибка IP=%X/%X Port=%d/%d ", __FILE__, __LINE__, local, peer, own, RemotePort);
  return nullptr;
}

bool CI_t::PostNotice(uint32_t message, uint32_t kind, uint32_t value) const {
  return NxConn_PostNotice(message, Address(), kind, value);
}
void CI_t::Post(uint32_t message, uint32_t kind, uint32_t value) const { PostNotice(message, kind, value); }

void CI_t::Queue(std::string frame) {
  // The size is counted before the move, which may leave the string empty. SendQueueBytes must
  // match the queued frames, since Received_Kwit subtracts each size again.
  SendQueueBytes += frame.size();
  SendQueue.push_back(std::move(frame));
}

// Numbers the message and keeps its frame in SendQueue until the peer acknowledges it. The lock
// covers both steps, so the queue holds its numbers in the order they were given out.
void CI_t::Message_Single_Send(const void* data, uint32_t length, uint32_t kind) {
  NxGuard guard(NxConnLock());
  const int32_t number = SendNumber++;
  std::string frame = NxBuildFrame(kind, static_cast<uint32_t>(number), data, length);
  const int32_t firstQueued = SendQueue.empty() ? number : int32_t(NxReadHeader(
      reinterpret_cast<const uint8_t*>(SendQueue.front().data())).number);
  Queue(frame);
  NxLog("CI_t::Message_Single_Send - message number s#%d. Queue state [#%d..#%d] len=%d", number, firstQueued,
        number, SendNumber - firstQueued);
  // Only frames inside the window go to the ring now. With a window of 100, the 101st
  // unacknowledged frame waits until Received_Kwit moves the window over it.
  if (SendQueue.size() <= size_t(kMaxNotKwited))
    PutToSendBuff_round(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
}

// Takes a run of ready-built frames and returns how many were queued. It stops at the first frame
// that is not complete in the input, leaving that one and the rest to the caller.
int CI_t::Message_Group_Send(const uint8_t* frames, size_t total) {
  NxGuard guard(NxConnLock());
  int count = 0;
  size_t at = 0;
  while (at + kNxHeaderSize <= total) {
    const NxFrameHeader h = NxReadHeader(frames + at);
    const size_t length = NxFrameLength(h.length);
    if (at + length > total) break;
    std::string frame(reinterpret_cast<const char*>(frames + at), length);
    const int32_t number = SendNumber++;
    // The frames arrive with other numbers and must be stamped with this channel's own, or the
    // peer would reject them as out of order.
    NxStampFrame(reinterpret_cast<uint8_t*>(frame.data()), static_cast<uint32_t>(number));
    Queue(frame);
    NxLog("CI_t::Message_Group_Send - message number s#%d. Queue state [#%d..#%d] len=%d", number,
          int32_t(NxReadHeader(reinterpret_cast<const uint8_t*>(SendQueue.front().data())).number), number,
          int(SendQueue.size()));
    if (SendQueue.size() <= size_t(kMaxNotKwited))
      PutToSendBuff_round(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    at += length;
    ++count;
  }
  return count;
}

// With bytes it appends them to the ring and tries to send; with none it only sends what the ring
// already holds. Bytes that are turned away here are not lost for queued messages, which a later
// resend offers again.
void CI_t::PutToSendBuff_round(const uint8_t* bytes, size_t length) {
  NxGuard guard(NxConnLock());
  NxSocket* work = WorkSocket();
  if (bytes && length) {
    if (!work || !(work->EventMask & FD_WRITE)) {
      NxLog("CI_t::PutToSendBuff_round NOO    [len=%d,p=%x]", length, static_cast<const void*>(bytes));
      return;
    }
  }
  NxLog("CI_t::PutToSendBuff_round pre    len=%d req=%d", SendRing.size(), length);
  if (bytes && length) {
    // The bytes are taken whole or not at all, so no partial frame gets into the stream.
    if (SendRing.size() + length > kMaxSendRingBytes || !NxRoomFor(SendRing.size(), length)) {
      // The peer reads nothing, or all peers together hold the cap: the
      // frames stay queued for the resend.
      NxLog("CI_t::PutToSendBuff_round full   len=%d", SendRing.size());
      return;
    }
    SendRing.insert(SendRing.end(), bytes, bytes + length);
    NxLog("CI_t::PutToSendBuff_round w/one  len=%d", SendRing.size());
    // After a failed send, new bytes only collect in the ring. A call without bytes skips this
    // test and tries the socket again, and its success sets CanWrite.
    if (!CanWrite) return;
  }
  if (!work || SendRing.empty()) return;
  const int sent = work->Send(SendRing.data(), SendRing.size());
  if (sent < 0) {
    CanWrite = 0;
    return;
  }
  NxLog("CI_t::PutToSendBuff_ writes %d bytes", sent);
  CanWrite = 1;
  // Only the part that was sent is removed, so the next send goes on in the middle of a frame if
  // need be.
  SendRing.erase(SendRing.begin(), SendRing.begin() + sent);
  NxLog("CI_t::PutToSendBuff_round s    len=%d putlen=%d", SendRing.size(), sent);
  // What the socket did not take goes out at its next write turn.
  if (!SendRing.empty() && NxThread()) NxThread()->RequestWriteTurn(work);
}

// An acknowledgement carries the number it confirms, takes none from SendNumber and is not queued.
// If it gets lost, the peer repeats its frame, and Data_Was_Received answers the duplicate with a
// new acknowledgement.
void CI_t::GenerateAndSend_Kwit(uint32_t number) {
  const std::string frame = NxBuildFrame(kNxKindAck, number, nullptr, 0);
  NxLog("CI_t::GenerateAndSend_Kwit - genkw: отправляем квитанцию на r#%d.", int32_t(number));
  PutToSendBuff_round(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
}

void CI_t::GenerateIdentify(NxSocket* socket) {
  NxGuard guard(NxConnLock());
  const uint16_t port = Nx().ownPort.load();
  const std::string data = NxBuildIdentify(port, Flags);
  // The identify travels as an ordinary numbered message. The peer looks for it only while it
  // expects number 1, so it has to be the first message of the channel.
  Message_Single_Send(data.data(), static_cast<uint32_t>(data.size()), kNxKindControl);
  NxLog("CI_t::GenerateIdentify - отправил порт %d", port);
  socket->State = cis_WAIT_IDFY;
  UpdateStatus();
}

// Returns false when the socket failed or the memory cap was reached; overCap tells the caller
// which of the two it was. Frames completed before that point have still been handled and
// acknowledged.
bool CI_t::Data_Was_Received(NxSocket* socket, bool* overCap) {
  NxGuard guard(NxConnLock());
  uint8_t chunk[kReadChunk];
  bool anyData = false, anyAck = false, failed = false, tooMuch = false;
  uint32_t first = 0, last = 0;
  // Reads what the socket holds now, a chunk at a time, and takes each whole
  // frame as soon as it is there. An incomplete frame at the front waits in
  // the buffer for the socket's next read event, never for a time, so that
  // a peer that trickles its bytes holds up nobody else.
  for (int reads = 0;; ++reads) {
    const size_t n = std::min(socket->Available(), kReadChunk);
    if (n == 0) break;
    if (reads == kReadChunksPerEvent) {
      // A peer that sends without pause gets a limited number of chunks per event. The flag
      // records that bytes are still waiting, as no fresh read event need follow for them.
      socket->leftReadable = true;
      break;
    }
    if (!NxRoomFor(RecvBuffer.size(), n)) {
      tooMuch = true;
      break;
    }
    const int got = socket->Receive(chunk, n);
    if (got < 0) failed = true;
    if (got <= 0) break;
    socket->lastHeard = NxNow();
    RecvBuffer.insert(RecvBuffer.end(), chunk, chunk + got);
    for (;;) {
      const NxSplit split = NxFrameSplit(RecvBuffer.data(), RecvBuffer.size());
      if (split.kind == NxSplit::Incomplete) break;
      if (split.kind == NxSplit::Drop) {
        // Bytes that cannot start a frame are dropped and counted, and splitting goes on with what
        // follows, so the stream recovers after damage.
        NxLog("CI_t::Data_Was_Received - сообщение не выделить. Мусор %d байт", split.count);
        Nx().damagedBytes += static_cast<uint32_t>(split.count);
        RecvBuffer.erase(RecvBuffer.begin(), RecvBuffer.begin() + split.count);
        continue;
      }
      // The frame is copied out and removed first, because handling it can merge channels, and
      // Absorb appends to this same RecvBuffer.
      std::vector<uint8_t> frame(RecvBuffer.begin(), RecvBuffer.begin() + split.count);
      RecvBuffer.erase(RecvBuffer.begin(), RecvBuffer.begin() + split.count);
      const NxFrameHeader h = NxReadHeader(frame.data());
      if (socket != WorkSocket()) {
        // The second connection of a merged channel carries the numbers of
        // the channel that was absorbed: taken here, one of them could pass
        // for the next number of this channel's own stream and push out the
        // frame that really has it, or acknowledge what the peer never got.
        NxLog("CI_t::Data_Was_Received - кадр по второму соединению пропущен (s#%d)", int32_t(h.number));
        continue;
      }
      if (h.kind == kNxKindAck) {
        anyAck |= Received_Kwit(h.number) != 0;
        continue;
      }
      const bool ok = Received_Msg(socket, frame.data());
      // The identify of a connection to this workstation itself detaches
      // the socket: nothing more is read for it here.
      if (socket->Channel < 0 || (AccSock != socket && ConnSock != socket)) return true;
      anyData = true;
      // A rejected frame is answered with the last number accepted in order. If 8 is expected and
      // 10 arrives, the answer is 7, so the peer keeps 8 and later frames queued and repeats them.
      const uint32_t e = ok ? h.number : uint32_t(ReceiveNumber - 1);
      last = e;
      if (first == 0) {
        first = e;
      } else if (e != first && (e - first + 1) % kMaxNotKwited == 0) {
        // A long read acknowledges each full window on the way, or the peer would stop sending.
        // With first = 1 and a window of 100, this happens at number 100.
        NxLog("CI_t::Data_Was_Received - групповое квитирование промежуточной посылки номер  r#[%d,%d]", first,
              e);
        GenerateAndSend_Kwit(e);
      }
    }
    // A frame whose header announces more than the cap leaves room for is
    // not waited for: the connection goes before it holds those bytes.
    if (RecvBuffer.size() >= kNxHeaderSize && NxHeaderValid(RecvBuffer.data())) {
      const size_t whole = NxFrameLength(NxReadHeader(RecvBuffer.data()).length);
      if (whole > RecvBuffer.size() && !NxRoomFor(RecvBuffer.size(), whole - RecvBuffer.size())) {
        tooMuch = true;
        break;
      }
    }
  }
  if (anyData) {
    NxLog("CI_t::Data_Was_Received - групповое квитирование номер r#%d", last);
    if (last - first > uint32_t(kMaxNotKwited))
      NxLog("CI_t::Data_Was_Received - групповое квитирование номер >MAX_NOT_KWITED!!! r#[%d..%d]", first, last);
    // One acknowledgement covers the whole batch, since Received_Kwit releases every queued frame
    // up to the given number.
    GenerateAndSend_Kwit(last);
  }
  if (anyAck && TimeOut_WaitKwit > kKwitTimeoutStart) {
    // Each read that brought a valid acknowledgement shortens the timeout by about five percent,
    // down to the starting value at the lowest: 1000 becomes 952. ProcessTO lengthens it again
    // when answers stay away.
    TimeOut_WaitKwit = std::max(kKwitTimeoutStart, int32_t(TimeOut_WaitKwit * 0.9523809523809523));
    NxLog("CI_t::Received_Kwit - уменьшили до TimeOut_WaitKwit=%d", TimeOut_WaitKwit);
  }
  if (overCap) *overCap = tooMuch;
  return !failed && !tooMuch;
}

// Accepts only the frame with the next expected number. False means that the number was not used
// up, so the caller acknowledges the one before and the peer sends the frame again.
bool CI_t::Received_Msg(NxSocket* socket, const uint8_t* frame) {
  NxGuard guard(NxConnLock());
  const NxFrameHeader h = NxReadHeader(frame);
  if (h.number != uint32_t(ReceiveNumber)) {
    NxLog("CI_t::Received_Msg - bad:отброшено сообщение (r#%d вместо r#%d) ", int32_t(h.number), ReceiveNumber);
    ++Nx().badMessages;
    // The unsigned difference separates gaps from duplicates. When 8 is expected, 10 gives 2 and
    // counts as ahead, while 7 wraps to 4294967295 and does not.
    const uint32_t ahead = h.number - uint32_t(ReceiveNumber);
    if (ahead > 0 && ahead < 1000) ++Nx().aheadMessages;
    return false;
  }
  bool first = false;
  if (h.kind != kNxKindControl) {
    const size_t length = NxFrameLength(h.length);
    if (GroupBuffer.size() + length > kMaxGroupBytes) {
      // The reader has not taken what came before: the peer sends it again.
      ++Nx().refusedFrames;
      NxLog("CI_t::Received_Msg - буфер чтения полон (%d байт)", GroupBuffer.size());
      return false;
    }
    // Noted before the insert: the reader is told only when the buffer goes from empty to filled,
    // because Message_Group_Take fetches everything at once.
    first = GroupBuffer.empty();
    GroupBuffer.insert(GroupBuffer.end(), frame, frame + length);
  } else if (ReceiveNumber == 1 && RemotePort >= 1 && RemotePort <= 777) {
    // A RemotePort still in the temporary range means that the peer has not announced its
    // listening port yet. An identify that fails the checks below is still counted as received,
    // but the channel keeps its temporary number.
    NxLog("ChannelInfo_t::Received_Msg - т.е. принято описание канала");
    NxIdentify id;
    const int stage = NxCheckIdentify(frame + kNxHeaderSize + kNxDataCrcSize, h.length, id);
    if (stage >= 1) NxLog("ChannelInfo_t::Received_Msg - т.е. принято описание канала (+)");
    if (stage >= 2) NxLog("ChannelInfo_t::Received_Msg - т.е. принято описание канала (++)");
    if (stage >= 3) NxLog("ChannelInfo_t::Received_Msg - т.е. принято описание канала (+++)");
    if (stage == 4 && AnnouncablePort(id.port)) {
      NxLog("ChannelInfo_t::Received_Msg - т.е. принято описание канала (++++) %d vs=%d", id.port, id.flags);
      // The search runs before RemotePort is set, so this channel cannot be found under the
      // announced port itself.
      const int found = NxConn_FindChannel(socket->Address.address, htons(id.port), true);
      if (found >= 0 && Nx().channels[found]->IamOwner) {
        NxLog("ChannelInfo_t::Received_Msg - соединение с самим собой %s закрыто", socket->PeerText());
        NxThread()->DropSelfConnection(socket);
        return true;
      }
      if (found >= 0)
        NxLog("ChannelInfo_t::Received_Msg - т.е. принято повторное описание существующего канала (+++?)");
      RemotePort = id.port;
      // Only flags that both ends have set remain in force.
      Flags &= id.flags;
      socket->State = cis_ACTIVE;
      // The identify is counted before a merge: a merge that takes the
      // numbers of the other channel must not see them counted once more,
      // or the peer's next frame would be taken for a duplicate and, being
      // acknowledged by the number before it, lost.
      ++ReceiveNumber;
      NxThread()->ChRemPort(this);
      NxLog(found >= 0 ? "ChannelInfo_t::Received_Msg - канал создан по описанию (+++!)"
                       : "ChannelInfo_t::Received_Msg - т.е. принято описание канала (+++*)");
      if (socket->Channel >= 0) NotifyReceived(false);
      return true;
    }
  }
  // Pulses and other control frames come here too. They use up a number but put nothing in the
  // buffer, so the call below can only retry a notice that failed earlier.
  ++ReceiveNumber;
  NotifyReceived(first);
  return true;
}

// Takes the acknowledged frame and all frames before it off the queue, then hands on those that
// the window now reaches. Returns 0 for a number that is not in the window, such as a repeated
// acknowledgement.
int CI_t::Received_Kwit(uint32_t number) {
  NxGuard guard(NxConnLock());
  size_t i = 0;
  size_t walked = 0, bytesWalked = 0;
  // The search stops at the window's end, since frames beyond it have not been handed out and
  // cannot have been acknowledged.
  for (; walked < SendQueue.size() && walked < size_t(kMaxNotKwited); ++walked) {
    bytesWalked += SendQueue[walked].size();
    if (NxReadHeader(reinterpret_cast<const uint8_t*>(SendQueue[walked].data())).number == number) {
      i = walked + 1;
      break;
    }
  }
  if (i == 0) {
    NxLog("CI_t::Received_Kwit - no: не было такого номера");
    ++Nx().unknownAcks;
    return 0;
  }
  NxLog("CI_t::Received_Kwit - cmp+: сравнили номер s#%d (удачно)", int32_t(number));
  NxLog("CI_t::Received_Kwit - del: удалили %d подтвержденных с начала включая номер s#%d", i, int32_t(number));
  const int32_t n = int32_t(number);
  // The range is that of the numbers being released: n = 12 with i = 3 covers 10 to 12. If the
  // pulse is among them, its round trip is measured, and PulseNumber moves to 8, below the range,
  // so that it is not measured again.
  if (n - int32_t(i) + 1 <= PulseNumber && PulseNumber <= n) {
    PulseNumber = n - int32_t(i) - 1;
    LastRoundTrip = NxTicksUntil(NxNow(), PulseSentAt);
    // A running average with one tenth weight for the new value, rounded by the added half: an
    // average of 100 and a measurement of 200 give 110.
    RoundTrip = int32_t(0.1 * LastRoundTrip + 0.9 * RoundTrip + 0.5);
  }
  // Progress restarts the wait, so the frames still queued get a full timeout of their own.
  TimeOutAt = NxNow() + uint32_t(TimeOut_WaitKwit);
  for (size_t k = 0; k < i; ++k) {
    SendQueueBytes -= SendQueue.front().size();
    SendQueue.pop_front();
  }
  // The first 100 queued frames had been handed to the ring; those that
  // now move inside the window go out.
  const size_t windowStart = size_t(kMaxNotKwited) - i;
  size_t from = 0, count = 0;
  if (SendQueue.size() > windowStart) {
    if (SendQueue.size() < size_t(kSendQueueTarget) && State == cis_ACTIVE)
      NotifySendMore(kSendQueueTarget - int(SendQueue.size()));
    from = windowStart;
    count = std::min(i, SendQueue.size() - windowStart);
  } else {
    NxLog("CI_t::Received_Kwit - nothing: дослать нечего ( sn=%d < %d=MAX_NOT_KWITED || pos=%d >= %d=v_oq )",
          i + walked, kMaxNotKwited, bytesWalked, SendQueueBytes);
    if (State == cis_ACTIVE) {
      ++Nx().underruns;
      // The request is for at least one message, even if the queue already holds its target.
      NotifySendMore(std::max(1, kSendQueueTarget - int(SendQueue.size())));
    }
    count = std::min(SendQueue.size(), size_t(kMaxNotKwited));
  }
  if (!SendQueue.empty() && count > 0) HandOn(from, count);
  return 1;
}

// Joins the frames so that the ring takes them all or none, in number order. The range must not be
// empty and must lie inside SendQueue, as the trace reads its first and last frame; both callers
// ensure this.
void CI_t::HandOn(size_t from, size_t count) {
  std::string bytes;
  for (size_t k = from; k < from + count; ++k) bytes += SendQueue[k];
  NxLog("CI_t::Received_Kwit - 2send: досылаем еще %d сообщений с номерами s#%d..#%d", count,
        int32_t(NxReadHeader(reinterpret_cast<const uint8_t*>(SendQueue[from].data())).number),
        int32_t(NxReadHeader(reinterpret_cast<const uint8_t*>(SendQueue[from + count - 1].data())).number));
  PutToSendBuff_round(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void CI_t::ResendWindow() {
  NxGuard guard(NxConnLock());
  // The frames stay queued, so they can be offered again until they are acknowledged.
  if (!SendQueue.empty()) HandOn(0, std::min(SendQueue.size(), size_t(kMaxNotKwited)));
}

// Runs when the deadline has passed: it repeats the oldest unacknowledged frame, or sends a pulse
// if nothing is waiting. Each path sets a new deadline.
void CI_t::ProcessTO() {
  if (IamOwner) {
    // The workstation's own channel has no peer to wait for and only moves its deadline on.
    TimeOutAt = NxNow() + uint32_t(kOwnRecheckMs);
    return;
  }
  NxGuard guard(NxConnLock());
  if (!SendQueue.empty()) {
    ++Nx().retries;
    // The timeout grows by half, up to its maximum, so 1000 becomes 1500. The first few messages
    // of a channel do not lengthen it.
    if (std::abs(SendNumber) > 10 && TimeOut_WaitKwit < kKwitTimeoutMax) {
      TimeOut_WaitKwit = std::min(kKwitTimeoutMax, int32_t(TimeOut_WaitKwit * 1.5));
      NxLog("CI_t::Received_Kwit - увеличили до TimeOut_WaitKwit=%d", TimeOut_WaitKwit);
    }
    const std::string& front = SendQueue.front();
    const int32_t n = int32_t(NxReadHeader(reinterpret_cast<const uint8_t*>(front.data())).number);
    NxLog("CI_t::ProcessTO - повторяем первые %d сообщений с номерами s#%d..#%d", 1, n, n);
    const std::string copy = front;
    // One frame is enough: a peer that already has it answers with the last number it accepted,
    // which releases all frames up to there.
    PutToSendBuff_round(reinterpret_cast<const uint8_t*>(copy.data()), copy.size());
  } else {
    // The pulse is an empty control frame with a number of its own, queued like a message so that
    // the peer must acknowledge it. If no answer comes, the next timeout finds it in the queue and
    // repeats it.
    const int32_t number = SendNumber++;
    std::string pulse = NxBuildFrame(kNxKindControl, uint32_t(number), nullptr, 0);
    NxLog("CI_t::ProcessTO - создаем пульс под номером s#%d", number);
    // Number and time are kept for Received_Kwit, which measures the round trip with them.
    PulseNumber = number;
    PulseSentAt = NxNow();
    Queue(pulse);
    if (State == cis_ACTIVE) NotifySendMore(kMaxNotKwited);
    NotifyReceived(false);
    PutToSendBuff_round(reinterpret_cast<const uint8_t*>(pulse.data()), pulse.size());
  }
  TimeOutAt = NxNow() + uint32_t(TimeOut_WaitKwit);
}

void CI_t::UpdateStatus() {
  NxGuard guard(NxConnLock());
  const int32_t a = AccSock ? AccSock->State : cis_DEAD;
  const int32_t b = ConnSock ? ConnSock->State : cis_DEAD;
  if (AccSock) NxLog("CI_t::UpdateStatus - %s by Acc %p ", StateText(a), static_cast<const void*>(AccSock));
  if (ConnSock) NxLog("CI_t::UpdateStatus - %s by Conn %p ", StateText(b), static_cast<const void*>(ConnSock));
  // The channel is as good as its better socket, and a missing socket counts as dead. This relies
  // on the state constants rising from dead through waiting to active.
  const int32_t next = std::max(a, b);
  if (next == State) return;
  const int32_t old = State;
  State = next;
  // Moves between dead and waiting are not announced; only reaching or leaving the active state
  // posts a notice.
  if ((old == cis_DEAD && next == cis_WAIT_IDFY) || (old == cis_WAIT_IDFY && next == cis_DEAD)) return;
  if ((old == cis_DEAD || old == cis_WAIT_IDFY) && next == cis_ACTIVE) {
    Post(kNxNoticeConnect, NWMSG_FOR_ALL, 1);
    return;
  }
  if (old == cis_ACTIVE && (next == cis_DEAD || next == cis_WAIT_IDFY)) {
    Post(kNxNoticeBreak, NWMSG_FOR_ALL, 1);
    return;
  }
  // The branches above cover every change among the three states, so only a value outside them
  // gets here.
  NxLog("CI_t::UpdateStatus - old/new   %s/%s", StateText(old), StateText(next));
  SystemFailureAt("\"nx_conn_channel\"", __FILE__, __LINE__);
}

// Moves the sockets, queues and buffers of another channel to the same peer into this one. The
// other is left without sockets and with an empty send queue.
void CI_t::Absorb(CI_t& other) {
  NxGuard guard(NxConnLock());
  NxLog("Слияние %p и %p VS(+)", static_cast<const void*>(this), static_cast<const void*>(&other));
  Flags = other.Flags = Flags & other.Flags;
  NxLog("Слияние %p и %p VS(=)", static_cast<const void*>(this), static_cast<const void*>(&other));
  if ((IamOwner != 0) != (other.IamOwner != 0)) SystemFailureAt("\"nx_conn_channel\"", __FILE__, __LINE__);
  NotifyPending |= other.NotifyPending;
  SendMoreNotices = std::min(SendMoreNotices.load(), other.SendMoreNotices.load());
  // The working socket and its channel index are taken before any socket moves; the index is given
  // to the sockets taken over, and the comparison below needs the old socket.
  NxSocket* work = WorkSocket();
  const int c = work ? work->Channel : -1;
  auto take = [&](NxSocket*& mine, NxSocket*& theirs) {
    if (!theirs) return;
    if (mine) {
      // A socket of the same role is closed and replaced, as the channel has one place for each.
      mine->HardClose();
      NxThread()->QueueForRemoval(mine);
      mine->Channel = -1;
    }
    mine = theirs;
    mine->Channel = c;
    theirs = nullptr;
  };
  take(AccSock, other.AccSock);
  take(ConnSock, other.ConnSock);
  // Message numbers belong to the connection that carries the traffic. If an absorbed socket has
  // become the working one, its peer expects the absorbed channel's numbers, so these replace our
  // own.
  if (WorkSocket() != work) {
    TimeOutAt = other.TimeOutAt;
    SendNumber = other.SendNumber;
    ReceiveNumber = other.ReceiveNumber;
  }
  GroupBuffer.Append(other.GroupBuffer);
  // Queue adds each size to this channel's byte count, so the other's count is reset once its
  // frames are gone.
  for (std::string& f : other.SendQueue) Queue(std::move(f));
  other.SendQueue.clear();
  other.SendQueueBytes = 0;
  RecvBuffer.Append(other.RecvBuffer);
  SendRing.Append(other.SendRing);
  State = std::max(State, other.State);
}

std::vector<uint8_t> CI_t::Message_Group_Take() {
  NxGuard guard(NxConnLock());
  // Taking empties the buffer, so the next frame counts as first again and posts a new notice.
  std::vector<uint8_t> taken = GroupBuffer.Take();
  if (taken.empty()) NxLog("CI_t::Message_Group_Take - swapped ZERO bytes");
  else NxLog("CI_t::Message_Group_Take - swapped %d bytes", taken.size());
  return taken;
}

void CI_t::NotifyReceived(bool first) {
  if (!first && !NotifyPending) return;
  // A notice that could not be posted stays pending, and any later call retries it, even with
  // first false.
  NotifyPending = PostNotice(kNxNoticeReceive, 0, 1) ? 0 : 1;
}

void CI_t::NotifySendMore(int count) {
  // The place is counted before the limit is tested and given back if the notice is not posted.
  // The count therefore stays below kMaxSendMoreNotices: with a limit of 3 and 2 outstanding, a
  // third is refused.
  const int32_t v = ++SendMoreNotices;
  if (v < kMaxSendMoreNotices && PostNotice(kNxNoticeSendMore, NWMSG_FOR_ALL, uint32_t(count))) return;
  --SendMoreNotices;
}

void CI_t::DebugPrint(int index) const {
  const char* state = State == cis_ACTIVE      ? "cis_ACTIVE"
                      : State == cis_WAIT_IDFY ? "cis_WAIT_IDFY  "
                      : State == cis_DEAD      ? "cis_DEAD  "
                                               : "cis_????  ";
  NxLog("CI_t[%d] %s %s ", index, IamOwner ? " OWN  " : "      ", state);
  if (AccSock) AccSock->Dump("ChannelInfo_t    AccSocket ");
  if (ConnSock) ConnSock->Dump("ChannelInfo_t    ConnSocket");
}
