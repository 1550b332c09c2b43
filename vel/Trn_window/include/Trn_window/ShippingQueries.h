#pragma once
// The yes-or-no questions about one siding: an insistent box (TUserBox) of
// template 123 with the question in its read-only field 101, OK for yes and
// Cancel for no, captioned with the siding and its station, bound to the
// station of the yard's join object so that it closes itself when this
// workstation loses the control right there. While any of them is open the
// main frame window is disabled. Made with new; each deletes itself when
// its window is gone. GUI thread only.
#include <cstdint>
#include <string>

#include "Trn_window/StationHeirs.h"
#include "Trn_window/UserBox.h"
#include "wl/types.h"

namespace wl { class TEdit; }

class TDescrShipYard;

// The main frame window stays disabled while at least one holder lives;
// the last one gone enables it again, on every path.
class MainFrameDisabled {
 public:
  MainFrameDisabled();
  ~MainFrameDisabled();
  MainFrameDisabled(const MainFrameDisabled&) = delete;
  MainFrameDisabled& operator=(const MainFrameDisabled&) = delete;
  static int Holders();
};

class TShippingQuery : public TUserBox, public HeirVelStation {
 public:
  static constexpr int kAnswerField = 101;

  // The yard is the registry's; the parent none (the main window) or the
  // siding window that asks.
  TShippingQuery(TDescrShipYard* yard, std::string question, wl::TWindow* parent);
  ~TShippingQuery() override;

  void SetupWindow() override;
  // Closes the box (posted) when the station's control right is gone.
  void RightsChanged() override;

  const std::string& Question() const { return question_; }
  const std::string& SidingKey() const { return key_; }

  DECLARE_RESPONSE_TABLE(TShippingQuery)
 public:
  virtual void OnYes() = 0;
  // Posts WM_CLOSE to the box.
  virtual void OnNo();

 protected:
  void CloseLater();
  TDescrShipYard* yard_;
  std::string key_;

 private:
  MainFrameDisabled disabled_;
  std::string question_;
  wl::TEdit* answer_;  // a child of the box
};

// "The shunting work is done: may the locomotive leave for the station?"
// Yes asks the model to let it leave (procedure 123).
class TShippingOut : public TShippingQuery {
 public:
  explicit TShippingOut(TDescrShipYard* yard);
  void OnYes() override;
};

// "Shall the siding be told of the shunting work to come?" Yes closes the
// box first and then asks the model for the yard's notice (procedure 114),
// so the notice is asked even when the box is already gone.
class TShippingNotice : public TShippingQuery {
 public:
  explicit TShippingNotice(TDescrShipYard* yard);
  void OnYes() override;
};

// The caption of the siding's questions: "ПНП " + name + "  ст." + the
// station's display name.
std::string ShippingQueryCaption(const TDescrShipYard& yard);

// The main MDI client's siding notice (WM_SIDING_NOTIFY): lParam a yard of
// the registry (any other value is ignored); wParam 0 opens TShippingOut.
// The box shown, or none.
TShippingQuery* OpenShippingOut(TDescrShipYard* yard);
// The siding menu's notice question for the yard; the box shown, or none.
TShippingQuery* OpenShippingNotice(TDescrShipYard* yard);
// The yard of a notice's lParam when it is one of the registry's.
TDescrShipYard* RegisteredYard(wl::LPARAM lParam);
