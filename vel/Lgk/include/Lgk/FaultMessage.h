#pragma once
// `FaultMessageDialog`: a repair crew's report about a fault on the
// operator's screen, modeless and top-most. A fresh report (as a crew's
// message arrives) or a stored one of the fault's protocol (opened from the
// journal or the protocol lists); the operator confirms it, which signs it
// with this workstation's identity, or closes it. Every fault datum comes
// through the model interface's fault procedures, locally or from the
// server. Several may be open at once; each deletes itself when closed.
#include <cstdint>
#include <string>

#include "wl/ctrlresize.h"
#include "wl/rpcdialog.h"

namespace wl { class TWindow; class TEdit; class TButton; }

class FaultMessageDialog : public TRpcDialog {
 public:
  static constexpr int kTemplate = 106;
  enum : int { kGroup = 101, kText = 102, kConfirm = 103, kClose = 104 };

  // A fresh crew message: kind 1 asks for a confirmation.
  FaultMessageDialog(int32_t fault, int32_t kind, std::string text, std::string reporter, std::string sender,
                     wl::TWindow* parent, int templateId = kTemplate, wl::TModule* module = nullptr);
  // A stored report of a fault, by its event number.
  FaultMessageDialog(int32_t fault, int32_t eventNumber);
  explicit FaultMessageDialog(int32_t eventNumber);

  DECLARE_RESPONSE_TABLE(FaultMessageDialog)
 public:
  void SetupWindow() override;
  // A modeless dialog deletes itself once its window is gone.
  void Destroy(int retVal = 0) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;

  int32_t Fault() const { return fault_; }
  int32_t EventNumber() const { return eventNumber_; }
  int32_t Kind() const { return kind_; }
  bool AlreadySigned() const { return signed_; }

  void CmConfirm();
  void CmClose();

 private:
  // The fault event that the operator's answer records: the message with
  // its reporter and sender, signed with this workstation's identity when
  // `sign`.
  void Record(bool sign);

  int32_t fault_ = 0;
  int32_t kind_ = 0;
  int32_t eventNumber_ = 0;
  std::string text_, reporter_, sender_;
  bool signed_ = false;
  bool recorded_ = false;
  bool deletePosted_ = false;
  wl::TEdit* textEdit_;
  wl::TButton* confirm_;
  wl::CCtrlResize resize_;
};

// A fresh crew message in its own modeless dialog owned by `parent`;
// whether the window was made.
bool ShowFaultCrewMessage(wl::TWindow* parent, int32_t fault, int32_t kind, const std::string& text,
                          const std::string& reporter, const std::string& sender);
// A stored entry of a fault's protocol in its own modeless dialog (fault
// 0: found by the entry's number).
void ShowFaultEntryMessage(wl::TWindow* parent, int32_t faultKey, int32_t eventNumber);
