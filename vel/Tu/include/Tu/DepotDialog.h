#pragma once
// The depot dialog: the locomotives standing in a locomotive depot, and the
// sending out of one of them onto a track of the depot. It is opened for one
// of the depot's tracks; on a pupil's workstation it reads the depot and
// sends the locomotive out through the server. Every open depot dialog
// refills when its depot changes, on this workstation or on the server.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "wl/ctrlresize.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

namespace wl {
class TComboBox;
class TListWindowEx;
class TStatic;
}  // namespace wl

inline constexpr unsigned kDepotDialogTemplate = 2232;
// Its controls, and the command that refills its list.
inline constexpr int kDepotList = 101;
inline constexpr int kDepotTracks = 102;
inline constexpr int kDepotCapacityText = 103;
inline constexpr int kDepotStandsText = 104;
inline constexpr int kDepotTimeText = 105;
inline constexpr int kDepotSendOut = 106;
inline constexpr int kDepotTracksLabel = 107;
inline constexpr unsigned kDepotRefill = 4;
// The smallest size the dialog may be given (pixels).
inline constexpr int kDepotMinWidth = 470;
inline constexpr int kDepotMinHeight = 180;

class CDepo : public TRpcDialog, public TRegPosSaveWindow {
 public:
  // Reads the depot of the track section at `section` at once.
  CDepo(wl::TWindow* parent, int32_t section, unsigned resId = kDepotDialogTemplate, wl::TModule* module = nullptr);
  ~CDepo() override;

  DECLARE_RESPONSE_TABLE(CDepo)
 public:
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;

  // Reads the depot's locomotives again, keeping the rows selected that
  // still are there.
  void FillDepotList();
  // Sends the locomotive of the one selected row out onto the chosen
  // track; nothing unless exactly one row is selected.
  void SendOutLocomotive();

  const DepotRecord& Record() const { return record_; }
  // The depot's name, empty when the section belongs to no depot.
  std::string DepotName() const;

 private:
  void Leave();

  int32_t section_;
  DepotRecord record_{};
  wl::TListWindowEx* list_;
  wl::TComboBox* tracks_;
  wl::TStatic* capacity_;
  wl::TStatic* stands_;
  wl::TStatic* time_;
  // The tracks' names without their station character (1251), by item.
  std::vector<std::string> trackNames_;
  wl::CCtrlResize resize_;
  bool listed_ = false;
};

// Opens the depot dialog of the track section modally.
int OpenDepotDialog(wl::TWindow* parent, int32_t section);

// The open depot dialogs of the depot of that name (its first 35 bytes)
// whose section belongs to a station of that ESR code refill. Any thread.
void RefreshDepotDialogs(const std::string& name, int32_t stationCode);
