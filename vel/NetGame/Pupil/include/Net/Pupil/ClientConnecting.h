#pragma once
// The pupil's connection dialog: it waits for the teacher's server, runs
// the visible steps the server's keywords ask for (the identity question,
// the log-on, the role selection) and the transfer of the game's files into
// the game folder, and ends with IDOK once they are there. Every way of
// giving up ends with IDCANCEL (the start-up then ends the program).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Net/Transfer/TrnKeywords.h"
#include "Net/Transfer/TrnTransfer.h"
#include "com/com.h"
#include "vel/CommandIds.h"
#include "wl/rpcdialog.h"

class CTrnClientNotification;
class CTrnClientSelectRoleDlg;
class AuthenticationDialog;

struct PupilConnectSetup {
  uint32_t server = 0;  // host order; 0: not known yet
  uint16_t notificationPort = kServerNotificationPort;
  uint16_t receivePort = kPupilNotificationPort;
  uint16_t transferPort = kTrnTransferPort;
  IUnknown* reports = nullptr;
  std::string databasePassword;
  // An unattended run: nobody answers the identity question (Yes is
  // taken), and without the game's files after this many seconds the dialog
  // gives up (0: waits as long as the pupil does).
  bool unattended = false;
  int giveUpSeconds = 0;
};

// The port of the pupils' announcements that the option "srv" gives: its
// port, but none or the model's remote-procedure port (1254, which is
// always the remote procedures' own) mean 9999.
uint16_t AnnouncementPortOf(uint16_t srvPort);

// Connects to the server's transfer port, again and again until the server
// listens or the thread is stopped, then runs the pupil's transfer thread
// on the connection. `ended` is called once on this thread with the result.
class CTrnClientTransferSystem {
 public:
  CTrnClientTransferSystem(uint32_t server, uint16_t port, std::function<void(const std::string&)> status,
                           std::function<void(bool)> ended);
  ~CTrnClientTransferSystem();
  void Start();
  void Stop();

 private:
  void Run();
  uint32_t server_;
  uint16_t port_;
  std::function<void(const std::string&)> status_;
  std::function<void(bool)> ended_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class CTrnClientConnecting : public TRpcDialog {
 public:
  static constexpr int kTemplate = kPupilConnectingDialog;
  explicit CTrnClientConnecting(PupilConnectSetup setup);
  ~CTrnClientConnecting() override;

  DECLARE_RESPONSE_TABLE(CTrnClientConnecting)
 public:
  void SetupWindow() override;
  // The close box does nothing: only the exit button and the steps end the
  // dialog.
  bool CanClose() override;
  // Stops the notification thread (at most 100 ms).
  void StopHearProcess();
  // The participant id the pupil took (0: none yet).
  int32_t ParticipantId() const { return participantId_; }
  // The main text (1251), for the pupil and the tests.
  const std::string& MainText() const { return mainText_; }

 private:
  friend class PupilConnectingAccess;
  bool StartHearProcess();
  void TakeKeyword(const ServerDatagram& d, uint32_t sender);
  void VersionCheck(const std::string& version, uint32_t sender);
  void Authentication(const ServerDatagram& d, uint32_t sender);
  void Identity(const ServerDatagram& d, uint32_t sender);
  void LoginStep();
  void RoleStep();
  void StartTransferProcess(uint32_t server);
  void EndTransferProcess(bool success);
  void SetMainText(const std::string& text);
  void SetStatusText(const std::string& text);
  bool Bind(uint32_t sender);
  void LogOff();
  void GiveUp();
  void CmExit();
  void CmNothing() {}
  void EvTimer(unsigned timerId) override;
  // Runs `call` on the GUI thread while this dialog lives.
  void Post(std::function<void()> call);

  PupilConnectSetup setup_;
  std::unique_ptr<CTrnClientNotification> notification_;
  std::unique_ptr<CTrnClientTransferSystem> transfer_;
  std::shared_ptr<CTrnClientConnecting*> alive_;
  std::string mainText_;
  std::string lastVersion_;
  int32_t participantId_ = 0;
  bool authenticationSeen_ = false;
  bool assignmentSeen_ = false;
  bool transferStarted_ = false;
  int identityAnswer_ = 0;  // 0: not asked yet
  bool inStep_ = false;     // a login or role dialog is open
  CTrnClientSelectRoleDlg* roles_ = nullptr;
  AuthenticationDialog* login_ = nullptr;
  bool registrationAllowed_ = false;
};
