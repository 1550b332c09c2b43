#pragma once
// The wait for the partners of the station-memory exchange before a
// networked game starts: on the server until every workstation of the
// client table is connected, on a pupil's workstation until the server's
// record has arrived (the workstation announces itself every 2 s meanwhile).
#include <cstdint>
#include <string>

#include "vel/CommandIds.h"
#include "wl/rpcdialog.h"

namespace wl { class TListBox; }

class CNwWaitUsers : public TRpcDialog {
 public:
  static constexpr int kTemplate = kWaitUsersDialog;
  static constexpr unsigned kTimer = 999;
  static constexpr unsigned kPeriodMs = 2000;
  explicit CNwWaitUsers(int32_t participantId);
  ~CNwWaitUsers() override;

  DECLARE_RESPONSE_TABLE(CNwWaitUsers)
 public:
  void SetupWindow() override;
  // One turn of the wait (the timer's).
  void Tick();

 private:
  void EvTimer(unsigned timerId) override;
  void CmAbort();
  void Add(const std::string& line);

  int32_t participantId_;
  wl::TListBox* list_;
  size_t channelsListed_ = 0;
  size_t recordsListed_ = 1;
  bool periodic_ = false;
};

// Shows the wait where the workstation serves or is a client of the
// exchange; false when the user gave up (the pupil has left the server).
bool RunWaitUsersDialog(int32_t participantId);
