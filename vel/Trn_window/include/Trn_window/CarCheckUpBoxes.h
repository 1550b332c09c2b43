#pragma once
// The wagon check-up's start and cancel boxes about one rolling unit: the
// message, and the unit's place text (the driver's radio line) as the
// caption, in template 123 with the message in control 101. OK asks the
// model (here, or on a pupil's workstation the server) to start or to
// cancel the unit's check-up in this workstation's participant name, then
// closes the box; the model checks that the participant may operate the
// unit. Insistent boxes (Trn_window/UserBox.h), made with new only.
// GUI thread only.
#include <cstdint>
#include <string>

#include "Trn_window/StationHeirs.h"

class CarCheckUpBox : public CPe_ModalDlgInfo {
 public:
  static constexpr int kTemplate = 123;
  static constexpr int kMessageControl = 101;

 protected:
  CarCheckUpBox(int32_t unitNumber, const std::string& message, const std::string& caption);
  // Sends the box's request for its unit and participant.
  virtual void SendRequest(const std::string& participant) = 0;

  DECLARE_RESPONSE_TABLE(CarCheckUpBox)
 public:
  void CmRequest();
};

// Starts the check-up (the model cancels instead one still running).
class DialogCarCheckUpStart : public CarCheckUpBox {
 public:
  DialogCarCheckUpStart(int32_t unitNumber, const std::string& message, const std::string& caption)
      : CarCheckUpBox(unitNumber, message, caption) {}

 protected:
  void SendRequest(const std::string& participant) override;
};

// Cancels the running check-up.
class DialogCarCheckUpCancel : public CarCheckUpBox {
 public:
  DialogCarCheckUpCancel(int32_t unitNumber, const std::string& message, const std::string& caption)
      : CarCheckUpBox(unitNumber, message, caption) {}

 protected:
  void SendRequest(const std::string& participant) override;
};
