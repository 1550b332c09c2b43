/*
 * Turns messages into display rows and works out the order in which a list shows them.
 * AsoupListRowOf reads the station code from a message, resolves its name and joins the names of
 * its phrases into the composition text. AsoupListOrder leaves the rows where they are and returns
 * their indices, sorted by the comparison Ascends makes for the chosen column.
 */
#include "Trn_window/AsoupLists.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "Asoup_lang/AsoupFields.h"
#include "Asoup_lang/AsoupMessage.h"
#include "Se/StationIdentity.h"

namespace {

constexpr int32_t kStationField = 4;

constexpr const char* kOperationNames[20] = {
    "null", "ПРИБ", "ГОТ",  "ОТПР", "ПРОС", "РАСФ", "БРОС", "ФОРМ", "ПРИЦ", "null",
    "ИНД",  "ПРОС", "ОТЦ",  "КОРР", "null", "null", "ОБР",  "ВКЛ",  "РАЗ",  "null",
};

// Unsigned bytes, as the station names are compared.
bool BytesLess(const std::string& a, const std::string& b) {
  // Plain char may be signed, and then bytes from 0x80 up would sort before the Latin letters and
  // digits.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// a before b in the ascending order of `column`.
bool Ascends(const AsoupListRow& a, const AsoupListRow& b, int column) {
  switch (column) {
    case 0:
      return a.time < b.time;
    case 1:
      // Rows with a known station come first in ascending order, by name and then code; unknown
      // ones follow by code alone.
      if (a.stationKnown != b.stationKnown) return a.stationKnown;
      if (a.stationKnown) {
        if (a.stationName != b.stationName) return BytesLess(a.stationName, b.stationName);
        return a.stationCode < b.stationCode;
      }
      return a.stationCode < b.stationCode;
    case 2:
      if (a.phraseCount != b.phraseCount) return a.phraseCount < b.phraseCount;
      return a.composition < b.composition;
    // Any other column finds all rows equal, so the stable sort keeps the order they came in.
    default:
      return false;
  }
}

}  // namespace

const char* AsoupOperationName(int32_t code) {
  return code >= 0 && code < 20 ? kOperationNames[code] : "null";
}

AsoupListRow AsoupListRowOf(const AsoupMessage& message, int32_t time) {
  AsoupListRow row;
  row.time = time;
  row.stationCode = std::atoi(message.FieldText(kStationField).c_str());
  row.stationKnown = row.stationCode > 0 && !StationNumbersOfCode(row.stationCode).empty();
  if (row.stationKnown) {
    row.stationName = StationDisplayName(row.stationCode);
  } else {
    char text[32];
    // An unknown station shows its code padded to four digits: 57 gives "-- 0057 --".
    std::snprintf(text, sizeof text, "-- %04d --", row.stationCode);
    row.stationName = text;
  }
  row.composition = "ЮС";
  for (const auto& phrase : message.phrases) {
    row.composition += ", ";
    if (const char* name = AsoupFieldName(phrase->code)) row.composition += name;
  }
  row.phraseCount = static_cast<int32_t>(message.phrases.size());
  return row;
}

std::vector<size_t> AsoupListOrder(const std::vector<AsoupListRow>& rows, int column, int direction) {
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Descending order swaps the arguments instead of reversing the result, so equal rows keep their
  // incoming order both ways.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return direction < 0 ? Ascends(rows[b], rows[a], column) : Ascends(rows[a], rows[b], column);
  });
  return order;
}
