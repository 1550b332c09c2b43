#pragma once
// What the channel set decides from a description before its channel
// starts: the port kind of a port name, the timing values of the protocol,
// the thread that drives the port, and a serial line's time per byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Uart/ChannelDescription.h"
#include "platform/sync.h"

struct UART_ChannelRecord;

// Stores the port name (at most 11 characters, upper-cased) in the
// description and sets its port kind: "COM…" or "\\.…" 17, "DSP…" 5,
// "NETBIOS" 2, "TCPIP" 19, "UDPIP" 4, anything else 0.
void ParsePortName(ChannelDescription& description, const char* name, size_t length);

// The pauses of the settings that the timing defaults take.
struct ChannelPauses {
  uint32_t minsk = 5000;
  uint32_t chdc = 1000;
  uint32_t trakt = 100;
  uint32_t dialog = 100;
};
// Writes the description's three timing values by its protocol kind; an
// unknown kind stops the program.
void ApplyTimingDefaults(ChannelDescription& description, bool externalTrainer, const ChannelPauses& pauses);

// Makes the record's thread for its port kind (not started); an invalid
// kind stops the program.
void CreateChannelThread(UART_ChannelRecord& record, plat::CriticalSection* sharedLock);

// The per-byte time-out of a serial line in milliseconds: one character's
// time (start, data, parity and stop bits) rounded up, plus 30.
// `stopBitsCode` is 0, 1 or 2 for 1, 1.5 or 2 stop bits.
uint32_t SerialPerByteTimeout(uint32_t baud, int dataBits, bool parity, int stopBitsCode);

// Opens the description's serial port or device: the entry of its name
// ("COMn", also "\\.\COMn") in the folder of the main settings file when
// it exists (a device, or a link to a pseudo-terminal), else
// /dev/ttyS<n-1>; its line settings become the terminal's. Sets the per-byte
// time-out (3 until a port is open). The handle, or -1 (logged with the
// operation that failed); TCP and NetBIOS open nothing, and the DSP board's
// port-access driver has no form here.
int OpenChannelPort(const ChannelDescription& description, uint32_t& perByteTimeout);
// The path OpenChannelPort opens for a port name.
std::string ChannelPortPath(const char* portName);
