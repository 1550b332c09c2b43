#pragma once
// The threads of the start-up transfer on the teacher's workstation and the
// local trainer, owned by the application for its run, started and stopped
// in the order of the start-up and the shut-down.
#include <cstdint>
#include <memory>
#include <string>

#include "com/com.h"

class CTrnServerNotification;
class CTrnServerTransferSystem;
class TAuthenThread;
class TMarkClientsThread;

class TeacherTransfer {
 public:
  TeacherTransfer();
  // Shutdown.
  ~TeacherTransfer();
  TeacherTransfer(const TeacherTransfer&) = delete;
  TeacherTransfer& operator=(const TeacherTransfer&) = delete;

  // Right after the controller is made: the presence marks (of the local
  // trainer's pupil when `localPupilId` is not 0).
  void StartPresence(IUnknown* reports, int32_t localPupilId);
  // The teacher, before the game is chosen: the authentication thread and
  // the notification thread. False when the notification sockets cannot be
  // made.
  bool StartNotification(IUnknown* reports, const std::string& databaseHost);
  // After the game is chosen: on the teacher the transfer listener and the
  // transfer announcements; then the own streaming into the game folder,
  // whose composition and main settings file become the ones in use. False
  // when the game folder's files cannot be used.
  bool GameChosen(bool teacher);
  // When the application closes: "SERVER_IS_CLOSED" to every participant,
  // then the listener stops (5000 ms, and 5000 ms more when it has not).
  void Closing();
  // At shut-down: the authentication, presence and notification threads, in
  // this order.
  void Shutdown();

 private:
  std::unique_ptr<TMarkClientsThread> marks_;
  std::unique_ptr<TAuthenThread> authentication_;
  std::unique_ptr<CTrnServerNotification> notification_;
  std::unique_ptr<CTrnServerTransferSystem> listener_;
};
