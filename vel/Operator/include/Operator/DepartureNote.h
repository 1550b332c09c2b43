#pragma once
// The departure note `TapprNote`: a window that tells the operator that a
// train is ready to appear or depart, at most one per unit, opened where
// the model runs by the model interface's procedure 88 (code 21) for the
// movement's departure request, and repeated by the movement's reminder
// task while the unit waits. GUI thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "wl/rpcdialog.h"

namespace wl { class TEditEx; }

// The movement's departure request, 21 bytes as procedure 88 carries it.
#pragma pack(push, 1)
struct DepartureRequest {
  int32_t unit;      // the unit's PE_REC address
  int32_t object;    // the record-store address of the track object whose place the note names
  int32_t value;     // the movement's own (-1 none)
  int32_t second;    // the movement's game second
  uint8_t flag;
  int32_t task;      // the reminder task that repeats the request, 0 none
};
#pragma pack(pop)
static_assert(sizeof(DepartureRequest) == 21);

// The request in `size` bytes: none unless exactly 21.
std::optional<DepartureRequest> ReadDepartureRequest(const char* data, size_t size);

class TapprNote : public TRpcDialog {
 public:
  static constexpr int kTemplate = 111;
  enum : int { kText = 101 };

  TapprNote(const DepartureRequest& request, wl::TWindow* parent);
  ~TapprNote() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;

  const DepartureRequest& Request() const { return request_; }
  std::string Text() const { return text_; }

 private:
  DepartureRequest request_;
  std::string text_;
  bool deletePosted_ = false;
  bool listed_ = false;
  wl::TEditEx* edit_;
};

// Opens the note for the request unless the request's place is not one
// this workstation shows (the place index of the fault windows), or a note
// for its unit is open. Whether a note was opened.
bool OpenDepartureNote(const DepartureRequest& request);
// Whether a note for the unit is open.
bool DepartureNoteOpen(int32_t unit);
// The note's text: "Поезд №<number> <<index>> готов к отправлению на "
// and the place ("перегон " and the span's name for an approach section,
// else "станция " and the station's name), unless the unit's template of
// "ПоездГотовПоявлению" gives one.
std::string DepartureNoteText(const DepartureRequest& request);
