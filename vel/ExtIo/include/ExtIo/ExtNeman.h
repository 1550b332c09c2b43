#pragma once
// The Neman link: the telesignal state of every station of the composition,
// built from the distribution table, goes to an outside Neman workstation
// through one channel of the Neman protocol, each station at least every
// 10 s and on its change. It starts whenever [Неман] "ИспользоватьКанал"
// names a channel, whatever the other outside links do; everything runs on
// the GUI thread.
#include <memory>
#include <vector>

#include "ExtIo/ExtIoLink.h"
#include "Uart/DcNeman.h"

inline constexpr uint32_t kNemanRefreshMs = 10000;

class ExtNemanLink {
 public:
  explicit ExtNemanLink(ExtIoTicks ticks = {});

  void Init();
  void StationChanged(int32_t code);
  void Poll();
  void Stop();
  // The state message of a station (a number below 256, else an ESR code),
  // or null for a station without slice or not among the Neman stations.
  std::unique_ptr<NemanStateMessage> BuildMessage(int32_t station);

  bool Active() const { return channel_ >= 0; }
  const std::vector<ExtIoStationEntry>& Stations() const { return stations_; }

 private:
  ExtIoTicks ticks_;
  std::vector<ExtIoStationEntry> stations_;
  int32_t lastNoticed_ = 0;
  bool restart_ = false;
  int32_t channel_ = -1;
};

ExtNemanLink& TheNemanLink();
void NemanChannelInit();
void NemanStationChanged(int32_t code);
void NemanLinkPoll();
void NemanLinkStop();
std::unique_ptr<NemanStateMessage> NemanBuildMessage(int32_t station);
