// The train identification dialog's decisions.
#include "Hem/HemIdentifyForm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "vel/CommandIds.h"

namespace {

// Text without leading digits counts as 0, and the remainder keeps the value within the four
// digits that HemIndexText has room for: "12345" becomes 2345.
unsigned PartValue(const std::string& s) { return static_cast<unsigned>(std::strtoul(s.c_str(), nullptr, 10) % 10000); }

bool NumberedTrain(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

}  // namespace

// The positions are 0 to top and then 8, with nothing between. A step up past top lands on 8 and a
// step down from 8 returns to top: with kNegabUpDown1, 3 plus 1 gives 8, and 8 minus 1 gives 3. On
// false, next is left untouched.
bool HemNegabStep(int upDownId, int pos, int delta, int& next) {
  int top = 0;
  switch (upDownId) {
    case kNegabUpDown1: top = 3; break;
    case kNegabUpDown2:
    case kNegabUpDown3: top = 6; break;
    default: return false;
  }
  if (pos > 8) return false;
  int to = pos + delta;
  if (pos == 8 && delta < 0) to = top;
  if (to < 0) return false;
  if (to > top) to = 8;
  next = to;
  return true;
}

// A dash anywhere in the text makes the dash the separator; otherwise it is a space. The third
// part takes everything after the second separator. With only one separator the result is false,
// although parts[0] is already filled.
bool HemSplitIndex(const std::string& index, HemIndexParts& parts) {
  parts = {};
  const char sep = index.find('-') != std::string::npos ? '-' : ' ';
  const size_t a = index.find(sep);
  if (a == std::string::npos) return false;
  parts[0] = index.substr(0, a);
  const size_t b = index.find(sep, a + 1);
  if (b == std::string::npos) return false;
  parts[1] = index.substr(a + 1, b - a - 1);
  parts[2] = index.substr(b + 1);
  return true;
}

std::string HemIndexText(const HemIndexParts& parts) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u %03u %04u", PartValue(parts[0]), PartValue(parts[1]) % 1000,
                PartValue(parts[2]));
  return text;
}

std::string HemIdentifyCaption(const std::string& number, const HemIdentifyMarks& marks, const HemIndexParts& parts) {
  if (number.empty()) return {};
  std::string caption = "№" + number;
  if (marks.longTrain) caption += "Д";
  if (marks.heavy) caption += "Т";
  if (marks.razr) caption += "ВМ";
  if (marks.outOfGauge) caption += "Н" + marks.code.substr(0, 4);
  static const char* const kZeros[] = {"0000", "000", "0000"};
  caption += " ";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) caption += "-";
    // Each part at most as long as its edit takes.
    caption += parts[i].empty() ? kZeros[i] : parts[i].substr(0, std::strlen(kZeros[i]));
  }
  return caption;
}

uint8_t HemIdentifyMarksByte(int32_t number, const HemIdentifyMarks& m) {
  if (number <= 999) return 0;
  return static_cast<uint8_t>((m.longTrain ? PE_Inf_Long : 0) | (m.heavy ? PE_Inf_Tagel : 0) |
                              (m.razr ? PE_Inf_Razr : 0) | (m.outOfGauge ? PE_Inf_Negab : 0));
}

bool HemIdentifyMarksEnabled(int32_t number) { return !NumberedTrain(number); }

// Returns 0 to accept, otherwise a text id. Empty parts become zeros in HemIndexText, so an index
// left blank equals the all-zero text and is refused in mode 1.
uint32_t HemIdentifyRefusal(THemGlobal& g, uint16_t ownId, int32_t number, const HemIndexParts& parts, int mode) {
  const std::string index = HemIndexText(parts);
  if (number != 0 && !g.IsIndexFree(number, index.c_str(), ownId)) return kTextIdentifyDuplicate;
  if (mode == 1 && index == "0000 000 0000") return kTextIdentifyNoIndex;
  return 0;
}

bool HemStoreIdentification(THemGlobal& g, uint16_t id, int32_t number, uint8_t marks, const std::string& index,
                            const std::string& code) {
  HemThread* t = g.vReal.FindById(id);
  if (!t) return false;
  // The changes go into a copy because HemSetIdentification compares the new identity with the one
  // still held by the thread. Fields not set here keep their values.
  HemTrainIdent ident = t->ident;
  ident.numberTrain = number;
  // Clearing the four mark bits first lets a mark be taken off, while the other bits of QZD
  // survive.
  ident.QZD = static_cast<uint8_t>((ident.QZD & ~(PE_Inf_Long | PE_Inf_Tagel | PE_Inf_Razr | PE_Inf_Negab)) | marks);
  std::memset(ident.index, 0, sizeof ident.index);
  std::memcpy(ident.index, index.data(), std::min(index.size(), sizeof ident.index - 1));
  std::memset(ident.Negabarit, 0, sizeof ident.Negabarit);
  const std::string gauge = (marks & PE_Inf_Negab) ? code.substr(0, 4) : std::string("0000");
  std::memcpy(ident.Negabarit, gauge.data(), std::min(gauge.size(), sizeof ident.Negabarit - 1));
  HemSetIdentification(*t, ident, t->PeDBA, g);
  HemRefreshThread(*t);
  return true;
}
