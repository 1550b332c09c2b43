#include "Uart/ChannelPorts.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "Uart/ChannelRecord.h"
#include "Uart/ThreadUart.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

void ParsePortName(ChannelDescription& d, const char* name, size_t length) {
  const size_t room = sizeof d.portName - 1;
  size_t n = 0;
  if (name)
    while (n < length && n < room && name[n]) ++n;
  std::memset(d.portName, 0, sizeof d.portName);
  for (size_t i = 0; i < n; ++i)
    d.portName[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  const char* p = d.portName;
  if (strncasecmp(p, "Com", 3) == 0 || std::strncmp(p, "\\\\.", 3) == 0)
    d.portKind = 17;
  else if (strncasecmp(p, "DSP", 3) == 0)
    d.portKind = 5;
  else if (strcasecmp(p, "Netbios") == 0)
    d.portKind = 2;
  else if (strcasecmp(p, "TcpIp") == 0)
    d.portKind = 19;
  else if (strcasecmp(p, "UdpIp") == 0)
    d.portKind = 4;
  else
    d.portKind = 0;
}

void ApplyTimingDefaults(ChannelDescription& d, bool ext, const ChannelPauses& pauses) {
  uint32_t t1 = 0, t2 = 0, gap = 0;
  switch (d.protocol) {
    case 1: t1 = 1000; t2 = 31000; break;
    case 2: t2 = 500; break;
    case 3: t2 = 100; break;
    case 4:
      t2 = ext ? 1000 : 5999;
      gap = ext ? 500 : pauses.minsk;
      break;
    case 5: gap = pauses.chdc; break;
    case 6: t1 = 10000; t2 = 81000; break;
    case 9: gap = ext ? pauses.trakt : (d.gapMs > pauses.trakt ? d.gapMs : pauses.trakt); break;
    case 10: gap = d.gapMs ? d.gapMs : pauses.dialog; break;
    case 12:
    case 13: gap = 1; break;
    case 14: gap = 10000; break;
    default: SystemFailureAt("A", "uart_dc", 2780);
  }
  d.timing1 = t1;
  d.timing2 = t2;
  d.gapMs = gap;
}

void CreateChannelThread(UART_ChannelRecord& record, plat::CriticalSection* lock) {
  UartClue* thread = nullptr;
  switch (record.description.portKind) {
    case 2: thread = new (std::nothrow) TThreadNetbiosUART(&record, lock); break;
    case 4: thread = new (std::nothrow) ThUdpClient(&record, lock); break;
    case 5: thread = new (std::nothrow) TThreadMpsDsp(&record, lock, false); break;
    case 17: thread = new (std::nothrow) TThreadComUART(&record, lock); break;
    case 19:
      if (record.description.tcpServer)
        thread = new (std::nothrow) ThTcpServer(&record, lock);
      else
        thread = new (std::nothrow) ThTcpClient(&record, lock);
      break;
    default: SystemFailureText("Неверное описание канала ЛК");
  }
  delete record.thread;
  record.thread = thread;
}

uint32_t SerialPerByteTimeout(uint32_t baud, int dataBits, bool parity, int stopBitsCode) {
  if (baud == 0) return 30;
  // In half bits, so that 1.5 stop bits stay exact: start (2), data,
  // parity, stop ((code + 2) halves).
  const uint64_t halfBits = 2u + 2u * static_cast<uint64_t>(dataBits) + (parity ? 2u : 0u) +
                            static_cast<uint64_t>(stopBitsCode + 2);
  const uint64_t ms = (halfBits * 1000u + 2u * baud - 1u) / (2u * baud);
  return static_cast<uint32_t>(ms + 30u);
}

namespace {
struct LineSettings {
  uint32_t baud = 9600;
  char parity = 'N';
  int dataBits = 8;
  int stopCode = 0;  // 0, 1, 2: 1, 1.5, 2 stop bits
};

// "COMn:baud,P,data,stop" as the description parser writes it; a field
// that is missing keeps its default.
bool ParseLineSettings(const char* text, LineSettings& out) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  char copy[sizeof ChannelDescription{}.portParams] = {};
  std::strncpy(copy, colon + 1, sizeof copy - 1);
  char* save = nullptr;
  int field = 0;
  for (char* t = strtok_r(copy, ",", &save); t; t = strtok_r(nullptr, ",", &save), ++field) {
    switch (field) {
      case 0: out.baud = static_cast<uint32_t>(std::strtoul(t, nullptr, 10)); break;
      case 1: out.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))); break;
      case 2: out.dataBits = std::atoi(t); break;
      case 3: out.stopCode = std::strcmp(t, "1.5") == 0 ? 1 : std::atoi(t) == 2 ? 2 : 0; break;
      default: break;
    }
  }
  return out.baud > 0 && out.dataBits >= 5 && out.dataBits <= 8;
}

speed_t BaudConstant(uint32_t baud) {
  static const std::pair<uint32_t, speed_t> kSpeeds[] = {
      {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},     {200, B200},
      {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
      {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  speed_t best = B9600;
  for (auto& [value, constant] : kSpeeds)
    if (value <= baud) best = constant;
  return best;
}

void PortOpenFailed(const char* name, const char* operation, int error) {
  // A box cannot be shown from a port thread here: the text goes to the log.
  LogError("Ошибка открытия порта \"%s\" (операция %s код %d)", name, operation, error);
}
}  // namespace

std::string ChannelPortPath(const char* portName) {
  std::string name = portName ? portName : "";
  if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
  // Only a plain name is looked up beside the settings.
  if (!name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
      name != "." && name != "..") {
    const std::string beside = IniFolder(true) + name;
    if (access(beside.c_str(), F_OK) == 0) return beside;
  }
  if (name.size() > 3 && strncasecmp(name.c_str(), "COM", 3) == 0) {
    char* end = nullptr;
    const long n = std::strtol(name.c_str() + 3, &end, 10);
    if (end && *end == 0 && n >= 1 && n <= 256) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return name;
}

int OpenChannelPort(const ChannelDescription& d, uint32_t& perByteTimeout) {
  perByteTimeout = 3;
  if (d.portKind == 2 || d.portKind == 19) return -1;
  if (d.portKind == 5) {
    LogError("Не получить доступ к драйверу GiveIO");
    return -1;
  }
  const std::string path = ChannelPortPath(d.portName);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    PortOpenFailed(d.portName, "CreateFile", errno);
    return -1;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    PortOpenFailed(d.portName, "GetCommState", errno);
    close(fd);
    return -1;
  }
  LineSettings line;
  if (!ParseLineSettings(d.portParams, line)) {
    PortOpenFailed(d.portName, "BuildCommDCB", EINVAL);
    close(fd);
    return -1;
  }
  if (d.protocol == 13) {
    line.parity = 'N';
    line.dataBits = 8;
    line.stopCode = 0;
  }
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= line.dataBits == 5 ? CS5 : line.dataBits == 6 ? CS6 : line.dataBits == 7 ? CS7 : CS8;
  if (line.parity == 'E' || line.parity == 'O') tio.c_cflag |= PARENB;
  if (line.parity == 'O') tio.c_cflag |= PARODD;
  if (line.stopCode != 0) tio.c_cflag |= CSTOPB;
  if (d.cts || d.protocol == 13) tio.c_cflag |= CRTSCTS;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, BaudConstant(line.baud));
  cfsetospeed(&tio, BaudConstant(line.baud));
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    PortOpenFailed(d.portName, "SetCommState", errno);
    close(fd);
    return -1;
  }
  // DTR and RTS as described; a pseudo-terminal has no modem lines and
  // refuses them, which is no failure.
  int lines = 0;
  if (d.dtr || d.protocol == 13) lines |= TIOCM_DTR;
  if (d.rts || d.protocol == 13) lines |= TIOCM_RTS;
  if (lines) ioctl(fd, TIOCMBIS, &lines);
  const bool parity = line.parity != 'N';
  perByteTimeout = SerialPerByteTimeout(line.baud, line.dataBits, parity, line.stopCode);
  return fd;
}
