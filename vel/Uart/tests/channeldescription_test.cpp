/*
 * Runs description strings through ParseChannelDescription and checks either the fields of the
 * filled ChannelDescription or the exact error text. Parsed and ErrorOf wrap these two outcomes,
 * and StationsText makes the station set comparable as a string. Most checks are independent of
 * each other, but NetbiosLana is a global that the parser writes, so the NetBIOS checks set it
 * first and put it back. The last test takes the ChannelDescriptionParser route, where a wrong
 * description ends the process instead of returning an error.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "Uart/ChannelDescription.h"
#include "qzlib/error.h"

namespace {

// The expectation does not abort, so after a failed parse the caller still gets whatever the
// parser left in d. The failure output names the description and the parser's error.
ChannelDescription Parsed(const char* value, const char* key = "ЛК_1") {
  ChannelDescription d;
  std::string error;
  EXPECT_TRUE(ParseChannelDescription(key, value, d, error)) << value << ": " << error;
  return d;
}

// The key matters here because many messages quote it, as in "ЛК_1=IRQ?".
std::string ErrorOf(const char* value, const char* key = "ЛК_1") {
  ChannelDescription d;
  std::string error;
  EXPECT_FALSE(ParseChannelDescription(key, value, d, error)) << value;
  return error;
}

// Walks the numbers 0 to 127 upwards, so the text is sorted whatever order the description used;
// an empty set gives an empty string.
std::string StationsText(const ChannelDescription& d) {
  std::string out;
  for (int s = 0; s < 128; ++s)
    if (d.stations.test(s)) out += (out.empty() ? "" : " ") + std::to_string(s);
  return out;
}

}  // namespace

TEST(ChannelDescription, SerialLinesTakeTheirSettingsAndProtocol) {
  // The settings are joined into one canonical string: "e" becomes "E", and IRQ5 is consumed
  // without appearing in portParams.
  ChannelDescription d = Parsed("COM1 9600 e 7 2 IRQ5 neva 1-3");
  EXPECT_STREQ(d.portParams, "COM1:9600,E,7,2");
  EXPECT_EQ(d.portKind, 17u);
  EXPECT_EQ(d.lineClass, 0);
  EXPECT_EQ(d.protocol, 4);
  EXPECT_EQ(StationsText(d), "1 2 3");
  EXPECT_STREQ(d.keyName, "ЛК_1");

  // Without a protocol word the code is 1. In the next case the IRQ is absent, which is accepted
  // because a protocol word follows; the error table shows the same line refused without one.
  EXPECT_EQ(Parsed("COM1 9600 N 8 1 IRQ5").protocol, 1);
  EXPECT_EQ(Parsed("COM1 9600 N 8 1 trakt 2-4").protocol, 9);
  // A colon and commas separate as well as blanks do. The device prefix stays in portName and the
  // name is upper-cased.
  EXPECT_STREQ(Parsed("\\\\.\\com12:19200,o,8,1 IRQ3 tk").portName, "\\\\.\\COM12");
  // 11 and 115200 are the accepted ends of the speed range; 10 and 115201 are refused in the error
  // table.
  EXPECT_STREQ(Parsed("COM2 11 N 8 1 IRQ3 tk").portParams, "COM2:11,N,8,1");
  EXPECT_STREQ(Parsed("COM2 115200 N 8 1 IRQ3 tk").portParams, "COM2:115200,N,8,1");
}

TEST(ChannelDescription, NetworkFormsTakeTheirAddressesAndConnectionKind) {
  ChannelDescription tcp = Parsed("Tcpip(REMOTE=10.1.2.3/4001) trakt 3-9 зазор=200ms");
  EXPECT_EQ(tcp.portKind, 19u);
  EXPECT_STREQ(tcp.portName, "TCPIP");
  EXPECT_STREQ(tcp.name3, "10.1.2.3/4001");
  // Unlike a serial line, a network channel keeps its whole description here, with the original
  // letter case.
  EXPECT_STREQ(tcp.portParams, "Tcpip(REMOTE=10.1.2.3/4001) trakt 3-9 зазор=200ms");
  EXPECT_EQ(tcp.protocol, 9);
  EXPECT_EQ(StationsText(tcp), "3 4 5 6 7 8 9");
  EXPECT_EQ(tcp.gapMs, 200u);
  EXPECT_EQ(tcp.lineClass, 66);

  // An address without a REMOTE= header also lands in name3. The trailing S of nemanS swaps the
  // roles: tcpServer goes from 0 to 1 and activeConnect from 1 to 0.
  ChannelDescription client = Parsed("Tcpip(10.0.0.1/4000) neman");
  EXPECT_STREQ(client.name3, "10.0.0.1/4000");
  EXPECT_EQ(client.tcpServer, 0);
  EXPECT_EQ(client.activeConnect, 1);
  ChannelDescription server = Parsed("Tcpip(10.0.0.1/4000) nemanS");
  EXPECT_EQ(server.tcpServer, 1);
  EXPECT_EQ(server.activeConnect, 0);

  // On UDP the trailing S sets neither flag, and the gap is 10 although no зазор option is given.
  ChannelDescription udp = Parsed("UdpIp(LOCAL=a;REMOTE=b) dialogS");
  EXPECT_EQ(udp.portKind, 4u);
  EXPECT_STREQ(udp.name1, "a");
  EXPECT_STREQ(udp.name3, "b");
  EXPECT_EQ(udp.tcpServer, 0);
  EXPECT_EQ(udp.activeConnect, 0);
  EXPECT_EQ(udp.gapMs, 10u);
  EXPECT_EQ(Parsed("UdpIp(LOCAL=a;REMOTE=b)").protocol, 1);
  EXPECT_EQ(Parsed("Tcpip(h/1)").protocol, 1);

  // The names cross over: the ТС pair A<<B fills name1 and name3, the ТУ pair C>>D fills name2 and
  // name4.
  ChannelDescription named = Parsed("Tcpip(ТС=A<<B;ТУ=C>>D) tk 1-5");
  EXPECT_STREQ(named.name1, "A");
  EXPECT_STREQ(named.name2, "C");
  EXPECT_STREQ(named.name3, "B");
  EXPECT_STREQ(named.name4, "D");
}

TEST(ChannelDescription, NetbiosNamesAreBlankFilledAndLanaIsTaken) {
  NetbiosLana = -1;
  ChannelDescription d = Parsed("Netbios(ТС=AB<<C;ТУ=D>>EF) tk 1-5 LANA=2");
  EXPECT_EQ(d.portKind, 2u);
  // These fields are filled with blanks over all 21 bytes and leave no room for a terminator, so
  // they are compared by length and must not be read as C strings: "AB" plus 19 blanks makes 21.
  EXPECT_EQ(std::string(d.name1, 21), "AB" + std::string(19, ' '));
  EXPECT_EQ(std::string(d.name2, 21), "D" + std::string(20, ' '));
  EXPECT_EQ(std::string(d.name3, 21), "C" + std::string(20, ' '));
  EXPECT_EQ(std::string(d.name4, 21), "EF" + std::string(19, ' '));
  EXPECT_EQ(NetbiosLana, 2);
  // An empty LANA= leaves the earlier value alone, hence still 2.
  Parsed("Netbios(ТС=A<<B;ТУ=C>>D) tk 1-5 LANA=");
  EXPECT_EQ(NetbiosLana, 2);
  NetbiosLana = -1;
}

TEST(ChannelDescription, DspBoardsTakeTheirNumberAndWidth) {
  struct Case {
    const char* value;
    const char* params;
    int width;
  } cases[] = {{"0x300/DSP16 IRQ5 tk", "0x300", 16}, {"2/dsp8 IRQ5 tk", "2", 8}, {"017/DSP tk", "017", 16}};
  // portParams keeps the number exactly as written, be it hexadecimal, decimal or with a leading
  // zero. A bare DSP means width 16, and the third case passes without an IRQ because it names a
  // protocol.
  for (const auto& c : cases) {
    ChannelDescription d = Parsed(c.value);
    EXPECT_EQ(d.portKind, 5u) << c.value;
    EXPECT_STREQ(d.portParams, c.params);
    EXPECT_EQ(d.dspWidth, c.width);
    EXPECT_EQ(d.lineClass, 65);
  }
}

TEST(ChannelDescription, StationsAndOptions) {
  struct Case {
    const char* tail;
    const char* stations;
    int enumerated;
  } cases[] = {{"5-5", "5", 0}, {"7-3", "", 0}, {"1+3+127", "1 3 127", 1}, {"1-5x", "1 2 3 4 5", 0}};
  // Ranges include both ends. A reversed range such as 7-3 is accepted but selects nothing, and
  // only the plus form sets stationsEnumerated. Text after a complete range is ignored, while "1x"
  // alone is an error.
  for (const auto& c : cases) {
    std::string value = std::string("Tcpip(h/1) tk ") + c.tail;
    ChannelDescription d = Parsed(value.c_str());
    EXPECT_EQ(StationsText(d), c.stations) << c.tail;
    EXPECT_EQ(d.stationsEnumerated, c.enumerated) << c.tail;
  }

  // The shift is the ADD value divided by four: ADD8 gives 2 and ADD0x10 gives 16 / 4 = 4, while a
  // bare ADD gives 1. An abon range that is reversed or lacks its end leaves both limits at -1. A
  // plain зазор counts in seconds, so 2 becomes 2000, but 31 is dropped and leaves 0. An unknown
  // word before ADD8 keeps the shift at 0.
  struct Option {
    const char* option;
    int shift;
    int abonFirst, abonLast;
    uint32_t gap;
  } options[] = {
      {"ADD", 1, -1, -1, 0},        {"ADD0", 0, -1, -1, 0},         {"ADD8", 2, -1, -1, 0},
      {"ADD0x10", 4, -1, -1, 0},    {"abon3-7", 0, 3, 7, 0},        {"abon7-3", 0, -1, -1, 0},
      {"abon3", 0, -1, -1, 0},      {"зазор=2", 0, -1, -1, 2000},   {"зазор=150ms", 0, -1, -1, 150},
      {"зазор=31", 0, -1, -1, 0},   {"зазор", 0, -1, -1, 0},        {"junk ADD8", 0, -1, -1, 0},
  };
  for (const auto& o : options) {
    std::string value = std::string("COM1 9600 N 8 1 IRQ4 tk 1-2 ") + o.option;
    ChannelDescription d = Parsed(value.c_str());
    EXPECT_EQ(d.receiveShift, o.shift) << o.option;
    EXPECT_EQ(d.abonFirst, o.abonFirst) << o.option;
    EXPECT_EQ(d.abonLast, o.abonLast) << o.option;
    EXPECT_EQ(d.gapMs, o.gap) << o.option;
  }
  // A bare CTS without "=1" does not switch the line on.
  ChannelDescription lines = Parsed("COM1 9600 N 8 1 IRQ4 tk 1-2 RTS=1 DTR=1 CTS");
  EXPECT_EQ(lines.rts, 1);
  EXPECT_EQ(lines.dtr, 1);
  EXPECT_EQ(lines.cts, 0);
}

TEST(ChannelDescription, WrongDescriptionsGiveTheirMessages) {
  const std::string h = "Ошибка [настройка] ";
  // Messages come in two shapes: the key with the offending piece, or the whole description
  // followed by a second line with the reason. Some rows mark limits: stations run from 1 to 127,
  // ADD must be a multiple of four within 0 to 255, and a LOCAL address of 21 characters is too
  // long.
  struct Case {
    const char* value;
    std::string message;
  } cases[] = {
      {"", h + "ЛК_1=?"},
      {"COM1 9600 N 8 1", h + "ЛК_1=IRQ?"},
      {"COM1", h + "ЛК_1=скорость?"},
      {"COM1 5 N 8 1 IRQ4", h + "ЛК_1=...5?"},
      {"COM1 10 N 8 1 IRQ4", h + "ЛК_1=...10?"},
      {"COM1 115201 N 8 1 IRQ4", h + "ЛК_1=...115201?"},
      {"COM1 9600 X 8 1 IRQ4", h + "ЛК_1=четностьX?"},
      {"COM1 9600 N 9 1 IRQ4", h + "ЛК_1=длина9?"},
      {"COM1 9600 N 8", h + "ЛК_1=стоп-бит?"},
      {"COM1 9600 N 8 1 IRQ4 foo", h + "ЛК_1=специализацияfoo?"},
      {"Tcpip(h/1 tk", h + "Tcpip(h/1 tk?\nНеправильно расставлены скобки"},
      {"UdpIp(LOCAL=a) tk", h + "UdpIp(LOCAL=a) tk?\nАдреса не разделены точкой с запятой"},
      {"UdpIp(a;REMOTE=b) tk", h + "UdpIp(a;REMOTE=b) tk?\nПервый адрес без заголовка 'LOCAL='"},
      {"UdpIp(LOCAL=a;b) tk", h + "UdpIp(LOCAL=a;b) tk?\nВторой адрес без заголовка 'REMOTE='"},
      {"UdpIp(LOCAL=123456789012345678901;REMOTE=b)",
       h + "UdpIp(LOCAL=123456789012345678901;REMOTE=b)?\nСлишком длинный адрес LOCAL"},
      {"UdpIp(LOCAL=;REMOTE=b)", h + "ЛК_1=LOCAL=;REMOTE=b?"},
      {"Tcpip(ТУ=A>>B) tk", h + "Tcpip(ТУ=A>>B) tk?\nИмя не [[ТС=]]"},
      {"Tcpip(ТС=A;ТУ=C>>D) tk", h + "Tcpip(ТС=A;ТУ=C>>D) tk?\nОтсутствует [[<<]]"},
      {"Tcpip(ТС=<<B;ТУ=C>>D) tk", h + "Tcpip(ТС=<<B;ТУ=C>>D) tk?\nОтсутствует [[<<]]"},
      {"Tcpip(ТС=A<<B;ТУ=C>>) tk", h + "ЛК_1=?"},
      {"Netbios(ТС=A<<B) tk", h + "ЛК_1=B?"},
      {"0/DSP16 tk", h + "0/DSP16 tk?\nНеправильный номер порта"},
      {"3DSP16 tk", h + "3DSP16 tk?\nНет разделителя </>"},
      {"3/XSP16 tk", h + "3/XSP16 tk?\nОтсутствует имя <DSP>"},
      {"3/DSP4 tk", h + "3/DSP4 tk?\nНеправильная разрядность DSP. Допустимо 8 или 16(умолчание)"},
      {"3/DSP16", h + "ЛК_1=IRQ?"},
      {"Tcpip(h/1) tk 5", h + "ЛК_1=5 - неправильно заданы управляемые станции"},
      {"Tcpip(h/1) tk 5+", h + "ЛК_1=5+ - неправильно заданы управляемые станции"},
      {"Tcpip(h/1) tk 0-4", h + "ЛК_1=0-4 - неправильно заданы управляемые станции"},
      {"Tcpip(h/1) tk 1-128", h + "ЛК_1=1-128 - неправильно заданы управляемые станции"},
      {"Tcpip(h/1) tk 1x", h + "ЛК_1=1x - неправильно заданы управляемые станции"},
      {"Tcpip(h/1) tk 1-2 ADD6", h + "ЛК_1=ADD6 Сдвиг не кратен четырем?"},
      {"Tcpip(h/1) tk 1-2 ADD256", h + "ЛК_1=ADD256 Сдвиг вышел за интервал [0..255]?"},
      {"Tcpip(h/1) tk 1-2 зазор=5s", h + "ЛК_1=...зазор= ?"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.value), c.message) << c.value;
}

TEST(ChannelDescription, KeywordsAndLongFieldsAreCut) {
  EXPECT_EQ(ProtocolCodeByName("TRAKTN", 0), 9);
  EXPECT_EQ(ProtocolCodeByName("pulttable", 0), 14);
  EXPECT_EQ(ProtocolCodeByName("impuls", 9), 9);
  // The protocol lookup ignores case, but the traktn flag is set for the lower-case spelling and
  // not for the upper-case one.
  EXPECT_EQ(Parsed("Tcpip(h/1) TRAKTN").traktn, 0);
  EXPECT_EQ(Parsed("Tcpip(h/1) traktn").traktn, 1);
  ChannelDescription d = Parsed("Tcpip(REMOTE=a-very-long-host-name-beyond-the-field/4001) tk",
                                "ЛК_с_очень_длинным_именем_ключа");
  // The address keeps its terminator within the 21-byte field.
  EXPECT_EQ(std::string(d.name3), "a-very-long-host-nam");
  // strlen counts bytes, so these limits are in bytes and not in characters, which matters for the
  // Cyrillic key.
  EXPECT_EQ(std::strlen(d.portParams), 49u);
  EXPECT_EQ(std::strlen(d.keyName), 29u);
}

TEST(ChannelDescriptionDeath, AWrongDescriptionStopsTheProgram) {
  // The statement runs in a child process, so the handlers installed there do not touch the other
  // tests. The child must exit normally with 1 or 77, and its stderr must match the pattern.
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        ChannelDescriptionParser("ЛК_1", "COM1 9600 N 8 1");
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "=IRQ\\?");
}
