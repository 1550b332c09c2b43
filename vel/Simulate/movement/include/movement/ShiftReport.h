#pragma once
// The shift report: the protocols of a period put together into one text
// for the protocol view ("Отчет о работе за смену"), and the protocol text
// of one kind that it is made of.
#include <cstdint>
#include <optional>
#include <string>

// A period of the protocols: game seconds from and to, the shifts (0 the
// whole period, 1 the day shifts, 2 the night shifts, 3 whole days from
// 08:00), a station (0: all) and the mask of record kinds (15: all).
struct ProtocolPeriod {
  int32_t from = 0, to = 0;
  int32_t shifts = 0;
  int32_t station = 0;
  int32_t mask = 15;
};

// The protocol text of a kind for the period: 1 the object events, 2 the
// operator commands, 3 the system events of the event protocol, 6 the
// telecontrol protocol of the period's station. Any other kind, or a period
// without any line, gives the two characters "\n\r".
std::string ProtocolTextBlock(int kind, const ProtocolPeriod& period);

// The telecontrol protocol's text of a station for [from, to] (none when
// its file cannot be read). The telecontrol subsystem stands above the
// movement: the start-up installs its reader, and a protocol text of kind
// 6 asked for without it is the fatal stop.
using TelecontrolProtocolReader = std::optional<std::string> (*)(int32_t from, int32_t to, int32_t station);
void SetTelecontrolProtocolReader(TelecontrolProtocolReader reader);
bool TelecontrolProtocolReaderInstalled();

// The sections of the report (a bit set).
enum ShiftReportSection : int {
  kShiftReportDutyOfficers = 0x1,  // "Протокол ДСП": the operator commands
  kShiftReportInterlocking = 0x2,  // "Протокол ЭЦ": the object events
  kShiftReportSystem = 0x4,        // "Протокол системы"
};

// The report's text: its title, each section asked for (the first two
// station by station, each station under "ст." and its name), and the game
// clock's time "%d.%m.%y %H:%M" at the end. A protocol piece that ends in a
// carriage return ends in a line feed here instead.
std::string ShiftReportText(int32_t from, int32_t to, int32_t shifts, int sections);
