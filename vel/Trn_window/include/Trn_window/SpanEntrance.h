#pragma once
// The message that a rolling unit stands before a closed entrance signal of
// a station (or, without a signal, before the station at the end of an
// approach track): the record the interlocking's notifier builds, its text,
// and the station event message that shows it, made from the record where
// the model runs and from the network's block on the station's other
// workstations. Registered in the interlocking's span-entrance registry
// while it is shown.
#include <cstdint>
#include <string>

#include "Trn_window/StationDialogs.h"

class CPeObjMsgBlock;

class SpanEntranceRecord {
 public:
  SpanEntranceRecord() = default;
  // Empty unless the unit stands (traction or kind 9, not started with a
  // speed or an acceleration) and the signal (0 none), when given, is not
  // open. Without a signal the station is that of the section after the
  // unit's head, when the unit stands at the end of an approach track;
  // otherwise only the unit is kept. Model lock held.
  SpanEntranceRecord(uint32_t unit, uint32_t signal);

  uint32_t unit = 0;     // PE_REC, 0 = empty
  uint32_t signal = 0;   // the signal's master record (o_base::Find)
  int32_t station = 0;   // station code

  // The pack's text kTextSpanEntranceSignal (number, signal, station) or
  // kTextSpanEntranceStation (number, station); empty for an empty record. Built with the record, so that the
  // GUI thread reads no store for it.
  const std::string& Text() const { return text_; }
  // The message's key section: RollingUnitRecordFind of the unit, or of the
  // signal without one.
  uint32_t KeySection() const { return key_; }
  // NOMER_PE without bit 20.
  int32_t UnitNumber() const { return number_ & kUnitNumberMask; }
  // The record address the message's workstations are found by: the signal,
  // else the section after the unit's head.
  uint32_t Place() const { return place_; }

  static constexpr int32_t kUnitNumberMask = ~int32_t{0x100000};

 private:
  void Settle();
  std::string BuildText() const;

  int32_t number_ = 0;
  uint32_t place_ = 0;
  uint32_t key_ = 0;
  std::string text_;
};

// The section record that identifies a message about `record`: for a
// station object its state's master (o_base::Find), for a rolling unit its
// head section, 0 for 0, any other record or one that cannot be read.
uint32_t RollingUnitRecordFind(uint32_t record);

// The message: a station event message on the main window (template 106).
class CSpanEntranceMsgDlg : public CApprEventDlg {
 public:
  CSpanEntranceMsgDlg(wl::TWindow* parent, const SpanEntranceRecord& record);
  // From a peer's block: its text (at most 1024 characters), the station of
  // its object, its unit number without bit 20; its object is the key only
  // when it is a station object of the record store.
  CSpanEntranceMsgDlg(wl::TWindow* parent, const CPeObjMsgBlock& block);
  ~CSpanEntranceMsgDlg() override;

  void SetupWindow() override;
  void CleanupWindow() override;

  int32_t UnitNumber() const { return unitNumber_; }
  uint32_t KeySection() const { return keySection_; }

  DECLARE_RESPONSE_TABLE(CSpanEntranceMsgDlg)
 private:
  void Unregister();

  int32_t unitNumber_ = 0;
  uint32_t keySection_ = 0;
  bool registered_ = false;
};

// The notifier's message (GUI thread, model lock held): shown here on a
// simulating workstation that is neither a pupil nor the teacher's server,
// else sent as a block of kind 3 to the station's workstations. Nothing for
// an empty record or one whose key is shown already.
void OpenSpanEntranceNotice(const SpanEntranceRecord& record);
// A block of kind 3 received: its message, unless its key is shown already.
void ShowSpanEntranceBlock(const CPeObjMsgBlock& block);
// Sets the network's blocks of kind 3 to show their message (start-up).
void InstallSpanEntranceMessages();
