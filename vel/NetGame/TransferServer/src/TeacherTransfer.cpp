/*
 * Runs the teacher's side of a network game by owning the presence, authentication, notification
 * and listener objects and deciding when each starts and ends. Authentication is created before
 * notification, which takes its window refresher. Once a game is chosen, the listener is started
 * first and transfer announcements are enabled after it.
 */
#include "Net/TransferServer/TeacherTransfer.h"

#include <chrono>
#include <thread>

#include "Net/Transfer/GameFolder.h"
#include "Net/TransferServer/ServerNotification.h"
#include "Net/TransferServer/ServerTransfer.h"
#include "qzlib/error.h"

TeacherTransfer::TeacherTransfer() = default;

TeacherTransfer::~TeacherTransfer() { Shutdown(); }

void TeacherTransfer::StartPresence(IUnknown* reports, int32_t localPupilId) {
  marks_ = std::make_unique<TMarkClientsThread>(reports, localPupilId);
}

bool TeacherTransfer::StartNotification(IUnknown* reports, const std::string& databaseHost) {
  authentication_ = std::make_unique<TAuthenThread>(reports);
  NotificationSetup setup;
  setup.refreshRegistry = authentication_->WindowRefresher();
  setup.databaseHost = databaseHost;
  setup.reports = reports;
  notification_ = std::make_unique<CTrnServerNotification>(setup);
  if (notification_->Start()) return true;
  notification_.reset();
  return false;
}

bool TeacherTransfer::GameChosen(bool teacher) {
  if (teacher) {
    listener_ = std::make_unique<CTrnServerTransferSystem>();
    if (!listener_->Start()) listener_.reset();
    if (notification_) notification_->EnableTransferStart();
  }
  // A failure here is only logged; the result depends on the folder's compositions and settings.
  if (StreamGameDataLocally() < 0) LogError("Данные игры не записаны в папку игры");
  return UseGameFolderCompositions() && UseGameFolderSettings();
}

void TeacherTransfer::Closing() {
  if (notification_) notification_->NotifyServerClosed();
  // If the listener outlasts both waits, the reset below still blocks, because its destructor
  // joins the thread.
  if (listener_ && !listener_->Stop(5000)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    listener_->Stop(100);
  }
  listener_.reset();
}

void TeacherTransfer::Shutdown() {
  if (listener_) listener_->Stop(100);
  listener_.reset();
  authentication_.reset();
  marks_.reset();
  if (notification_) notification_->Stop(5000);
  notification_.reset();
}
