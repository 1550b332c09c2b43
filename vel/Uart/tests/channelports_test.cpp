/*
 * Follows a channel from its port name to its thread and device: the name decides the port kind,
 * the protocol decides the timings, and the kind selects the thread class and the way the port is
 * opened. ParsePortName sets portKind, on which CreateChannelThread and OpenChannelPort depend.
 * The device tests look for ports beside the settings file, so they set that path first and clear
 * it at the end. Unknown protocols and kinds end the process and are checked in child processes.
 */
#include "Uart/ChannelPorts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "Uart/ChannelRecord.h"
#include "Uart/ThreadUart.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

TEST(ChannelSet, PortNamesGiveTheirPortKinds) {
  // COM and DSP names match by their beginning, while the network names must match whole, so
  // TcpIp1 gets kind 0. Even an unrecognised name is stored upper-cased.
  struct Case {
    const char* name;
    uint32_t kind;
    const char* stored;
  } cases[] = {
      {"com7", 17, "COM7"},        {"\\\\.\\COM12", 17, "\\\\.\\COM12"}, {"dsp1", 5, "DSP1"},
      {"NETBIOS", 2, "NETBIOS"},   {"tcpip", 19, "TCPIP"},               {"udpip", 4, "UDPIP"},
      {"TcpIp1", 0, "TCPIP1"},     {"", 0, ""},
      // Cut to 11 characters before it is compared.
      {"tcpip0123456789abcdefgh", 0, "TCPIP012345"},
      {"com1234567890123", 17, "COM12345678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelDescription d;
    ParsePortName(d, c.name, std::strlen(c.name));
    EXPECT_EQ(d.portKind, c.kind);
    EXPECT_STREQ(d.portName, c.stored);
  }
}

TEST(ChannelSet, TimingDefaultsByProtocol) {
  // The four pauses differ so that an expected gap shows which one was used.
  ChannelPauses pauses;
  pauses.minsk = 4000;
  pauses.chdc = 900;
  pauses.trakt = 150;
  pauses.dialog = 120;
  // Protocol 9 takes the larger of its own gap and the pause: 200 against 150 gives 200, 100 gives
  // 150. With ext its own gap is ignored. Protocol 10 prefers its own gap even when a pause is
  // set, and protocol 1 discards it.
  struct Case {
    int protocol;
    bool ext;
    uint32_t ownGap;
    uint32_t t1, t2, gap;
  } cases[] = {
      {1, false, 7, 1000, 31000, 0}, {2, false, 0, 0, 500, 0},    {3, false, 0, 0, 100, 0},
      {4, false, 0, 0, 5999, 4000},  {4, true, 0, 0, 1000, 500},  {5, false, 0, 0, 0, 900},
      {6, false, 0, 10000, 81000, 0}, {9, false, 200, 0, 0, 200}, {9, false, 100, 0, 0, 150},
      {9, true, 200, 0, 0, 150},     {10, false, 0, 0, 0, 120},   {10, false, 300, 0, 0, 300},
      {12, false, 0, 0, 0, 1},       {13, false, 0, 0, 0, 1},     {14, false, 0, 0, 0, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.protocol) + (c.ext ? " ext" : ""));
    ChannelDescription d;
    d.protocol = static_cast<uint8_t>(c.protocol);
    d.gapMs = c.ownGap;
    ApplyTimingDefaults(d, c.ext, pauses);
    EXPECT_EQ(d.timing1, c.t1);
    EXPECT_EQ(d.timing2, c.t2);
    EXPECT_EQ(d.gapMs, c.gap);
  }
}

bool StoppedByTheFatalStop(int status) {
  return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77);
}

TEST(ChannelSetDeath, AnUnknownProtocolOrPortKindStopsTheProgram) {
  // The empty pattern accepts any stderr text, so these two checks rest on the exit status alone.
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        ChannelDescription d;
        d.protocol = 7;
        ApplyTimingDefaults(d, false, ChannelPauses());
      },
      StoppedByTheFatalStop, "");
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        UART_ChannelRecord record;
        record.description.portKind = 3;
        CreateChannelThread(record, nullptr);
      },
      StoppedByTheFatalStop, "");
}

TEST(ChannelSet, EachPortKindGetsItsThread) {
  plat::CriticalSection shared;
  struct Case {
    uint32_t portKind;
    uint8_t server;
    // A reference, because std::type_info cannot be copied.
    const std::type_info& type;
  } cases[] = {{2, 0, typeid(TThreadNetbiosUART)}, {4, 0, typeid(ThUdpClient)}, {5, 0, typeid(TThreadMpsDsp)},
               {17, 0, typeid(TThreadComUART)},   {19, 0, typeid(ThTcpClient)}, {19, 1, typeid(ThTcpServer)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.portKind);
    UART_ChannelRecord record;
    record.description.portKind = c.portKind;
    record.description.tcpServer = c.server;
    CreateChannelThread(record, &shared);
    // Must come before typeid, which throws std::bad_typeid when a null pointer to a polymorphic
    // type is dereferenced.
    ASSERT_NE(record.thread, nullptr);
    // typeid compares the exact class, so a thread of a derived or sibling class would fail.
    EXPECT_EQ(typeid(*record.thread), c.type);
    auto* thread = dynamic_cast<TThreadUART*>(record.thread);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->Record(), &record);
    EXPECT_EQ(thread->SharedLock(), &shared);
    EXPECT_EQ(thread->GetState(), UartClue::State::NotStarted);
  }
}

TEST(ChannelSet, SerialLinesGetTheirTimePerByte) {
  // The result is the byte's time rounded up to whole milliseconds plus 30. At 9600 a start bit, 8
  // data bits and one stop bit take 1.04 ms, giving 2 + 30 = 32; at 1200 they take 8.33 ms, giving
  // 39. The last argument encodes the stop bits: 0 is one, 1 is one and a half, 2 is two.
  EXPECT_EQ(SerialPerByteTimeout(9600, 8, false, 0), 32u);
  EXPECT_EQ(SerialPerByteTimeout(1200, 8, false, 0), 39u);
  EXPECT_EQ(SerialPerByteTimeout(9600, 7, true, 2), 32u);  // 11 bits: 1.15 ms
  EXPECT_EQ(SerialPerByteTimeout(115200, 8, false, 0), 31u);
  EXPECT_EQ(SerialPerByteTimeout(300, 8, false, 1), 65u);  // 10.5 bits: 35 ms
}

TEST(ChannelSet, SerialPortNamesFindTheirDevice) {
  testsupport::TempFolder dir;
  ASSERT_TRUE(ProfileSetFile(dir.Write("ambrin.ini", "[настройка]\r\n").c_str()));
  const std::string beside = dir.Write("COM3", "");
  // An entry beside the settings file takes precedence, with or without the device prefix.
  // Otherwise COMn becomes ttyS with n - 1, so COM12 gives ttyS11.
  struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"COM3", beside},                  // an entry beside the settings
      {"\\\\.\\COM3", beside},
      {"COM12", "/dev/ttyS11"},
      {"\\\\.\\COM1", "/dev/ttyS0"},
      {"COM0", "COM0"},                  // no such serial line: opened as named, and fails
      {"COM3X", "COM3X"},
      {"\\\\.\\..", ".."},            // never looked up beside the settings
  };
  for (auto& c : cases) EXPECT_EQ(ChannelPortPath(c.name), c.path) << c.name;
  ProfileSetFile("");
}

TEST(ChannelSet, APortThatIsNoTerminalIsNotOpened) {
  testsupport::TempFolder dir;
  SetErrorFolder(dir.path().string());
  ASSERT_TRUE(ProfileSetFile(dir.Write("ambrin.ini", "[настройка]\r\n").c_str()));
  // A plain file is found as the port's device but is no terminal, so reading its line state fails
  // with code 25, ENOTTY on Linux.
  dir.Write("COM5", "");
  ChannelDescription d;
  std::string error;
  ASSERT_TRUE(ParseChannelDescription("ЛК_1", "COM5 9600 N 8 1 IRQ4 neva 1-1", d, error)) << error;
  uint32_t perByte = 0;
  EXPECT_EQ(OpenChannelPort(d, perByte), -1);
  // perByte is filled in even though opening failed, so only the return value tells success.
  EXPECT_EQ(perByte, 3u);
  // Changes the kind of the same description, leaving its serial settings in place.
  ParsePortName(d, "TCPIP", 5);
  EXPECT_EQ(OpenChannelPort(d, perByte), -1) << "a TCP channel opens no port";
  ParsePortName(d, "DSP16", 5);
  EXPECT_EQ(OpenChannelPort(d, perByte), -1);
  const std::string log = testsupport::ReadFile(dir / "serious.err");
  EXPECT_NE(log.find("Ошибка открытия порта \"COM5\" (операция GetCommState код 25)"), std::string::npos) << log;
  EXPECT_NE(log.find("Не получить доступ к драйверу GiveIO"), std::string::npos) << log;
  ProfileSetFile("");
  SetErrorFolder("");
}

}  // namespace
