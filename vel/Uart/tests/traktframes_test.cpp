// Received Trakt frames: the repeat filter, an outside trainer's commands,
// the receipts and the telesignal images, with the addresses of the
// settings and a telesignal table built here.
#include "Uart/TraktFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcBase.h"
#include "Uart/DcTrakt.h"
#include "Uart/IoManager.h"
#include "Uart/TraktFrame.h"
#include "fieldpartners_fixture.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"

namespace {

std::vector<std::string>& Bar() {
  static std::vector<std::string> lines;
  return lines;
}

// A frame: the 14-byte head, the data, the CRC.
std::vector<uint8_t> Frame(uint16_t type, uint16_t receiver, uint16_t sender, uint32_t time, uint8_t id,
                           std::vector<uint8_t> data = {}) {
  std::vector<uint8_t> f(14 + data.size() + 2, 0);
  const uint16_t length = static_cast<uint16_t>(f.size());
  std::memcpy(&f[0], &length, 2);
  std::memcpy(&f[2], &type, 2);
  std::memcpy(&f[4], &receiver, 2);
  std::memcpy(&f[6], &sender, 2);
  std::memcpy(&f[8], &time, 4);
  f[12] = id;
  std::copy(data.begin(), data.end(), f.begin() + 14);
  TraktFrameSetCrc(f.data());
  return f;
}

IO_tstamp_buffer Message(const std::vector<uint8_t>& f) {
  IO_tstamp_buffer b;
  b.fill(9, f.data(), static_cast<int>(f.size()), 0);
  return b;
}

std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

class TraktFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UartTsReset();
    TraktFramesReset();
    SetErrorFolder(dir_.path().string());
    Settings("");
    Bar().clear();
    SetMessageBarHook([](const std::string& text) { Bar().push_back(text); });
    memory_.assign(16, 0);
  }
  void TearDown() override {
    SetMessageBarHook(nullptr);
    TraktFramesReset();
    UartTsReset();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  // [Тракт]: station 1 at 0x0100; line point 1 (sender 0x0001) is
  // subscriber 1 of station 1, line point 2 (0x0002) subscriber 2 with a
  // partial image at byte 2 ("Extra+1").
  void Settings(const std::string& more) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n[Тракт]\r\nадресКП_1=0x0100\r\n"
                                                        "Адрес_ЛП_1=0x0001\r\nАдрес_ЛП_2=0x0002,1 Extra+1\r\n" +
                                                            more)
                                      .c_str()));
    TraktLoadAddresses();
  }
  // Object `object` at `bit` of `subscriber`.
  static void Bind(uint16_t subscriber, int32_t bit, uint16_t object) {
    TsTable& t = UartTs().Open(subscriber);
    ASSERT_TRUE(t.AddInterval(bit, bit + 1));
    for (TsInterval& i : t.intervals)
      if (i.Contains(bit)) {
        TsBinding& b = *i.Binding(bit);
        b.object = object;
        b.mask = static_cast<uint8_t>(0x80 >> (bit % 8));
        b.rotation = static_cast<uint8_t>((24 - bit % 8 - 1) % 8);
      }
  }
  UartImage Image() { return UartImage(memory_); }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }
  testsupport::TempFolder dir_;
  std::vector<uint8_t> memory_;
  RecordedPartners partners_;
  PartnersInstalled installed_{partners_};
};

// The repeat filter of the received command frames and receipts.
class TraktRepeatTest : public TraktFrameTest {};

TEST_F(TraktRepeatTest, TheRepeatFilterKnowsAFrameByTypeKeyIdAndTime) {
  struct {
    uint16_t receiver;
    uint32_t time;
    uint8_t id;
    bool repeat;
    const char* why;
  } cases[] = {
      {0x100, 100, 5, false, "first"},
      {0x100, 101, 5, true, "the same within 2 s"},
      {0x100, 104, 5, false, "3 s after the last"},
      {0x100, 105, 7, false, "an id larger by 2"},
      {0x200, 105, 7, false, "another receiver"},
      {0x100, 106, 8, true, "the next id within 2 s"},
      {0x100, 300, 9, false, "much later"},
      {0x100, 299, 9, false, "an older entry whose time lies after the frame's"},
  };
  for (auto& c : cases)
    EXPECT_EQ(TraktRepeatFilter(0, Frame(0x0505, c.receiver, 0x777, c.time, c.id).data()), c.repeat) << c.why;
  // Receipts are told apart by their sender.
  EXPECT_FALSE(TraktRepeatFilter(1, Frame(1282, 0x777, 0x100, 400, 1).data()));
  EXPECT_TRUE(TraktRepeatFilter(1, Frame(1282, 0x999, 0x100, 400, 1).data()));
}

TEST_F(TraktRepeatTest, TheRepeatHistoryStaysShortOverALongRun) {
  // A frame a second for an hour from one sender to two receivers.
  for (uint32_t t = 0; t < 3600; ++t) {
    TraktRepeatFilter(0, Frame(0x0505, 0x100, 0x777, t, static_cast<uint8_t>(t * 3)).data());
    TraktRepeatFilter(0, Frame(0x0505, 0x101, 0x777, t, static_cast<uint8_t>(t * 3)).data());
  }
  EXPECT_LE(TraktRepeatHistorySize(), 8u);
}

TEST_F(TraktFrameTest, TrainerCommandsRunOnceForTheirStationAndAreLoggedWithTheirSender) {
  partners_.knownWords = {0x2C7};
  const std::vector<uint8_t> command = [] {
    std::vector<uint8_t> data(16, 0);
    const std::vector<uint8_t> w = Le32(0x2C7);
    std::copy(w.begin(), w.end(), data.begin() + 4);
    return Frame(0x0505, 0x0100, 0x0777, 100, 3, data);
  }();
  EXPECT_EQ(TraktCMD(Message(command)), 1);
  EXPECT_EQ(TraktCMD(Message(command)), 1) << "a repeat is still taken";
  EXPECT_EQ(TraktCommandCount(), 2u);
  ASSERT_EQ(partners_.executedCodes.size(), 1u) << "but runs once";
  EXPECT_EQ(partners_.executedCodes[0], std::make_pair(1, 0x2C7u));
  EXPECT_NE(SeriousErr().find("отправитель 0x0777: станция 1, команда 2C7"), std::string::npos) << SeriousErr();

  // A code no command of the station has.
  std::vector<uint8_t> unknown = command;
  unknown[18] = 0x99;
  unknown[19] = 0;
  unknown[12] = 9;
  EXPECT_EQ(TraktCMD(Message(unknown)), 1);
  EXPECT_NE(SeriousErr().find("PCCMD: Команда в базе не найдена (команда 99)"), std::string::npos) << SeriousErr();

  // A receiver that names no station of ours.
  std::vector<uint8_t> stray = command;
  stray[4] = 0x00;
  stray[5] = 0x02;
  EXPECT_EQ(TraktCMD(Message(stray)), 0);
  ASSERT_FALSE(Bar().empty());
  EXPECT_EQ(Bar().back(), "TraktCMD: sender=0x0777 - unknown");
  EXPECT_EQ(partners_.executedCodes.size(), 1u);
}

TEST_F(TraktFrameTest, ReceiptsMapTheirResultCodesToStatuses) {
  struct {
    int32_t result;
    int status;  // -1 ignored
  } cases[] = {{0, 3}, {1, 3}, {2, 5}, {4, 7}, {-1, 6}, {-2, 8}, {-3, 9}, {-6, 10}, {-4, 11}, {3, -1}, {77, -1}};
  uint8_t id = 0;
  for (auto& c : cases) {
    std::vector<uint8_t> data(20, 0);
    const std::vector<uint8_t> w = Le32(0x1234), r = Le32(static_cast<uint32_t>(c.result));
    std::copy(w.begin(), w.end(), data.begin() + 4);
    std::copy(r.begin(), r.end(), data.begin() + 16);
    // Each from its own sender, so that none repeats another.
    const IO_tstamp_buffer m = Message(Frame(kTraktReceiptType, 0x0777, static_cast<uint16_t>(0x100 + id), 50, id, data));
    ++id;
    partners_.receipts.clear();
    EXPECT_EQ(TraktFrameHandler(m, Image()), c.status < 0 ? 0 : 1) << "code " << c.result;
    if (c.status < 0) {
      EXPECT_TRUE(partners_.receipts.empty()) << "code " << c.result;
      continue;
    }
    ASSERT_EQ(partners_.receipts.size(), 1u) << "code " << c.result;
    EXPECT_EQ(partners_.receipts[0].status, c.status) << "code " << c.result;
    EXPECT_EQ(partners_.receipts[0].result, c.result);
    EXPECT_EQ(partners_.receipts[0].word, 0x1234u);
    EXPECT_EQ(partners_.receipts[0].receiver, 0x0777);
  }
}

TEST_F(TraktFrameTest, TelesignalValuesBecomeNevaWordsOfConsecutiveSubscribers) {
  // Field 5 is bits 84..103 of each subscriber.
  for (uint16_t s = 1; s <= 4; ++s) Bind(s, 84, static_cast<uint16_t>(s + 4));
  const uint8_t frame[] = {0x24, 0x00, 0x14, 0x05, 0x77, 0x07, 0x01, 0x00, 0x80, 0x70, 0x00, 0x00,
                           0x01, 0x00, 0x14, 0x00, 0x31, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD2, 0xC1};
  IO_tstamp_buffer m;
  m.fill(9, frame, sizeof frame, 0);
  EXPECT_EQ(TraktFrameHandler(m, Image()), 0) << "values answer 0";
  EXPECT_NE(memory_[5], 0) << "bit 84 of subscriber 1 (the word 0x00500001)";
  EXPECT_EQ(memory_[6], 0);

  // Values 1, 0x100000, 1, 1: the second goes nowhere, the others on.
  memory_.assign(16, 0);
  UartTsReset();
  for (uint16_t s = 1; s <= 4; ++s) Bind(s, 84, static_cast<uint16_t>(s + 4));
  std::vector<uint8_t> data = {0x14, 0x00, '1', 0x05};
  for (uint32_t v : {1u, 0x100000u, 1u, 1u}) {
    const std::vector<uint8_t> b = Le32(v);
    data.insert(data.end(), b.begin(), b.end());
  }
  TraktFrameHandler(Message(Frame(kTraktValuesType, 0x0777, 0x0001, 10, 1, data)), Image());
  EXPECT_NE(memory_[5], 0);
  EXPECT_EQ(memory_[6], 0) << "0x100000 is no value";
  EXPECT_NE(memory_[7], 0);
  EXPECT_NE(memory_[8], 0);
}

// A point's relay-board status report becomes the table that its station's
// traction-configuration windows are handed.
class RelayBoardReportTest : public TraktFrameTest {};

TEST_F(RelayBoardReportTest, AReportMarkedAIsHandedOnAsItsStationsTable) {
  // Total 8, fitted and working 0x41 ('A', data byte 1), masks 0, data 05 81.
  const std::vector<uint8_t> report = {8, 0x41, 0x41, 0, 0, 0x05, 0x81, 0};
  EXPECT_EQ(TraktFrameHandler(Message(Frame(kTraktRelayReportType, 0x0777, 0x0001, 10, 1, report)), Image()), 0);
  ASSERT_EQ(partners_.relayTables.size(), 1u);
  EXPECT_EQ(partners_.relayTables[0].first, 1) << "the station of line point 1";
  const RelayBoardTable& t = partners_.relayTables[0].second;
  for (int r = 0; r < 8; ++r) EXPECT_EQ(t.cells[r][0], 1) << r;
  EXPECT_EQ(std::vector<int32_t>(t.cells[0] + 1, t.cells[0] + 11),
            (std::vector<int32_t>{1, 1, 1, 0, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int32_t>(t.cells[6] + 3, t.cells[6] + 11), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 8}));

  // Another second byte, or an unknown point: nothing is handed on.
  std::vector<uint8_t> other = report;
  other[1] = 0x40;
  TraktFrameHandler(Message(Frame(kTraktRelayReportType, 0x0777, 0x0001, 11, 2, other)), Image());
  TraktFrameHandler(Message(Frame(kTraktRelayReportType, 0x0777, 0x0009, 12, 3, report)), Image());
  EXPECT_EQ(partners_.relayTables.size(), 1u);
}

TEST_F(TraktFrameTest, ImagesReachTheTablesAndPartialImagesOnlyWhereTheyFit) {
  Bind(1, 0, 1);
  Bind(2, 16, 2);
  Bind(2, 23, 3);
  // A full image of subscriber 1: data byte 0x01 is bit 0 once reversed.
  EXPECT_EQ(TraktFrameHandler(Message(Frame(kTraktImageType, 0x777, 0x0001, 10, 1, {0x01})), Image()), 1);
  EXPECT_NE(memory_[1], 0);
  ASSERT_EQ(partners_.feeds.size(), 1u);
  EXPECT_EQ(partners_.feeds[0].station, 1);
  EXPECT_EQ(partners_.feeds[0].index, 0);

  // Subscriber 2's image is three bytes; the partial one starts at byte 2:
  // of the three bytes sent only the first fits.
  EXPECT_EQ(TraktFrameHandler(Message(Frame(kTraktPartialImageType, 0x777, 0x0002, 10, 2, {0x81, 0xFF, 0xFF})),
                              Image()),
            1);
  EXPECT_NE(memory_[2], 0) << "bit 16";
  EXPECT_NE(memory_[3], 0) << "bit 23";
  ASSERT_EQ(partners_.feeds.size(), 2u);
  EXPECT_EQ(partners_.feeds[1].bytes.size(), 3u) << "offset + the bytes that fit";

  // Without an offset the partial image is not applied.
  EXPECT_EQ(TraktFrameHandler(Message(Frame(kTraktPartialImageType, 0x777, 0x0001, 10, 3, {0xFF})), Image()), 0);
  EXPECT_EQ(partners_.feeds.size(), 2u);
  // A frame without data is nothing.
  EXPECT_EQ(TraktFrameHandler(Message(Frame(kTraktImageType, 0x777, 0x0001, 10, 4)), Image()), 0);
}

TEST_F(TraktFrameTest, UnknownSendersAreDroppedWithATraceLineOnlyWhenAsked) {
  Settings("отладка=да\r\n");
  EXPECT_EQ(TraktFrameHandler(Message(Frame(kTraktImageType, 0x777, 0x0005, 10, 1, {0x01})), Image()), 0);
  DebugTrace().Flush();
  const std::string trace = testsupport::ReadFile(DebugTrace().Path());
  EXPECT_NE(trace.find("Тракт: неопознанный абонент 0x0005 - посылка отброшена"), std::string::npos)
      << DebugTrace().Path();
  EXPECT_TRUE(partners_.feeds.empty());
}

}  // namespace

namespace {

// The exchange step hands received Trakt frames to their handlers: the
// channel layer started from real settings (a TCP server channel on
// loopback that nothing connects to), a frame delivered as a converter
// delivers it.
class TraktExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UartTsReset();
    TraktFramesReset();
    SetErrorFolder(dir_.path().string());
  }
  void TearDown() override {
    UART_ChannelSet::Shutdown();
    IO_manager::ShutDown();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  void Start(const std::string& more) {
    ASSERT_TRUE(ProfileSetFile(
        dir_.Write("ambrin.ini", "[настройка]\r\nЛК_1=Tcpip(REMOTE=127.0.0.1/0) nemanS 1-1\r\n" + more).c_str()));
    UartReadChannelOptions(0);
    ASSERT_TRUE(UartExchangeInitialised());
  }
  void Receive(const std::vector<uint8_t>& f) {
    ChannelDescription d;
    std::string error;
    ASSERT_TRUE(ParseChannelDescription("ЛК_2", "COM3 9600 N 8 1 IRQ4 trakt 1-1", d, error)) << error;
    DC_stub converter(d, 9);
    ASSERT_TRUE(converter.BeginFrame(9));
    std::memcpy(converter.CurrentFrame()->data, f.data(), f.size());
    converter.CurrentFrame()->length = static_cast<int>(f.size());
    converter.DeliverFrame();
  }
  testsupport::TempFolder dir_;
  RecordedPartners partners_;
  PartnersInstalled installed_{partners_};
};

TEST_F(TraktExchangeTest, AReceiptReachesTheTelecontrolAndATrainersCommandRuns) {
  Start("");
  std::vector<uint8_t> data(20, 0);
  data[16] = 2;  // result code 2: status 5
  Receive(Frame(kTraktReceiptType, 0x0777, 0x0100, 50, 1, data));
  EXPECT_EQ(UartPostStep(nullptr), 0u);
  ASSERT_EQ(partners_.receipts.size(), 1u);
  EXPECT_EQ(partners_.receipts[0].status, 5);
  UART_ChannelSet::Shutdown();
  IO_manager::ShutDown();

  // With an outside trainer the same road takes commands.
  partners_.knownWords = {0x2C7};
  Start("ЛК.ВнешнийТренажер=да\r\n[Тракт]\r\nадресКП_1=0x0100\r\n");
  std::vector<uint8_t> command(16, 0);
  command[4] = 0xC7;
  command[5] = 0x02;
  Receive(Frame(0x0505, 0x0100, 0x0777, 60, 1, command));
  EXPECT_EQ(UartPostStep(nullptr), 0u);
  EXPECT_EQ(partners_.executedCodes, (std::vector<std::pair<int32_t, uint32_t>>{{1, 0x2C7}}));
}

}  // namespace
