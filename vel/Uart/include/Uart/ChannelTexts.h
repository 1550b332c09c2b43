#pragma once
// The texts of the channel layer: the channel report (every channel's
// status, the buffer pool, the exchange counters and the link-watch
// table), a subscriber and a contact written the way the field staff write
// them for each protocol kind, and the connection text of an object's
// telesignals (the pulse entries that the object reference lists).
#include <cstdint>
#include <string>

// The channel report, every line ending in "\r\n" and the whole in ".":
// with `withChannels` first each channel's status text, then the pool's
// free and received buffers, the exchange's three counters and, when the
// link watch has records, one row of marks per record.
std::string UartChannelReport(bool withChannels);
// The trace line before the report that the channel layer's shut-down
// writes to the program's trace.
inline constexpr const char* kChannelReportTraceTitle = "Отчёт по каналам ввода-вывода:";

// The text of subscriber index `n` (the subscriber number − 1) of a
// protocol kind: tk "%d (0x%X)", Neva "%d" and for n >= 4 its channel and
// base, Chdc "ЧДЦ" and for n >= 18 "(n − 17)", Trakt its address from the
// address table ("неизв." without one), any other kind "к.?".
std::string UartSubscriberText(int kind, int32_t n);

// The group and contact of a bit address by protocol kind.
struct ContactPlace {
  int32_t group = 0;
  int32_t contact = 0;
};
ContactPlace UartBitAddressSplit(int kind, uint16_t address);

// Appends the connection text of `count` telesignals, each entry a pair of
// subscriber number (low 16 bits) and bit address (high 16 bits): the
// prefix, " в виде " and the kind's tag, the common subscriber when they
// share one, then the groups and contacts. Nothing when count <= 0.
void UartProtocolText(std::string& text, int kind, const std::string& prefix, int count, const uint32_t* entries);
