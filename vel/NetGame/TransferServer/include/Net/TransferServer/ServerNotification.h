#pragma once
// The teacher's threads of the start-up conversation: the UDP notification
// thread (the server's side of the keywords), the authentication thread
// that opens the registration window when the participant manager asks for
// it, and the presence-marking thread. All three work on the participants of
// the controller (CParticipantManager).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "Net/Transfer/NotificationSockets.h"
#include "Net/Transfer/TrnKeywords.h"
#include "com/com.h"

struct NotificationSetup {
  uint16_t receivePort = kServerNotificationPort;  // the pupils send here
  uint16_t sendPort = kPupilNotificationPort;      // the server sends from here
  uint16_t pupilPort = kPupilNotificationPort;     // the pupils receive here
  uint32_t periodMs = 3000;                        // the periodic pass at most this often
  // The reports database host sent in "TRN_AUTENTIFICATION_START", dotted.
  std::string databaseHost;
  // The reports object (IDBPupilManager); null: names are never looked up.
  IUnknown* reports = nullptr;
  // Refreshes the shown registration window (a pupil registered someone).
  std::function<void()> refreshRegistry;
};

class CTrnServerNotification {
 public:
  explicit CTrnServerNotification(NotificationSetup setup);
  ~CTrnServerNotification();
  CTrnServerNotification(const CTrnServerNotification&) = delete;
  CTrnServerNotification& operator=(const CTrnServerNotification&) = delete;

  // Creates and binds both sockets and starts the thread; false (with a log
  // line) when a socket cannot be made.
  bool Start();
  // Stops the thread; true when it ended within `waitMs`.
  bool Stop(uint32_t waitMs);
  // From now on the announcement pass sends "TRANSFER_START" to the
  // participants ready to transfer (instead of refresh requests).
  void EnableTransferStart() { transferStart_ = true; }
  // "SERVER_IS_CLOSED" to every participant.
  void NotifyServerClosed();
  // The roles-refresh request (remote procedure 98): the next periodic pass
  // with authorised participants without roles takes it.
  void RequestRolesRefresh() { rolesRefresh_ = true; }
  // One datagram of the text (no terminating zero) to address:pupilPort;
  // 0 or the system's error.
  int SendText(uint32_t address, const std::string& text);
  uint16_t ReceivePort() const { return setup_.receivePort; }

 private:
  void Run();
  void ReadData();
  void HandleClient(uint32_t sender, const PupilDatagram& d);
  void HandlePlayerExit(uint32_t sender, int32_t id);
  void PeriodicPass();
  void CleanupPass();
  void AnnouncementPass();
  void TraceParticipants();

  NotificationSetup setup_;
  std::mutex sendLock_;
  std::atomic<bool> transferStart_{false};
  std::atomic<bool> rolesRefresh_{false};
  uint64_t lastPeriodicMs_ = 0;
  bool periodicDone_ = false;
  int64_t lastTransferAnnounce_ = 0;
  bool transferAnnounced_ = false;
  // The pupils that announced themselves to this thread (its own), each
  // with the participant id it knows (0: none).
  std::unordered_map<uint32_t, int32_t> heard_;
  // The participant list as last traced.
  std::string tracedParticipants_;
  // Last, so that its thread has ended before the members it uses go.
  NotificationSockets sockets_;
};

// Opens the registration window whenever the participant manager's flag
// asks for it, then clears the flag.
class TAuthenThread {
 public:
  // `reports`: the results-database object whose participants the window
  // lists (null: an empty list).
  explicit TAuthenThread(IUnknown* reports = nullptr);
  ~TAuthenThread();
  void Stop();
  // A call that reloads the shown window's list (a pupil registered a
  // participant); any thread, also after this object is gone.
  std::function<void()> WindowRefresher() const;
  bool WindowShown() const { return shown_; }

 private:
  void Run();
  // Runs the window modally on the GUI thread; returns once it is closed or
  // the thread is asked to end.
  void ShowWindow();
  com::ComPtr<IUnknown> reports_;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> shown_{false};
  // The open window, touched only on the GUI thread.
  std::shared_ptr<class AuthenticationDialog*> window_;
  std::thread thread_;
};

// Marks the presence of the participants in the reports database: each
// present participant (database id above 0, an address) at least once per
// the database's marking interval; the local pupil on the local trainer.
class TMarkClientsThread {
 public:
  // `localPupilId` non-zero: the local trainer's pupil alone is marked.
  TMarkClientsThread(IUnknown* reports, int32_t localPupilId);
  ~TMarkClientsThread();
  void Stop();
  // Marking passes made so far (for the start-up's trace).
  uint64_t Passes() const { return passes_.load(); }

 private:
  void Run(com::ComPtr<IUnknown> reports, int32_t localPupilId);
  std::atomic<bool> terminate_{false};
  std::atomic<uint64_t> passes_{0};
  std::thread thread_;
};


// Opens the peer exchange's connection to a pupil (host order) at the
// exchange port; nothing while the exchange does not run.
void ConnectPeerExchange(uint32_t address);
// The same for every participant the game knows already (pupils kept from
// a saved game, pupils that joined before the exchange started).
void ConnectParticipantsPeerExchange();
