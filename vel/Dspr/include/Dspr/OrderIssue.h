#pragma once
// What issuing and cancelling an order decide, apart from the order dialog
// that asks for them: the check of the typed date and time, the stored text
// with its heading line, the confirmed transmission time, and the record of
// a cancelled order.
#include <cstdint>
#include <string>
#include <string_view>

#include "Dspr/DsprOrders.h"

// The date and time fields of the order dialog, as typed.
struct OrderDateFields {
  std::string hour, minute, day, month, year;
};

enum class OrderField { None, Hour, Minute, Day, Month, Year };

struct OrderDateCheck {
  // The field to focus, None when the fields are good.
  OrderField field = OrderField::None;
  // The box's text: kTextOrderBadTime (hour, minute) or kTextOrderBadDate.
  uint32_t textId = 0;
  // With good fields: the issue time in game seconds and the heading's
  // "hh:mm dd.mm.yy".
  int32_t issueTime = 0;
  std::string stamp;
};

// Checks the fields against the game time `now`: hour 0..23 and minute
// 0..59 (as the C library reads them, a field without digits counts as 0);
// a whole date, day 1..31 and month 1..12 with the day in its month; the
// two-digit year one either side of the current one and the month the
// current one or one of the two before it (across the turn of the year).
OrderDateCheck CheckOrderDate(const OrderDateFields& fields, int32_t now);

// Removes every character of `set` from `text`.
void RemoveChars(std::string& text, std::string_view set);

// The stored text: "hh:mm dd.mm.yy  <number text>\r\n" and the editor's
// text, without "<", ">" and "?".
std::string StoredOrderText(const std::string& stamp, std::string_view numberText, std::string_view editorText);

// A confirmed transmission time: two digits, ":" and two digits (any
// digits), followed by anything.
bool IsConfirmedTime(std::string_view text);

// The record of the last order once cancelled: `cancelled` 1 and `note`
// after its text. The note is always stored whole; the order's text before
// it is cut to leave room for it in the 800 bytes.
DsprOrderRecord CancelledOrder(const DsprOrderRecord& record, std::string_view note);
