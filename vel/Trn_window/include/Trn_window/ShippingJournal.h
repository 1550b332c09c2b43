#pragma once
// The siding windows' common part (`TShipping`: bound to its yard and, for
// the windows a station panel opens, to that station; listed while open so
// that a siding's window of a kind is found again) and the siding journal
// `WndPNPmagazin` (kind 2): the yard's journal entries in a list and its
// statistics below, fetched from the model wherever it runs; every change
// of the journal (siding event 7) appends the entries added since. GUI
// thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Trn_window/StationHeirs.h"
#include "TrnYards/SidingMessages.h"
#include "wl/rpcdialog.h"

class TDescrShipYard;
namespace wl {
class TEdit;
class TListViewSpec;
}  // namespace wl

class TShipping : public HeirVelStation, public SidingEventWindow {
 public:
  TShipping(TDescrShipYard* yard, int kind, int32_t stationNumber);
  ~TShipping() override;

  int Kind() const { return kind_; }
  TDescrShipYard* Yard() const { return yard_; }
  const std::string& Key() const { return key_; }
  // The yard's name, "  ст." and the bound station's title (else the
  // display name of the yard's station code).
  std::string Title() const;
  virtual wl::TWindow& Window() = 0;

 private:
  TDescrShipYard* yard_;
  std::string key_;
  int kind_;
};

// The first open siding window of the kind whose yard has the key and
// whose window exists.
TShipping* FindShippingWindow(const std::string& key, int kind);

class WndPNPmagazin : public TRpcDialog, public TShipping {
 public:
  static constexpr int kList = 101, kStatistics = 102, kPrint = 909, kClose = 935;
  // The statistics are asked with room for 600 characters, and 200 more on
  // each failure up to this many.
  static constexpr int32_t kStatisticsRoom = 1200;

  explicit WndPNPmagazin(TDescrShipYard* yard);

  void SetupWindow() override;
  // Closed, the window deletes itself.
  void Destroy(int retVal = 0) override;
  wl::TWindow& Window() override { return *this; }
  void SidingEvent(const SidingMessage& message) override;
  // The entries from the next index on, then the statistics anew.
  void FillJournal();
  int NextEntry() const { return next_; }
  wl::TListViewSpec& List() { return *list_; }

  DECLARE_RESPONSE_TABLE(WndPNPmagazin)
 public:
  wl::LRESULT EvSidingNotify(wl::WPARAM, wl::LPARAM);
  void CmClose();
  void CmPrint();

 private:
  wl::TListViewSpec* list_;
  wl::TEdit* statistics_;
  int next_ = 0;
  bool deletePosted_ = false;
};

// The message that the cargo operations on a front are done (template 124,
// text 631). Closing it tells the model that it was seen (procedure 122),
// which journals the notice a second later. Made with new; it deletes
// itself when closed.
class WndPNPmessage : public TRpcDialog {
 public:
  static constexpr int kText = 631;
  WndPNPmessage(TDescrShipYard* yard, int32_t front);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  int32_t Front() const { return front_; }
  // The message windows open now, oldest first.
  static const std::vector<WndPNPmessage*>& Open();
  ~WndPNPmessage() override;

 private:
  TDescrShipYard* yard_;
  std::string key_;
  int32_t front_;
  wl::TEdit* text_;
  bool deletePosted_ = false;
};

// A siding event of kind 1 opens the message window of its front on the
// workstation it addresses while the yard's completion notice is on. The
// start-up calls it once.
void InstallSidingMessageWindows();
