#pragma once
// Game-time synchronisation by datagrams between workstations that show the
// same train graph: the master sends its game second and clock speed twice
// a second, the slaves set their game clocks from it.
//
// [СвязьГИД] "СинхронизацияВремени": "главный <port>" makes the master,
// which sends from <port> to <port> + 1; "ведомый <port>" a slave, which
// receives on <port> + 1. [СвязьГИД] "АдресСинхронизацииВремени" is the
// other side: where the master sends (default the broadcast address
// 255.255.255.255), and the master's address, the only sender a slave
// accepts (without it a slave applies nothing).
#include <cstddef>
#include <cstdint>
#include <memory>

// The 12-byte datagram, little-endian.
struct TimeSyncDatagram {
  uint32_t gameTime = 0;
  uint32_t speed = 0;
  uint32_t counter = 0;
};
inline constexpr size_t kTimeSyncDatagramSize = 12;
// False for anything but 12 bytes.
bool ReadTimeSyncDatagram(const uint8_t* bytes, size_t size, TimeSyncDatagram& out);

class TimeSyncSocket {
 public:
  // The one object, opened on first use (reads the setting; a port below
  // 1024 shows the error box and leaves the object idle).
  static TimeSyncSocket& Instance();
  // Closes the one object if it was made.
  static void Destroy();

  TimeSyncSocket();
  ~TimeSyncSocket();
  // One step of the GUI thread's idle processing.
  void Pulse();
  bool IsMaster() const { return master_; }
  bool IsSlave() const { return slave_; }
  uint16_t Port() const { return port_; }
  // Datagrams a slave refused (wrong sender, speed, or counter).
  uint32_t Refused() const { return refused_; }

 private:
  struct Impl;
  bool Accept(const TimeSyncDatagram& d, uint32_t senderAddress);
  std::unique_ptr<Impl> impl_;
  bool master_ = false;
  bool slave_ = false;
  uint16_t port_ = 0;
  uint32_t lastExchange_ = 0;
  uint32_t counter_ = 0;
  uint32_t lastCounter_ = 0;
  uint32_t lastAccepted_ = 0;
  bool everAccepted_ = false;
  uint32_t refused_ = 0;
};

// The idle step: creates the object on first use and runs its step.
void TimeSyncPulse();
