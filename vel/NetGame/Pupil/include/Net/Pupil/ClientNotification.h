#pragma once
// The pupil's side of the start-up keywords: a thread that announces the
// workstation to the teacher's server ("CLIENT" and its id every 3 s), links
// the reports database once its host is known, and hands every keyword of
// the server to the connection dialog.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "Net/Transfer/NotificationSockets.h"
#include "Net/Transfer/TrnKeywords.h"
#include "com/com.h"

struct ClientNotificationSetup {
  // The teacher's server (host order); 0: announcements are broadcast.
  uint32_t server = 0;
  // Where the server hears (the destination port; the send socket is bound
  // to it too) and where the pupil hears.
  uint16_t sendPort = kServerNotificationPort;
  uint16_t receivePort = kPupilNotificationPort;
  uint32_t announcePeriodMs = 3000;
  // The reports object (IDBCommon), linked by the thread; null: never.
  IUnknown* reports = nullptr;
  std::string databasePassword;
};

class CTrnClientNotification {
 public:
  // Called on the thread for each keyword from the server (or, while no
  // server is known, from any sender), with the sender's address (host
  // order).
  using Keywords = std::function<void(const ServerDatagram&, uint32_t sender)>;

  CTrnClientNotification(ClientNotificationSetup setup, Keywords keywords);
  ~CTrnClientNotification();
  CTrnClientNotification(const CTrnClientNotification&) = delete;
  CTrnClientNotification& operator=(const CTrnClientNotification&) = delete;

  // Binds both sockets and starts the thread; false (with a log line) when
  // a socket cannot be made or bound.
  bool Start();
  // Asks the thread to end and waits up to `waitMs`; true when it ended.
  bool Stop(uint32_t waitMs);
  // The text and its zero byte to the server (or broadcast).
  void SendData(const std::string& text);
  // "PLAYER_EXIT" and the id in decimal.
  void TrnPlayerExit(int32_t id);
  // The id that the announcements carry from now on.
  void TrnSetIdText(const std::string& id);
  // The reports database's host (host order) that the thread links to.
  void SetDatabaseAddress(uint32_t address) { databaseAddress_ = address; }
  bool DatabaseLinked() const { return linked_; }
  // "TRN_REFRESH" with the next announcement.
  void RequestRefresh() { refresh_ = true; }
  // The thread ends after the keyword being handed on ("TRANSFER_START").
  void EndAfterThisKeyword() { sockets_.RequestEnd(); }

 private:
  void Run();
  void ReadDatagram();
  void TimeOut();

  ClientNotificationSetup setup_;
  Keywords keywords_;
  std::mutex lock_;  // the id text and the send socket
  std::string idText_;
  std::atomic<uint32_t> databaseAddress_{0};
  std::atomic<bool> linked_{false};
  std::atomic<bool> refresh_{false};
  uint64_t lastAnnounceMs_ = 0;
  bool announced_ = false;
  // Last, so that its thread has ended before the members it uses go.
  NotificationSockets sockets_;
};
