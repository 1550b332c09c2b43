/*
 * Composes the tip texts for threads of the graph and for an event being dragged. ComposeThreadTip
 * finds a thread by its id, chooses one builder by the thread's kind and joins the numbered parts
 * the builder filled, so the index a builder writes to decides where its text appears. DragTipText
 * works apart from that path and writes into a caller's buffer. Wording comes from the resource
 * packs; pack texts used as formats go through Format or TimeFormat first, which fall back to a
 * built-in format when the pack's conversions do not suit the values.
 */
#include "HemWindow/HemThreadTips.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemThreadDebug.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningTexts.h"
#include "Se/StationNames.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// The tip's texts in the packs.
constexpr uint32_t kTextTipAccountIncluded = 12604, kTextTipAccountExcluded = 12605, kTextTipAccountCategory = 12606;
constexpr uint32_t kTextTipLonelyLoco = 12694;
constexpr uint32_t kTextTipAsoupDeparture = 12695, kTextTipAsoupArrival = 12696, kTextTipAsoupPass = 12697,
                   kTextTipAsoupFormed = 12698, kTextTipAsoupDisformed = 12699;
constexpr uint32_t kTextTipAsoupPlaces = 12700;  // "%d", "%d": the two places
constexpr uint32_t kTextTipAsoupHead = 12701, kTextTipNormDaily = 12703, kTextTipIndex = 12704;
constexpr uint32_t kTextTipWeightHead = 12705, kTextTipWeight = 12706;  // "%d"
constexpr uint32_t kTextTipLengthHead = 12707, kTextTipLength = 12708;  // "%d"
constexpr uint32_t kTextTipLate = 12715, kTextTipEarly = 12716;
// strftime formats of the lateness with hours and without; the lateness
// that cannot be broken down.
constexpr uint32_t kTextTipLateHours = 12717, kTextTipLateMinutes = 12718, kTextTipLateUnknown = 12719;
constexpr uint32_t kTextTipSchedule = 12720;
constexpr uint32_t kTextTipSpeeds = 12723;  // three "%f": section, technical speed, their ratio
constexpr uint32_t kTextTipReason7101 = 12729, kTextTipReason7102 = 12725, kTextTipReason7103 = 12731,
                   kTextTipReason7104 = 12732, kTextTipReason7105 = 12730, kTextTipReason7106 = 12728,
                   kTextTipReason7107 = 12727, kTextTipReason7108 = 12733, kTextTipReason7109 = 12734,
                   kTextTipReason7110 = 12726, kTextTipReason7112 = 12735, kTextTipReason7113 = 12736,
                   kTextTipReason7114 = 12737, kTextTipReason7115 = 12738, kTextTipReason7116 = 12739,
                   kTextTipReason7117 = 12740, kTextTipReason7118 = 12741, kTextTipReason7119 = 12742;
constexpr uint32_t kTextTipStationOff = 12744;
constexpr uint32_t kTextTipPseudo = 12745, kTextTipPseudoPlace = 12746;  // "%d"
constexpr uint32_t kTextDragShifted = 12747, kTextDragAtPair = 12748, kTextDragStation = 12749, kTextDragSpan = 12750;
constexpr uint32_t kTextDragPlaces = 12751;   // "%d", "%d": the event's two places
constexpr uint32_t kTextDragMinutes = 12752;  // "%d"
constexpr uint32_t kTextDragOffSpan = 12753;
constexpr uint32_t kTextTipLocomotive = 14011, kTextTipTrainHead = 14504;

const char* const kLineEnd = "\r\n";

// A pack text whose conversions are exactly `expected` (one letter per
// conversion, "%%" aside); `fallback` otherwise, so that a text never
// meets values it was not written for.
std::string Format(uint32_t id, std::string_view expected, const char* fallback) {
  // Collects the conversion letters in order and compares them whole. For expected "dd", the text
  // "%02d / %d" is accepted, while "%d" and "%s %d" give the fallback.
  const char* text = ResourceText(id).narrow;
  if (!text) return fallback;
  std::string found;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    // Flags, width and precision, then the conversion letter.
    ++p;
    while (*p && std::strchr("-+ #0123456789.", *p)) ++p;
    // The text ended inside a conversion, for example with a lone percent sign at its end.
    if (!*p) return fallback;
    // A length modifier or a star lands here as if it were the letter: "%ld" collects "l" and is
    // refused where "d" is expected.
    found += *p;
  }
  return found == expected ? std::string(text) : std::string(fallback);
}

// A plain pack text (no conversions expected, none applied).
std::string Text(uint32_t id) { return ResourceText(id).narrow ? ResourceText(id).narrow : ""; }

// The format must already match the arguments, so pack texts come through Format. snprintf returns
// the length it wanted, not the length it wrote: for 600 characters the result is cut to the 511
// the buffer holds. A failure gives an empty string.
template <typename... Args>
std::string Printf(const std::string& format, Args... args) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
  return n < 0 ? std::string() : std::string(buffer, size_t(std::min<int>(n, int(sizeof buffer) - 1)));
}

// A strftime format: conversions of the broken-down time alone.
std::string TimeFormat(uint32_t id, const char* fallback) {
  const char* text = ResourceText(id).narrow;
  if (!text) return fallback;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    // The end of the text is tested first because strchr would find the terminator in the list and
    // accept it. Modifiers between the percent sign and the letter are refused as well.
    if (!p[1] || !std::strchr("%HMSdmYyIp", p[1])) return fallback;
    ++p;
  }
  return text;
}

// Returns an empty string for a station without a name; the callers put in their own question
// marks.
std::string TipStationName(int32_t code) {
  const char* name = StationNamesList::Instance().NameOf(code, CurrentPrimaryLanguage());
  return name && *name ? std::string(name) : std::string();
}

// The field may fill all its bytes without a terminator, so the length is bounded by its size.
std::string FixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string BlanksToDashes(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '-');
  return text;
}

// The title of a note's reason; none for 7111 and outside 7101..7120.
uint32_t ReasonText(int32_t reason) {
  // Entry i belongs to reason 7101 + i. The zero at index 10 holds the place of 7111; removing it
  // would shift every later title by one.
  static const uint32_t kTexts[20] = {
      kTextTipReason7101, kTextTipReason7102, kTextTipReason7103, kTextTipReason7104, kTextTipReason7105,
      kTextTipReason7106, kTextTipReason7107, kTextTipReason7108, kTextTipReason7109, kTextTipReason7110,
      0,                  kTextTipReason7112, kTextTipReason7113, kTextTipReason7114, kTextTipReason7115,
      kTextTipReason7116, kTextTipReason7117, kTextTipReason7118, kTextTipReason7119, kTextPopupSpanStop};
  constexpr int32_t kFirstReason = 7101;
  const int32_t i = reason - kFirstReason;
  return i >= 0 && i < 20 ? kTexts[i] : 0;
}

// The real threads are searched first, then the normative, then the ASOUP ones, and the first
// match wins. The cast serves the lookups alone; the result is const again.
const HemThread* FindThread(const THemGlobal& g, uint16_t thId) {
  auto& graph = const_cast<THemGlobal&>(g);
  if (const HemThread* t = graph.vReal.FindById(thId)) return t;
  if (const HemThread* t = graph.vNorm.FindById(thId)) return t;
  return graph.vASOUP.FindById(thId);
}

}  // namespace

// Gives code outside this file the conversion check of Format, which is local here.
std::string HemPackFormat(uint32_t id, std::string_view expected, const char* fallback) {
  return Format(id, expected, fallback);
}

// Appends to `text` and returns whether it did. A flag set on the thread goes before the category
// of its number, and TF_ACCOUNT goes before TF_NOTACCOUNT. Normative threads get nothing.
bool AccountingText(const THemGlobal& g, const HemThread& t, std::string& text) {
  if (t.flags_data & TF_NORM) return false;
  if (t.flags_data & TF_ACCOUNT)
    text += Text(kTextTipAccountIncluded);
  else if (t.flags_data & TF_NOTACCOUNT)
    text += Text(kTextTipAccountExcluded);
  else if (HemIsAccountingNumber(g, t.TrainNumber()))
    text += Text(kTextTipAccountCategory);
  else
    return false;
  return true;
}

void WarningMarkText(const HemThread& t, HemTipParts& p, bool oneLine) {
  const std::string separator = oneLine ? " " : kLineEnd;
  if (!t.ArrayBody || t.UsedEvents() < 1) return;
  const HemEvent& first = t.ArrayBody[0];
  // 65537: a possession (track-work window), 1: a speed warning.
  constexpr int32_t kMarkWindow = 65537, kMarkWarning = 1;
  if (first.Cat != ha_WARN_ON) {
    p[0] += Text(kTextTipMarkUnknown);
    return;
  }
  // Bit 0x4 of the first event's Ops tells a possession from a speed warning; the kind decides
  // both the formatting and the layout of the parts.
  const int32_t kind = (first.Ops & 0x4) ? kMarkWindow : kMarkWarning;
  WarningRecord w{};
  // When the pass data cannot be read, all parts stay as they were, without an error text.
  if (HemThread::GetPassInfo(t, w, 1) != 0) return;
  WarningDisplayText d{};
  FormatTrackWorkWindow(d, w, kind == kMarkWarning && oneLine);
  const auto field = [](const char* f, size_t n) { return std::string(f, strnlen(f, n)); };
  const std::string placeKind = field(d.placeKind, sizeof d.placeKind), placeName = field(d.placeName, sizeof d.placeName),
                    zone = field(d.zone, sizeof d.zone), track = field(d.track, sizeof d.track),
                    period = field(d.period, sizeof d.period);
  // The fields are data: joined here, never handed to a format.
  if (kind == kMarkWindow) {
    p[2] = placeKind + " " + placeName + ", " + zone + " " + track + " ";
    p[3] = period;
  } else {
    p[2] = placeKind + " " + placeName;
    // Parts 3 and 4 carry their own separators, because ComposeThreadTip adds line ends only to
    // parts 0 to 2.
    p[3] = track + "," + zone + separator;
    p[4] = period + separator;
  }
  p[0] = field(d.title, sizeof d.title);
  p[1] = field(d.speeds, sizeof d.speeds);
  // The order texts and the block working texts of a warning are not kept
  // by this workstation's warnings: only the comment follows.
  if (WarningHasComment(w)) p[4] += WarningCommentText(w) + separator;
}

// Each matching event overwrites p3, so the last one within `fact` is shown: formed, departure,
// arrival gives the arrival. The parameter names count from one, so the caller's p[2] arrives as
// p3 and p[3] as p4.
void AsoupStationLine(const HemThread& t, std::string& p3, std::string& p4) {
  for (int32_t i = 0; i < t.fact && t.ArrayBody; ++i) {
    const HemEvent& e = t.ArrayBody[i];
    uint32_t text = 0;
    switch (e.Cat) {
      case ha_FORMED: text = kTextTipAsoupFormed; break;
      case ha_DISFORM: text = kTextTipAsoupDisformed; break;
      case ha_STOP: text = kTextTipAsoupArrival; break;
      case ha_START: text = kTextTipAsoupDeparture; break;
      case ha_THROUGH: text = kTextTipAsoupPass; break;
      default: continue;
    }
    std::string name = TipStationName(e.ESR);
    p3 = Text(text) + (name.empty() ? "???" : name) + " ";
    const time_t moment = e.Moment;
    struct tm local {};
    char when[40];
    if (localtime_r(&moment, &local) && std::strftime(when, sizeof when, "%H:%M %d.%m.%Y", &local) > 0)
      p3 += when;
    else
      p3 += "??:?? ??.??.????";
    if (e.Waynum != 0) p4 = Printf(Format(kTextTipAsoupPlaces, "dd", "%d - %d"), int(e.Park), int(e.Waynum));
  }
}

void RealThreadTipText(const THemGlobal& g, const HemThread& t, HemTipParts& p, bool& warned) {
  const int32_t number = t.TrainNumber();
  const bool asoup = t.flags_data & TF_ASOUP;
  // Number 0 yields only the unknown-unit text; index, weight, lateness and warnings are skipped,
  // but the speeds at the end may still follow.
  if (number == 0) {
    p[0] = Text(kTextUnitUnknown);
  } else {
    if (asoup) p[0] = Text(kTextTipAsoupHead);
    p[0] += Text(kTextTipTrainHead) + t.GetCaption(80, false, false);
    if (t.flags_data & TF_NORM) {
      p[0] += Text(kTextTipNormDaily);
    } else {
      p[0] += " " + Text(kTextTipIndex) + BlanksToDashes(FixedText(t.ident.index, sizeof t.ident.index));
      // A zero weight or length is left out rather than shown as 0.
      if (t.ident.WeightBrutto != 0)
        p[1] += Text(kTextTipWeightHead) + Printf(Format(kTextTipWeight, "d", "%d"), int(t.ident.WeightBrutto));
      if (t.ident.CondLen != 0)
        p[1] += Text(kTextTipLengthHead) + Printf(Format(kTextTipLength, "d", "%d"), int(t.ident.CondLen));
    }
    // Lateness: the minutes broken down as a duration.
    const int64_t late = int64_t(t.ComingLate) * 60;
    if (late != 0) {
      p[3] = Text(late > 0 ? kTextTipLate : kTextTipEarly);
      // The sign is already told by the wording, so the magnitude is broken down. gmtime_r is used
      // because the value is a duration, which a local time zone would shift. A ComingLate of -75
      // becomes 4500 seconds and gives 01:15 with the early text; 7 has no hours and gives 07 by
      // the fallback format.
      const time_t span = time_t(late < 0 ? -late : late);
      struct tm parts {};
      char buffer[80];
      if (gmtime_r(&span, &parts)) {
        const std::string format =
            parts.tm_hour == 0 ? TimeFormat(kTextTipLateMinutes, "%M") : TimeFormat(kTextTipLateHours, "%H:%M");
        // strftime returns 0 when it wrote nothing usable, and the buffer must not be read then.
        if (std::strftime(buffer, sizeof buffer, format.c_str(), &parts) > 0) p[3] += buffer;
      } else {
        p[3] += Text(kTextTipLateUnknown);
      }
    }
    AccountingText(g, t, p[3]);
    if (t.flags_data & TF_DISPRASP) p[3] += Text(kTextTipSchedule);
    // The flag alone is not enough: `warned` is set only when the warning record was found as
    // well.
    if (t.flags_data & TF_WARNED) {
      HemWarningRecord w;
      if (HemMarkWarning(g, t, w)) {
        p[3] += Printf(Format(kTextSpeedLimit, "d", "%d"), int(w.speedPassenger));
        if (!w.comment.empty()) {
          p[3] += kLineEnd;
          p[4] += w.comment;
        }
        warned = true;
      }
    }
    // ASOUP threads use part 2 for the station line, so they leave before the speeds, which go
    // into the same part.
    if (asoup) {
      AsoupStationLine(t, p[2], p[3]);
      return;
    }
  }
  // Requiring a nonzero sum_T_move guards the division for the technical speed. With sum_L 60000,
  // sum_T_move 3600 and sum_T_stop 1200, the section speed is 216000 / 4800 = 45, the technical
  // speed 60 and the ratio 0.75.
  if ((t.flags_data & TF_CALCED) && t.sum_L != 0 && t.sum_T_move != 0) {
    const double total = double(t.sum_T_move) + double(t.sum_T_stop);
    const double section = total != 0 ? t.sum_L * 3.6 / total : 0;
    const double technical = t.sum_L * 3.6 / t.sum_T_move;
    const double ratio = technical != 0 ? section / technical : 0;
    p[2] = Printf(Format(kTextTipSpeeds, "fff", "%.1f %.1f %.2f"), section, technical, ratio);
  }
}

void ContextNoteTipText(const THemGlobal& g, const HemThread& t, std::string& p1, std::string& p4) {
  HemWarningRecord w;
  if (!HemMarkWarning(g, t, w)) return;
  // For a context note, the organisation field holds the reason number that selects the title.
  if (const uint32_t title = ReasonText(w.organisation)) p1 = Text(title);
  p4 += w.comment;
  // Without a title the comment moves up to the first part, so the tip does not begin with a gap.
  if (p1.empty()) {
    p1 = p4;
    p4.clear();
  }
}

void StationStateTipText(const HemThread& t, std::string& p1, std::string& p2) {
  if (!t.ArrayBody || t.UsedEvents() < 1) return;
  const std::string name = TipStationName(t.ArrayBody[0].ESR);
  p1 = Text(kTextTuConfirmTitle) + (name.empty() ? "???" : name);
  for (int32_t i = 0; i < t.fact; ++i)
    if (t.ArrayBody[i].Cat == ha_STAT_OFF) p2 = Text(kTextTipStationOff);
}

// Waynum is always shown, Park only when it is not 0.
void StationPseudoTipText(const HemThread& t, std::string& p1) {
  if (!t.ArrayBody || t.UsedEvents() < 1) return;
  const HemEvent& e = t.ArrayBody[0];
  p1 = Printf(Format(kTextTipPseudo, "d", "%d"), int(e.Waynum));
  if (e.Park != 0) p1 += Printf(Format(kTextTipPseudoPlace, "d", "%d"), int(e.Park));
}

// The width depends on the first three parts alone, in the units `measure` returns; later parts
// are not taken into account.
int32_t FitTipWidth(const std::string& p1, const std::string& p2, const std::string& p3,
                    const std::function<int32_t(const std::string&)>& measure) {
  return std::max({measure(p1), measure(p2), measure(p3)});
}

// `out` is cleared before anything else, so a false return leaves an empty tip. True means the
// thread was found and its kind is known, not that there is text: a warning mark without events
// can still give an empty one.
bool ComposeThreadTip(const THemGlobal& g, uint16_t thId, HemThreadTip& out) {
  out = HemThreadTip{};
  if (thId == 0) return false;
  const HemThread* t = FindThread(g, thId);
  if (!t) return false;
  HemTipParts& p = out.parts;
  // The range of PeDBA separates trains from marks, and the mark predicates are asked only for
  // values outside it.
  const bool train = t->PeDBA >= 0 && t->PeDBA <= kHighestUnitAddress;
  if (train) {
    RealThreadTipText(g, *t, p, out.warned);
    if (t->flags_data & TF_LOKOMOTIVE) p[1] += Text(kTextTipLonelyLoco);
    if (ProfileReadBool("настройка", "отладка", false))
      p[0] += Printf(std::string(" PeDBA=%lX th=%u"), static_cast<unsigned long>(uint32_t(t->PeDBA)), unsigned(t->ThId));
  } else if (t->IsWarningMark() || t->IsPossessionMark()) {
    WarningMarkText(*t, p, false);
  } else if (t->IsContextInfoMark()) {
    ContextNoteTipText(g, *t, p[0], p[3]);
  } else if (t->IsStationStateMark()) {
    StationStateTipText(*t, p[0], p[1]);
  } else if (t->IsStationPseudoPe()) {
    StationPseudoTipText(*t, p[0]);
  } else {
    return false;
  }
  // Empty parts get no line end, so they leave no blank lines.
  for (int i = 0; i < 3; ++i)
    if (!p[size_t(i)].empty()) p[size_t(i)] += kLineEnd;
  if (t->ident.numLoc[0] != 0) p[7] = kLineEnd + Text(kTextTipLocomotive) + HemLocoNumbersText(t->ident.numLoc);
  for (const std::string& part : p) out.text += part;
  // Exactly one closing line end is removed, so the tip does not end in an empty line.
  if (out.text.size() >= 2 && out.text.compare(out.text.size() - 2, 2, kLineEnd) == 0) out.text.resize(out.text.size() - 2);
  return true;
}

// `e` is the event being shown and `r` the one it is compared with; an `r` whose Cat is 0 counts
// as no reference. The buffer is emptied first and stays so if the time cannot be broken down.
void DragTipText(const HemEvent& e, const HemEvent& r, char* buffer, size_t length) {
  if (!buffer || length == 0) return;
  buffer[0] = 0;
  std::string name = TipStationName(e.ESR);
  // Half a minute is added so that cutting off the seconds rounds to the nearest minute: 12:04:40
  // shows as 12:05, 12:04:20 as 12:04.
  const time_t moment = time_t(e.Moment) + 30;
  struct tm local {};
  if (!localtime_r(&moment, &local)) return;
  std::string text = Printf(std::string("%02d.%02d.%04d   %02d:%02d\n"), local.tm_mday, local.tm_mon + 1,
                            local.tm_year + 1900, local.tm_hour, local.tm_min);
  int64_t s = 0;
  const bool station = e.IsStationEvent();
  bool spanNamed = false;
  if (station) {
    if (r.Cat != 0 && r.IsStationEvent() && r.ESR == e.ESR) {
      // Widened before subtracting, so the difference cannot overflow 32 bits.
      s = std::abs(int64_t(e.Moment) - int64_t(r.Moment));
      text += Text(s != 0 ? kTextDragShifted : kTextDragAtPair);
    } else {
      text += Text(kTextDragStation);
    }
  } else if (r.Cat == 0 || HemEventsAtSamePlace(e, r, false)) {
    text += Text(kTextDragSpan);
    const std::string first = TipStationName(e.ESR), second = TipStationName(e.Park);
    name = first.empty() && second.empty() ? std::string() : (first.empty() ? "???" : first) + " - " + (second.empty() ? "???" : second);
    spanNamed = true;
  } else {
    text += Text(kTextDragAtPair);
  }
  text += name.empty() ? std::string("????") : name;
  if (station) {
    text += Printf(Format(kTextDragPlaces, "dd", " (%d/%d)"), int(e.Park), int(e.Waynum));
    // The shift is rounded to minutes, with exactly half going down: 95 seconds give 2, 90 give 1.
    if (s > 0) text += Printf(Format(kTextDragMinutes, "d", ", %d"), int(s / 60 + (s % 60 > 30 ? 1 : 0)));
  } else if (!spanNamed) {
    text += Text(kTextDragOffSpan);
  }
  // A text that does not fit is dropped whole, never cut. The comparison is strict: a buffer of
  // 100 takes 98 characters, but not 99.
  if (text.size() + 1 < length) std::memcpy(buffer, text.c_str(), text.size() + 1);
}
