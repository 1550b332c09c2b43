/*
 * Checks the base converter that a port thread drives, through a minimal protocol of four-byte
 * frames, and then the converter factory, the message lengths and the relay. Received bytes go
 * from Feed to PutByte, which fills a pool buffer and delivers it to the shared received list. In
 * the other direction Encode queues a frame, PollSend or an expired timer enables sending, and
 * ReadBytesToSend draws the bytes. The buffer pool belongs to the whole process, so a test returns
 * the buffers it takes and the fixture clears leftover received frames.
 */
#include "Uart/DcBase.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "Uart/ChannelRecord.h"
#include "Uart/ChannelTicks.h"
#include "qzlib/error.h"
#include "testsupport/support.h"

namespace fs = std::filesystem;

namespace {

// Both copies stop one byte short of the field, so a longer name is cut and the field's last byte
// keeps the value it was created with.
ChannelDescription Description(const char* key = "ЛК_1", const char* port = "COM1") {
  ChannelDescription d;
  std::strncpy(d.keyName, key, sizeof d.keyName - 1);
  std::strncpy(d.portName, port, sizeof d.portName - 1);
  return d;
}

// A converter of four-byte frames: the least a port thread can drive.
class WordConverter : public DC_base {
 public:
  explicit WordConverter(const ChannelDescription& d = Description()) : DC_base(d, 4) {}
  void PutByte(uint8_t byte) override {
    // With no frame under way a new one is begun. If the pool is empty BeginFrame fails and the
    // byte is dropped, so the rest of that word would be taken as the start of the next frame.
    if (!current_ && !BeginFrame(4)) return;
    current_->data[current_->length++] = byte;
    if (BytesMissing(*current_) == 0) DeliverFrame();
  }
  // Sends the head frame byte by byte. In a queued frame length counts the bytes already taken,
  // not the size: only so do two frames yield eight bytes before they are popped.
  uint8_t NextByte() override {
    const uint8_t byte = NextQueuedByte();
    // One lock covers the look at the head, the pop and the test for an empty queue. Otherwise a
    // frame queued under the same lock could slip in between the test and SetActive(false) and be
    // left waiting with sending switched off.
    plat::CsGuard g(sendQueue_.Lock());
    IO_tstamp_buffer* head = sendQueue_.Head();
    if (head && head->length >= 4) {
      PopHead();
      ++framesSent;
      if (QueueEmpty()) SetActive(false);
    }
    return byte;
  }
  void Abort() override { DropFrame(); }
  int BytesMissing(const IO_tstamp_buffer& frame) override { return frame.length < 4 ? 4 - frame.length : 0; }
  uint8_t Encode(int, uint8_t kind, const uint8_t* data, int length) override {
    // Null has two causes, as the tests below show: the pool has no free buffer, or the queue
    // already holds its limit of frames. Both are counted as errors before Encode returns 0.
    IO_tstamp_buffer* frame = AllocFrame();
    if (!frame) return 0;
    if (!frame->fill(kind, data, length, UartGameTime())) {
      // A buffer that fill refused still belongs to this method and has to go back by hand; once
      // QueueFrame has it, the queue is the owner.
      IO_manager::Instance().Free(frame);
      return 0;
    }
    QueueFrame(frame);
    return 1;
  }
  void OnTimers(int mask, uint32_t now) override {
    timersSeen |= mask;
    // The base method still has to run, as it is the one that arms timer A again after it has
    // fired.
    DC_base::OnTimers(mask, now);
  }
  int timersSeen = 0;
  IO_tstamp_buffer* Current() { return current_; }
};

// Frames left in the received list by another test would be taken for a test's own, so the list is
// emptied before and after. The pool itself is not shut down here and keeps growing by the
// AddChannels of each SetUp.
class DcBase : public ::testing::Test {
 protected:
  void SetUp() override {
    IO_manager::Instance().AddChannels(1);
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) IO_manager::Instance().Free(b);
  }
  void TearDown() override {
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) IO_manager::Instance().Free(b);
  }
};

TEST_F(DcBase, TheSendQueueRefusesTheFrameAfterItsLimit) {
  WordConverter c;
  const uint8_t word[4] = {1, 2, 3, 4};
  // 333 frames fit. The 334th and 335th are refused and counted, and the queue stays at 333: the
  // new frame is lost, not the oldest one.
  for (int i = 0; i < 333; ++i) ASSERT_EQ(c.Encode(1, 4, word, 4), 1) << i;
  EXPECT_EQ(c.Encode(1, 4, word, 4), 0);
  EXPECT_EQ(c.Encode(1, 4, word, 4), 0);
  EXPECT_EQ(c.ErrorCount(kErrQueueFull), 2u);
  EXPECT_NE(c.StatusText(false).find("Ошибки:Чрез.перед.=2 "), std::string::npos) << c.StatusText(false);
  uint32_t received = 0, sent = 0;
  int queued = 0;
  c.Counters(received, sent, queued);
  EXPECT_EQ(queued, 333);
}

TEST_F(DcBase, QueuedFramesAreSentWhenEnabledAndTheQueueDrains) {
  WordConverter c;
  plat::ManualEvent* handles[kWaitHandleCount];
  c.WaitHandles(handles, kWaitHandleCount);
  const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  ASSERT_EQ(c.Encode(1, 4, a, 4), 1);
  ASSERT_EQ(c.Encode(1, 4, b, 4), 1);
  // The wait has a limit of 0, so it only looks. It returns the position of the set event in the
  // array, which is how a thread waiting on the handles learns why it woke.
  EXPECT_EQ(plat::WaitForEvents(handles, kWaitHandleCount, 0), kWaitFrameQueued);
  uint8_t out[16] = {};
  EXPECT_EQ(c.ReadBytesToSend(16, out), 0) << "nothing goes before sending is enabled";
  c.PollSend();
  EXPECT_TRUE(handles[kWaitSendEnable]->IsSet());
  // Sixteen bytes are asked for and eight delivered, since the queue ran dry. Emptying it also
  // resets the send-enable event, without which a waiting thread would wake again and again with
  // nothing to send.
  ASSERT_EQ(c.ReadBytesToSend(16, out), 8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(handles[kWaitSendEnable]->IsSet());
  uint32_t received = 0, sent = 0;
  int queued = 0;
  c.Counters(received, sent, queued);
  EXPECT_EQ(sent, 2u);
  EXPECT_EQ(queued, 0);
}

TEST_F(DcBase, ReceivedFramesReachTheModelStampedWithTheChannel) {
  WordConverter c;
  c.channelNumber = 3;
  const uint8_t bytes[6] = {1, 2, 3, 4, 9, 9};
  // Six bytes make one whole frame and leave two in a second. All six count as received, though
  // the model sees only the finished frame.
  c.Feed(6, bytes);
  EXPECT_EQ(c.BytesReceived(), 6u);
  IO_tstamp_buffer* frame = IO_manager::Instance().TakeReceived();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->channel, 3);
  EXPECT_EQ(frame->length, 4);
  EXPECT_EQ(IO_manager::Instance().TakeReceived(), nullptr) << "the second frame is not complete";
  IO_manager::Instance().Free(frame);
  // Destroyed mid-frame, the converter gives the part back to the free
  // list, not to the model.
  const int freeBefore = IO_manager::Instance().FreeList().Count();
  {
    WordConverter gone;
    gone.Feed(2, bytes);
    ASSERT_NE(gone.Current(), nullptr);
  }
  EXPECT_EQ(IO_manager::Instance().TakeReceived(), nullptr);
  // The part it took from the free list is back there.
  EXPECT_EQ(IO_manager::Instance().FreeList().Count(), freeBefore);
}

TEST_F(DcBase, AnEmptyPoolIsCountedAndTheByteDropped) {
  WordConverter c;
  IO_manager& pool = IO_manager::Instance();
  // Takes every buffer out of the pool to force the failure, and has to keep them all: the pool is
  // shared, so they must be given back at the end or later tests would find it empty.
  std::vector<IO_tstamp_buffer*> all;
  while (IO_tstamp_buffer* b = pool.Alloc(0)) all.push_back(b);
  const uint8_t byte = 1;
  c.Feed(1, &byte);
  const uint8_t word[4] = {1, 2, 3, 4};
  EXPECT_EQ(c.Encode(1, 4, word, 4), 0);
  EXPECT_EQ(c.ErrorCount(kErrNoBuffer), 2u);
  EXPECT_NE(c.StatusText(false).find("Нет буф.=2 "), std::string::npos);
  for (auto* b : all) pool.Free(b);
}

TEST_F(DcBase, StatusTexts) {
  WordConverter c;
  EXPECT_EQ(c.StatusText(true),
            "ЛК_1(COM1) -----\r\n Принято      0  Передано      0(в очереди      0)   -  .   \r\n");
  // Each bit of the mask counts one error of its own kind, so three bits give three entries of 1
  // in the text. Without errors the whole error part is left out, as in the text before.
  c.CountErrors((1u << 18) | (1u << 2) | (1u << 23));
  c.activity = 1;
  c.SetNote("нет связи");
  EXPECT_EQ(c.StatusText(false),
            "  Примечание: нет связи\r\n Принято      0  Передано      0(в очереди      0) "
            "Ошибки:Четность=1 КС приема=1 НЕИЗВ=1   /  .   \r\n");
  // Any stop error changes the form of the text: the counters, the error list and the activity
  // mark disappear and the reason for the stop takes their place, while the note stays.
  c.stopError = 10054;
  EXPECT_EQ(c.StatusText(true), "ЛК_1(COM1) -----  Примечание: нет связи прекратила работу (ошибка 10054) \r\n");
}

TEST_F(DcBase, NotesAndTitlesStayInTheirFields) {
  WordConverter c;
  c.SetNote("порт закрыт");
  c.PrependNote("ошибка: ");
  EXPECT_STREQ(c.Note(), "ошибка: порт закрыт");
  const std::string long119(119, 'x');
  // The prefix alone fills the field of 119 characters, so nothing of the old note is left. Below,
  // a prefix of 30 leaves room for 89 of the 100 old characters.
  c.PrependNote(long119.c_str());
  EXPECT_EQ(c.Note(), long119);
  c.SetNote(std::string(300, 'y').c_str());
  EXPECT_EQ(std::strlen(c.Note()), 119u);
  // A prefix that leaves room keeps as much of the old note as fits.
  c.SetNote(std::string(100, 'o').c_str());
  c.PrependNote(std::string(30, 'n').c_str());
  EXPECT_EQ(std::string(c.Note()), std::string(30, 'n') + std::string(89, 'o'));

  ChannelDescription d = Description();
  // Fills the fields to their last byte. The title has to stop at 30 and 12 characters by the size
  // of the fields; looking for a terminator would run on into the neighbouring members.
  std::memset(d.keyName, 'K', sizeof d.keyName);  // no terminator
  std::memset(d.portName, 'P', sizeof d.portName);
  WordConverter wide(d);
  // Names without their terminators are read no further than their fields.
  EXPECT_EQ(std::string(wide.Title()), std::string(30, 'K') + "(" + std::string(12, 'P') + ")");
}

TEST_F(DcBase, TimersRunOnTheTicksTheyAreGiven) {
  WordConverter c;
  uint32_t now = 1000;
  c.perByteTimeout = 50;
  // The deadline is one tick later than the sum, 1000 + 20 + 1 = 1021, and it passes only once the
  // clock is beyond it. The timer thus fires at 1022 and never before its full 20 ms.
  c.SetTimer(20, c.timerA, now);
  EXPECT_EQ(c.timerA, 1021u);
  c.TimerTick(now);
  EXPECT_EQ(c.timersSeen, 0);
  c.TimerTick(now + 21);
  EXPECT_EQ(c.timersSeen, 0) << "the deadline itself has not passed yet";
  c.TimerTick(now + 22);
  EXPECT_EQ(c.timersSeen, 1);
  EXPECT_EQ(c.timerA, UartDeadline(now + 22, 50)) << "timer A is armed again with the per-byte time";
  // A time of 0 switches the timer off, as a stored 0 means that no deadline is set.
  c.SetTimer(0, c.timerA, now);
  EXPECT_EQ(c.timerA, 0u);

  // Timer B lets a waiting queue send.
  const uint8_t word[4] = {1, 2, 3, 4};
  c.Encode(1, 4, word, 4);
  // Armed before PollSend, which then finds the timer running and leaves sending off. The tick at
  // 1200 lies past the deadline, clears the timer and releases the queue without another PollSend.
  c.SetTimer(5, c.timerB, now + 100);
  c.PollSend();
  uint8_t out[4];
  EXPECT_EQ(c.ReadBytesToSend(4, out), 0) << "timer B holds the queue";
  c.TimerTick(now + 200);
  EXPECT_EQ(c.timerB, 0u);
  EXPECT_EQ(c.ReadBytesToSend(4, out), 4);
}

TEST_F(DcBase, ADeadlineAcrossTheWrapPassesOnTime) {
  WordConverter c;
  const uint32_t now = 0xFFFFFFFFu - 9;  // 10 ms before the wrap
  // Starting at 0xFFFFFFF6, 21 more ticks run over the end of the 32-bit counter, and the deadline
  // becomes 11.
  c.SetTimer(20, c.timerA, now);
  c.TimerTick(now);
  // The first ticks are far greater than 11 as plain numbers, so a simple comparison would fire at
  // once. Only the wrapped difference between tick and deadline gives the right answer on both
  // sides of zero.
  for (uint32_t t : {now + 5, 0xFFFFFFFFu, 0u, 5u, 10u}) {
    c.TimerTick(t);
    EXPECT_EQ(c.timersSeen, 0) << t;
  }
  c.TimerTick(12);
  EXPECT_EQ(c.timersSeen, 1);
  EXPECT_FALSE(UartDeadlinePassed(0, 12345)) << "no deadline never passes";
}

// The fatal stop's status: 1 on the main thread, 77 when the process's
// first thread to install the crash handlers was another (an earlier
// test's channel thread).
bool StoppedByTheFatalStop(int status) {
  // An end by a signal fails the first condition: the stop has to leave through an orderly exit,
  // and a crash does not pass for one.
  return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77);
}

TEST(DcBaseDeath, TooFewWaitHandlesAndUnknownKindsStopTheProgram) {
  // EXPECT_EXIT runs its block in a child process, so the log has to be a file on disk for this
  // process to read it. The process number in the name keeps test runs at the same time out of
  // each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("dcbase-death-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string saved = ErrorFolder();
  SetErrorFolder(folder.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        WordConverter c;
        plat::ManualEvent* handles[8];
        c.WaitHandles(handles, 8);
      },
      StoppedByTheFatalStop, "");
  std::string err = testsupport::ReadFile(folder / "system.err");
  EXPECT_NE(err.find("uart_dc : 398"), std::string::npos) << err;
  // Removed after each stop, so that the line of one case cannot satisfy the search of the next.
  fs::remove(folder / "system.err");
  for (int kind : {7, 8, 11, 15, 255}) {
    SCOPED_TRACE(kind);
    EXPECT_EXIT(
        {
          InstallCrashHandlers();
          UART_ChannelRecord record;
          record.description = Description();
          record.description.protocol = static_cast<uint8_t>(kind);
          CreateDataConversioner(record);
        },
        StoppedByTheFatalStop, "");
    err = testsupport::ReadFile(folder / "system.err");
    // The stop's line as the channels' log readers know it: the module
    // first, then the quoted reason.
    EXPECT_NE(err.find(":#uart_dc=> \"CreateDataConversioner: unknown protocol\" : 2613"),
              std::string::npos)
        << err;
    fs::remove(folder / "system.err");
  }
  SetErrorFolder(saved);
  fs::remove_all(folder);
}

TEST_F(DcBase, TheFactoryGivesEveryKnownKindAConverterWithItsStreamFlag) {
  // The stream flag follows from protocol and port kind together: protocol 9 has it with port kind
  // 19 but not with 4, and port kind 17 sets it for protocol 0 but not for 12.
  struct Case {
    int protocol;
    uint32_t portKind;
    uint8_t stream;
  } cases[] = {{0, 17, 1}, {1, 19, 1}, {4, 4, 0}, {9, 4, 0}, {9, 19, 1}, {12, 17, 0},
               {13, 17, 0}, {14, 17, 1}, {2, 5, 0}, {10, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protocol);
    UART_ChannelRecord record;
    record.description = Description("ЛК_7", "TCPIP");
    record.description.protocol = static_cast<uint8_t>(c.protocol);
    record.description.portKind = c.portKind;
    record.description.channelIndex = 6;
    CreateDataConversioner(record);
    ASSERT_NE(record.converter, nullptr);
    EXPECT_EQ(record.converter->ProtocolKind(), c.protocol);
    EXPECT_EQ(record.converter->streamFlag, c.stream);
    EXPECT_EQ(record.converter->channelNumber, 6);
    EXPECT_STREQ(record.converter->Title(), "ЛК_7(TCPIP)");
  }
}

// A length of 0 means that the bytes so far do not settle it, or that the kind is not known. Kind
// 1 with size byte 0x45 has 5 in its low bits, but gives 5 only once six bytes are there. Kind 9
// reads its first two bytes low byte first: 0x0120 is 288.
TEST(UartMessageLengthTest, LengthsByKind) {
  struct Case {
    uint8_t kind;
    std::vector<uint8_t> bytes;
    int length;
  } cases[] = {
      {1, {12, 3, 0x45, 9, 0xA3, 0}, 5},
      {1, {12, 3, 0x45, 9, 0xA3}, 0},
      {6, {1, 0, 0, 0, 0, 0}, 20},
      {1, {7, 0, 0, 0, 0, 0}, 0},
      {2, {0, 0, 0x37, 0, 0}, 7},
      {3, {9}, 1},
      {4, {1, 2, 3}, 0},
      {5, {1, 2, 3, 4}, 4},
      {7, {'a', 'b', 0, 'c'}, 3},
      {7, {'a', 'b'}, 0},
      {8, {0, 0, 0, 0, 0xFF, 0xFF, 0}, 5},
      {9, {0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 288},
      {11, {0, 0x00, 0x80}, -32768},
      {12, {0, 0, 0, 0, 0x10, 0x00}, 16},
      {13, {0xA0, 1, 2}, 0},
      {200, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // The result is signed and not checked for sense: for kind 11 the bytes 00 80 make 0x8000 and
    // come out as -32768. A caller has to rule out negative lengths before using one as a size.
    EXPECT_EQ(UartMessageLength(c.kind, c.bytes.data(), static_cast<int>(c.bytes.size())), c.length);
  }
  std::vector<uint8_t> dialog(72, 0);
  dialog[0] = 0x01;
  dialog[1] = 0xFE;
  dialog[52] = 2;
  EXPECT_EQ(UartMessageLength(10, dialog.data(), 54), 54 + 72);
  dialog[0] = 2;
  dialog[1] = 0;
  dialog[2] = 10;
  dialog[3] = 3;
  EXPECT_EQ(UartMessageLength(10, dialog.data(), 72), 102);
  EXPECT_EQ(UartMessageLength(10, dialog.data(), 60), 0);
}

std::vector<std::vector<uint8_t>> g_relayed;
// Minus one accepts everything. Zero or more is the number of pieces Capture takes before it
// answers false, which imitates a channel that can send no more.
int g_refuseAfter = -1;
bool Capture(int channel, uint8_t kind, const uint8_t* data, int length) {
  if (g_refuseAfter >= 0 && static_cast<int>(g_relayed.size()) >= g_refuseAfter) return false;
  // Channel and kind are put in front of the data, so positions in a stored piece are two higher
  // than in the frame itself.
  std::vector<uint8_t> piece{static_cast<uint8_t>(channel), kind};
  piece.insert(piece.end(), data, data + length);
  g_relayed.push_back(piece);
  return true;
}

TEST_F(DcBase, ALongFrameIsRelayedInTkPiecesLastFirst) {
  g_relayed.clear();
  g_refuseAfter = -1;
  ChannelDescription d = Description();
  // The index of the channel to relay to, which comes back as the first byte of each captured
  // piece.
  d.sourceIndex = 2;
  WordConverter c(d);
  IO_tstamp_buffer frame;
  std::vector<uint8_t> bytes(30);
  for (int i = 0; i < 30; ++i) bytes[i] = static_cast<uint8_t>(0x40 + i);
  ASSERT_EQ(frame.fill(9, bytes.data(), 30, 0), 1);
  UartRelayFrameTo(c, frame, 1, Capture);
  ASSERT_EQ(g_relayed.size(), 3u);
  // The last piece: 2 bytes and the kind, then sequence and checksum.
  const auto& last = g_relayed[0];
  EXPECT_EQ(last[0], 2);
  EXPECT_EQ(last[1], 1);
  std::vector<uint8_t> tk(last.begin() + 2, last.end());
  EXPECT_EQ(tk.size(), 9u);
  EXPECT_EQ(tk[2], 0xC0 | 9);
  EXPECT_EQ(tk[3], 2);
  EXPECT_EQ(tk[4], 0x40 + 28);
  EXPECT_EQ(tk[5], 0x40 + 29);
  EXPECT_EQ(tk[6], 9) << "the frame's kind";
  EXPECT_EQ(tk[7], 1) << "the first sequence";
  EXPECT_TRUE(UartTkFrameSound(tk.data(), 9));
  // The two full pieces follow with numbers 1 and 0. Number times 14 gives the place of the data,
  // so they begin with 0x4E and 0x40. The sequence byte counts in sending order instead, 2 and
  // then 3.
  for (int i : {1, 2}) {
    std::vector<uint8_t> full(g_relayed[i].begin() + 2, g_relayed[i].end());
    ASSERT_EQ(full.size(), 20u);
    EXPECT_EQ(full[2], 0xD4);
    EXPECT_EQ(full[3], 2 - i);
    EXPECT_EQ(full[4], 0x40 + (2 - i) * 14);
    EXPECT_EQ(full[18], 1 + i);
    EXPECT_TRUE(UartTkFrameSound(full.data(), 20));
  }
  // A refused piece ends the relay without a count; a kind other than tk
  // cannot carry pieces.
  g_relayed.clear();
  // One piece is accepted and the second refused. The third is not even tried, and a refusal is no
  // splitting error, so that count stays at 0 until the wrong kind is asked for.
  g_refuseAfter = 1;
  UartRelayFrameTo(c, frame, 1, Capture);
  EXPECT_EQ(g_relayed.size(), 1u);
  EXPECT_EQ(c.ErrorCount(kErrRelaySplit), 0u);
  g_refuseAfter = -1;
  UartRelayFrameTo(c, frame, 6, Capture);
  EXPECT_EQ(c.ErrorCount(kErrRelaySplit), 1u);
  // A Neva word goes whole, in a tk container; a Trakt frame cannot.
  g_relayed.clear();
  IO_tstamp_buffer word;
  word.fill(4, bytes.data(), 4, 0);
  UartRelayFrameTo(c, word, 1, Capture);
  ASSERT_EQ(g_relayed.size(), 1u);
  // Two bytes come from Capture and eleven are the container, which adds seven to the word's four.
  EXPECT_EQ(g_relayed[0].size(), 2u + 11u);
  IO_tstamp_buffer shortTrakt;
  shortTrakt.fill(9, bytes.data(), 10, 0);
  UartRelayFrameTo(c, shortTrakt, 1, Capture);
  EXPECT_EQ(c.ErrorCount(kErrRelayConvert), 1u);
  // Without a relay channel, or before the channels started, nothing goes.
  g_relayed.clear();
  WordConverter alone;
  UartRelayFrameTo(alone, frame, 1, Capture);
  // This form is given no send function and looks for the channels itself; none has been started,
  // so the frame goes nowhere.
  UartRelayFrame(c, frame, 1);
  EXPECT_TRUE(g_relayed.empty());
}

}  // namespace
