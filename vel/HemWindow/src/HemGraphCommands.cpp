/*
 * Edits one thread of the train graph on an operator's command and builds the command that opens a
 * reference page. A span stop is first located with HemSpanStopStart, whose result is the `start`
 * that HemRemoveSpanStop takes. The two accounting commands share three flags of the thread and
 * undo themselves when repeated. The reference command refuses a bad format or index before it
 * substitutes anything.
 */
#include "HemWindow/HemGraphCommands.h"

#include <cstdio>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemAccount.h"

bool HemIsTrainThread(const HemThread& t) {
  return t.PeDBA >= 1 && t.PeDBA <= kHighestUnitAddress && t.ident.numberTrain != 0;
}

namespace {

bool IsSpanStopBegin(uint32_t cat) { return cat == ha_SPANSTOP || cat == ha_SPANSEMASTOP; }

uint32_t CatAt(const HemThread& t, int32_t i) { return t.IsEventIndex(i) ? uint32_t(t.ArrayBody[i].Cat) : 0; }

void RemoveAccountMarks(THemGlobal& g, uint16_t thId) {
  if (HemAccount* strips = HemAccountChain(g)) strips->RemoveThread(thId);
}

}  // namespace

// A stop lies in the body as begin, end, note, so an end steps back one event and a note two. With
// the begin at 4, indexes 4, 5 and 6 give 4; -1 means that no stop is there.
int32_t HemSpanStopStart(const HemThread& t, int32_t index) {
  if (!t.ArrayBody || !t.IsEventIndex(index)) return -1;
  const uint32_t cat = CatAt(t, index);
  int32_t start = index;
  if (cat == ha_SPANSTOP_END)
    start = index - 1;
  else if (cat == ha_SPANSTOP_INFO)
    start = index - 2;
  else if (!IsSpanStopBegin(cat))
    return -1;
  return IsSpanStopBegin(CatAt(t, start)) ? start : -1;
}

int32_t HemRemoveSpanStop(HemThread& t, int32_t start) {
  if (!t.ArrayBody || !IsSpanStopBegin(CatAt(t, start))) return 0;
  int32_t n = 1;
  if (CatAt(t, start + 1) == ha_SPANSTOP_END) {
    ++n;
    if (CatAt(t, start + 2) == ha_SPANSTOP_INFO) ++n;
  }
  HemRemoveEvents(t, start, n);
  return n;
}

void HemIncludeInAccounting(THemGlobal& g, HemThread& t) {
  // Read before the flags are cleared: it marks a repeated command, which ends with none of the
  // three flags set and the thread's marks removed.
  const bool was = t.flags_data & TF_ACCOUNT;
  t.flags_data &= ~(TF_ACCOUNT | TF_NEED_ACCMARK | TF_NOTACCOUNT);
  if (was) {
    RemoveAccountMarks(g, t.ThId);
    return;
  }
  t.flags_data |= TF_ACCOUNT | TF_NEED_ACCMARK;
  HemAccountAddThread(g, t);
}

void HemExcludeFromAccounting(THemGlobal& g, HemThread& t) {
  const bool was = t.flags_data & TF_NOTACCOUNT;
  t.flags_data &= ~(TF_ACCOUNT | TF_NEED_ACCMARK | TF_NOTACCOUNT);
  if (was) {
    RemoveAccountMarks(g, t.ThId);
    return;
  }
  t.flags_data |= TF_NOTACCOUNT;
  HemAccountAddThread(g, t);
}

bool HemReferenceFormatValid(std::string_view format) {
  int strings = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 >= format.size()) return false;
    const char next = format[++i];
    if (next == 's')
      ++strings;
    else if (next != '%')
      return false;
  }
  // Exactly three, because HemAsoupReferenceCommand takes the next of its three parts at each
  // "%s".
  return strings == 3;
}

std::string HemUrlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // Unsigned, or a byte above 0x7F could turn negative and index kHex below its start; 0xD0
    // becomes "%D0".
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::optional<std::vector<std::string>> HemAsoupReferenceCommand(std::string_view format, std::string_view index) {
  if (!HemReferenceFormatValid(format) || index.size() != 13) return std::nullopt;
  // Characters 4 and 8 are separators and are skipped: "1234-567-8901" gives 1234, 567 and 8901.
  const std::string parts[3] = {HemUrlEncode(index.substr(0, 4)), HemUrlEncode(index.substr(5, 3)),
                                HemUrlEncode(index.substr(9, 4))};
  // The format was checked: "%s" takes the parts in order, "%%" is one '%'.
  std::string address;
  int next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      address += format[i];
      continue;
    }
    const char c = format[++i];
    address += c == 's' ? parts[next++] : std::string(1, '%');
  }
  return std::vector<std::string>{"xdg-open", address};
}
