/*
 * Confirmation boxes that send a check-up request to the server when the operator presses OK.
 * CmRequest does the common part, and each derived box supplies only its own remote call through
 * SendRequest.
 */
#include "Trn_window/CarCheckUpBoxes.h"

#include "Net/ModelInterface.h"
#include "rpc/Client.h"
#include "wl/dialog.h"

DEFINE_RESPONSE_TABLE1(CarCheckUpBox, CPe_ModalDlgInfo, wl::EvCommand(wl::IDOK, &CarCheckUpBox::CmRequest))

CarCheckUpBox::CarCheckUpBox(int32_t unitNumber, const std::string& message, const std::string& caption)
    : CPe_ModalDlgInfo(unitNumber, message, caption, kTemplate, kMessageControl) {}

void CarCheckUpBox::CmRequest() {
  try {
    SendRequest(CheckUpParticipantName());
  } catch (const rpc::CallError&) {
    // The server is gone: the check-up stays as it was.
  }
  // Reached after a failed call too, so the box closes either way.
  CloseWindow(wl::IDOK);
}

void DialogCarCheckUpStart::SendRequest(const std::string& participant) {
  model::rpctoggleCheckUp(UnitNumber(), participant.c_str());
}

void DialogCarCheckUpCancel::SendRequest(const std::string& participant) {
  model::rpccancelCheckUp(UnitNumber(), participant.c_str());
}
