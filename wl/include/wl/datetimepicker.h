#pragma once
// The date-time picker: a control that shows and edits one calendar time
// (SYSTEMTIME, local wall-clock fields) within an optional range, with spin
// arrows that move it by one minute. Dialog templates create one for a
// control of class "SysDateTimePick32".
//
// Value and range are wall-clock fields: the picker never applies a time
// zone or daylight saving itself. A value outside the range is held to the
// nearest bound. Milliseconds are not kept (always 0 on the way out).
#include <cstdint>
#include <string>

#include "platform/systemtime.h"
#include "wl/dialog.h"

namespace wl {

// Picker styles. Without a format of its own, a picker with DTS_TIMEFORMAT
// shows "HH:mm:ss", one with DTS_LONGDATEFORMAT "d MMMM yyyy", others
// "dd.MM.yyyy". The picker always has spin arrows (DTS_UPDOWN or not).
enum : uint32_t {
  DTS_UPDOWN = 0x1, DTS_SHORTDATEFORMAT = 0x0, DTS_LONGDATEFORMAT = 0x4, DTS_TIMEFORMAT = 0x9,
};

// Notification codes of WM_NOTIFY.
inline constexpr int UDN_DELTAPOS = -722;        // the spin arrows are about to move
inline constexpr int DTN_DATETIMECHANGE = -759;  // the picker's time changed
// dwFlags of NMDATETIMECHANGE.
inline constexpr uint32_t GDT_VALID = 0;

// The record of UDN_DELTAPOS: iDelta < 0 for the upper arrow (and the Up
// key), > 0 for the lower one.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};

// The record of DTN_DATETIMECHANGE, sent to the picker's parent.
struct NMDATETIMECHANGE {
  NMHDR hdr;
  uint32_t dwFlags = GDT_VALID;
  SYSTEMTIME st{};
};

#pragma pack(push, 1)
// The picker's transfer buffer. An all-zero bound means "no bound".
struct TDateTimePickerData {
  SYSTEMTIME value;
  SYSTEMTIME max;
  SYSTEMTIME min;
};
#pragma pack(pop)
static_assert(sizeof(TDateTimePickerData) == 48);

class TDateTimePicker : public TControl {
 public:
  TDateTimePicker(TWindow* parent, int id, const char* title, int x, int y, int w, int h, TModule* module = nullptr);
  // Bound to the control `resourceId` of the parent dialog's template.
  TDateTimePicker(TWindow* parent, int resourceId, TModule* module = nullptr);

  const char* GetClassName() const { return "SysDateTimePick32"; }

  // Milliseconds come back 0; the day of the week is filled in.
  void GetTime(SYSTEMTIME& time) const;
  // False, and nothing changes, for a time that is not a calendar time
  // (month 13, 31 April, hour 24, ...) or lies outside the years 1601 to
  // 9999. A time outside the range is held to the nearest bound (true).
  // The day of the week and the milliseconds are not read.
  bool SetTime(const SYSTEMTIME& time);
  // The picker's format letters: d dd ddd dddd, M MM MMM MMMM, y yy yyy
  // yyyy, h hh (12-hour) H HH (24-hour), m mm, s ss, t tt (AM/PM), and
  // 'quoted text'; two quotes give one. Other ASCII letters outside quotes,
  // an unterminated quote, no field at all or an empty text: false, and
  // the old format stays. Narrow text in the interface code page.
  bool SetFormat(const char* format);
  // A bound the picker does not have comes back all zero.
  void GetRange(SYSTEMTIME& min, SYSTEMTIME& max) const;
  // An all-zero bound removes that bound. False, and nothing changes, when
  // a bound is not a calendar time or the minimum is later than the
  // maximum. The value is then held to the new range.
  bool SetRange(const SYSTEMTIME& min, const SYSTEMTIME& max);
  // The buffer is a TDateTimePickerData. Get: the value into the buffer,
  // then the picker's range from the buffer's bounds. Set: the range, then
  // the value, from the buffer (in that order, so that the old range cannot
  // cut a value the new one allows). Returns the buffer's size (48); a null
  // buffer is only sized.
  unsigned Transfer(void* buffer, TTransferDirection direction);

  // WM_NOTIFY from the picker's arrows; UDN_DELTAPOS moves the time by one
  // minute (returns 1: the arrows do nothing more), others return 0.
  virtual LRESULT EvNotify(unsigned id, NMHDR& info);
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void MakeWidget() override;

 private:
  void PushToWidget();
  SYSTEMTIME value_{};  // the value while there is no widget
  SYSTEMTIME min_{}, max_{};
  bool hasMin_ = false, hasMax_ = false;
  std::string displayFormat_;  // the toolkit's format, UTF-8; empty: by style
};

}  // namespace wl
