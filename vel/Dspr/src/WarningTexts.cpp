/*
 * Turns a warning record into readable text: the fixed fields of a display structure, a line in
 * aligned columns, a phrase about the neighbouring main track and the two ends of a span. The
 * stations of the record choose the layout. Two stations mean a span with positions in metres; one
 * means a station, where the same distance fields hold a track number or the database address of
 * an object; none means a record without a place. The functions that take a text by reference
 * append to it and keep what it already holds.
 */
#include "Dspr/WarningTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Dspr/ApproachMarks.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "wl/lang.h"
#include "wl/uicp.h"

namespace {
// Gate for the three neighbour-track functions. Only ways 1 and 2 pass, because OtherMainWay knows
// just this pair and would answer 1 for any way other than 1.
bool WindowOnMainWay(const WarningRecord& record) {
  return IsTrackWorkWindow(record) && (record.Way == 1 || record.Way == 2) && WarningHasPlace(record);
}
int32_t OtherMainWay(const WarningRecord& record) { return record.Way == 1 ? 2 : 1; }
}  // namespace

// Splits the decimal digits: all but the last three are kilometres, the next one is the picket,
// and the last two are dropped. 12300 gives 12 km picket 3. A three-digit 300 first becomes 0300,
// so the kilometre part is 0 and not empty.
std::string KilometreText(int32_t position) {
  std::string digits = std::to_string(position);
  if (digits.size() < 3) return "0.0";
  if (digits.size() == 3) digits.insert(0, "0");
  const size_t split = digits.size() - 3;
  return digits.substr(0, split) + Cp1251ToUi("км ") + digits[split] + Cp1251ToUi("пк");
}

std::string MetresAsKm(int32_t metres) {
  char text[32];
  // The width of 5 pads on the left, so 12300 becomes " 12.3" with a leading space.
  std::snprintf(text, sizeof text, "%5.1f", metres / 1000.0);
  return text;
}

// Gives the number of the other main track when bit 0x20 is clear, otherwise 0. A window on way 1
// without the bit gives 2. Zero also covers records that are no main-track window.
int32_t WindowOtherTrackNoRegular(const WarningRecord& record) {
  if (!WindowOnMainWay(record) || (record.Flags & 0x20) != 0) return 0;
  return OtherMainWay(record);
}

int32_t WindowOtherTrackNoIrregular(const WarningRecord& record) {
  if (!WindowOnMainWay(record) || (record.Flags & 0x40) != 0) return 0;
  return OtherMainWay(record);
}

void WarningAutoBlockText(const WarningRecord& record, std::string& text) {
  if (!WindowOnMainWay(record)) return;
  char head[48];
  std::snprintf(head, sizeof head, "АБ по %d гл. пути ", OtherMainWay(record));
  text += head;
  // The two bits are independent and give four states: 0x20 alone is the regular direction, 0x40
  // alone the irregular one, both set means both directions, and neither means not working at all.
  const bool regular = (record.Flags & 0x20) != 0, irregular = (record.Flags & 0x40) != 0;
  const char* state = regular   ? (irregular ? "работает в обоих направлениях" : "работает в правил. направл.")
                      : irregular ? "работает в НЕПРАВИЛ. направл."
                                  : "НЕ РАБОТАЕТ в обоих направлениях";
  text += Cp1251ToUi(state);
}

namespace {

// A bounded copy into a fixed field, always terminated.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  // One byte is kept back for the terminator, so a longer text is cut to N - 1 bytes.
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

// The game time is read as seconds of time_t and shown in the local time zone. If the conversion
// fails the result is an empty string. The formatted text has to fit in 31 bytes plus its
// terminator.
std::string TimeText(int32_t gameTime, const char* format) {
  const time_t t = gameTime;
  struct tm parts {};
  char text[32] = "";
  if (localtime_r(&t, &parts)) std::strftime(text, sizeof text, format, &parts);
  return text;
}

bool OpenEnded(int32_t end) { return end == 0 || end == kWarningUntilCancelled; }

// A fixed text field as a string, never past its width.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  // A field filled to its full width has no terminating zero, so the length must be bounded by the
  // width.
  return std::string(field, strnlen(field, N));
}

// A name without its last character (the station digit of an object name).
std::string WithoutLast(const std::string& name) { return name.empty() ? name : name.substr(0, name.size() - 1); }

// 12300 -> "12.03": the third digit from the end (the picket) takes the
// place of the last, a point takes its own place; the tens stay.
std::string ProtocolPosition(int32_t metres) {
  std::string d = std::to_string(metres);
  if (d.size() < 3) return d;
  const size_t k = d.size() - 3;
  // The picket digit must be copied before the point overwrites it. 300 becomes ".03"; a number
  // shorter than three digits is returned unchanged.
  d[k + 2] = d[k];
  d[k] = '.';
  return d;
}

// Normalising first lets a station given by its number and one given by its code lead to the same
// short name.
std::string StationShort(int32_t station) { return StationShortName(NormalizeStationToNumber(station)); }

}  // namespace

// Fills one display structure. The flag bits record the case: 0x01 a station, 0x02 a record
// without a first station, 0x04 an end time earlier than the current game time, 0x08 a track work
// window. noTitle drops the title of speed limits only; a window gets its title regardless.
void FormatTrackWorkWindow(WarningDisplayText& out, const WarningRecord& r, bool noTitle) {
  // Branches below fill only the fields they need, so the zeroing is what makes the others read as
  // empty text.
  std::memset(&out, 0, sizeof out);
  if (r.TimeEnd < (*kGameClockSlot).CurrentGameTime()) out.flags |= 0x04;
  char text[96];
  if (!IsTrackWorkWindow(r)) {
    if (!noTitle) Put(out.title, Cp1251ToUi("ОГРАНИЧЕНИЕ СКОРОСТИ:"));
    // A record without a place shows the passenger speed alone.
    if (WarningHasPlace(r))
      std::snprintf(text, sizeof text, "пас.-%3dкм/ч гр.-%3dкм/ч ЭЛС-%3dкм/ч", qz::Value(r.Vpas), qz::Value(r.Vgr),
                    qz::Value(r.Vels));
    else
      std::snprintf(text, sizeof text, "пас.-%3dкм/ч", qz::Value(r.Vpas));
    Put(out.speeds, Cp1251ToUi(text));
  } else {
    Put(out.title, Cp1251ToUi("ОКНО службы ") + ResourceText(static_cast<uint32_t>(r.Org)).narrow);
    out.flags |= 0x08;
  }
  std::string period = TimeText(r.TimeStart, "C %H:%M %d.%m.%y  До ");
  period += OpenEnded(r.TimeEnd) ? Cp1251ToUi("отмены") : TimeText(r.TimeEnd, "%H:%M %d.%m.%y");
  Put(out.period, period);

  // Both stations must be tested before the single-station branch, which would otherwise take
  // spans too.
  if (r.EsrOne != 0 && r.EsrTwo != 0) {
    Put(out.placeKind, Cp1251ToUi("Перегон"));
    const char* pair = StationPairText(r.EsrOne, r.EsrTwo);
    Put(out.placeName, pair ? pair : "");
    std::string zone;
    // A zero start is the beginning of the span, and two zeros mean the whole of it.
    if (r.DistanceFrom != 0) {
      zone = KilometreText(r.DistanceFrom);
    } else if (r.DistanceTo == 0) {
      zone = Cp1251ToUi("На весь перегон");
    } else {
      zone = Cp1251ToUi("От начала");
    }
    // Widened: two zone ends 2^31 apart must not wrap.
    const int64_t length = std::abs(int64_t{r.DistanceTo} - int64_t{r.DistanceFrom});
    // The end is added only when it lies at least 100 m from the start. 12300 to 14500 shows both
    // ends, while 12300 to 12350 shows just 12 km picket 3. With an end of 0 the distance is the
    // start itself, so 12300 runs to the end of the span.
    if ((r.DistanceFrom != 0 || r.DistanceTo != 0) && length > 99)
      zone += " - " + (r.DistanceTo != 0 ? KilometreText(r.DistanceTo) : Cp1251ToUi("До конца"));
    Put(out.zone, zone);
    Put(out.track, Cp1251ToUi("По ") + (r.Way != 0 ? std::string(RomanNumeral(r.Way)) + Cp1251ToUi(" гл.пути")
                                                  : Cp1251ToUi("всем путям")));
  } else if (r.EsrOne != 0) {
    out.flags |= 0x01;
    Put(out.placeKind, Cp1251ToUi("Станция"));
    const std::string name = StationDisplayName(StationValueToCode(r.EsrOne));
    Put(out.placeName, name.empty() ? Cp1251ToUi("неизвестна") : name);
    // On a station a nonzero DistanceTo is a track number and Way its park. With zero there,
    // DistanceFrom is the address of an object record instead.
    if (r.DistanceTo != 0) {
      std::string track = std::to_string(r.DistanceTo);
      if (r.Way != 0) track += Cp1251ToUi(" парка ") + std::to_string(r.Way);
      Put(out.track, track);
      Put(out.zone, Cp1251ToUi("ПО путь "));
    } else {
      obj_rec rec{};
      // The object is looked up afresh; the name stored in the warning serves only when there is
      // no address or the read fails.
      if (r.DistanceFrom != 0 && ReadObjectRecord(static_cast<recstore::DbAddr>(r.DistanceFrom), rec)) {
        Put(out.track, WithoutLast(FieldText(rec.OBJNAME)));
        const char* kind = rec.OBJ_NATURE == 1 ? "Участок " : rec.OBJ_NATURE == 2 ? "Светофор "
                           : rec.OBJ_NATURE == 4 ? "Стрелка " : "";
        Put(out.zone, Cp1251ToUi(kind));
      } else if (r.ObjName[0] != 0) {
        Put(out.track, WithoutLast(FieldText(r.ObjName)));
      }
    }
  } else {
    out.flags |= 0x02;
    Put(out.track, std::to_string(r.DistanceTo));
    if (r.IndexPE[0] != 0) Put(out.zone, FieldText(r.IndexPE));
  }
}

// Appends one line of padded columns, then a longer comment if there is one, then a rule of 76
// dashes.
void TrackWorkWindowText(const WarningRecord& r, std::string& text, int index) {
  char buffer[128];
  std::string place, zone, speed, start, end;
  const bool span = r.EsrOne != 0 && r.EsrTwo != 0;
  if (!WarningHasPlace(r)) {
    std::snprintf(buffer, sizeof buffer, "%4ld <%13s>", static_cast<long>(r.DistanceTo), FieldText(r.IndexPE).c_str());
    place = buffer;
  } else if (!span) {
    std::snprintf(buffer, sizeof buffer, "ст.%-14s", StationShort(r.EsrOne).c_str());
    place = buffer;
    obj_rec rec{};
    if (r.DistanceFrom != 0 && ReadObjectRecord(static_cast<recstore::DbAddr>(r.DistanceFrom), rec)) {
      // Object nature 1 is worded as a track when DistanceTo is set and as a section otherwise.
      const char* kind = rec.OBJ_NATURE == 1 ? (r.DistanceTo != 0 ? "ПО путь" : "участок")
                         : rec.OBJ_NATURE == 2 ? "светофор"
                         : rec.OBJ_NATURE == 4 ? "стрелка"
                                               : "";
      zone = std::string(kind) + " " + WithoutLast(FieldText(rec.OBJNAME));
    }
  } else {
    std::snprintf(buffer, sizeof buffer, "%10s-", StationShort(r.EsrOne).c_str());
    place = buffer;
    std::snprintf(buffer, sizeof buffer, "%10s", StationShort(r.EsrTwo).c_str());
    place += buffer;
    if (r.DistanceFrom == 0 && r.DistanceTo == 0) {
      zone = "весь перегон    ";
    } else {
      // Metres 12300 to 14500 on way 1 give "12.03-14.05" followed by the padded way number.
      zone = (r.DistanceFrom != 0 ? ProtocolPosition(r.DistanceFrom) : std::string("от нач.")) + "-" +
             (r.DistanceTo != 0 ? ProtocolPosition(r.DistanceTo) : std::string("до кон."));
    }
    if (r.Way != 0) {
      std::snprintf(buffer, sizeof buffer, "%2dгп", qz::Value(r.Way));
      zone += buffer;
    } else {
      zone += "ВСгп";
    }
  }
  if (IsTrackWorkWindow(r)) {
    speed = "ОКНО";
  } else {
    std::snprintf(buffer, sizeof buffer, "пас. %4d", qz::Value(r.Vpas));
    speed = buffer;
  }
  // Without a place both times stay empty and their columns are printed as blanks.
  if (WarningHasPlace(r)) {
    start = TimeText(r.TimeStart, "%d.%m-%H:%M");
    end = OpenEnded(r.TimeEnd) ? std::string("до отмены") : TimeText(r.TimeEnd, "%d.%m-%H:%M");
  }
  char line[256];
  std::snprintf(line, sizeof line, "%-21s %-20s %4s %11s %-11s #%d\n", place.c_str(), zone.c_str(), speed.c_str(),
                start.c_str(), end.c_str(), index);
  text += line;
  // The size counts a terminating zero, so a comment is printed from 15 bytes of text upwards.
  if (WarningCommentSize(r) > 15) {
    std::string comment = WarningCommentText(r);
    // Only the part before the first carriage return is kept, closed with a newline; a comment
    // without one goes in whole.
    if (const size_t cr = comment.find('\r'); cr != std::string::npos) comment = comment.substr(0, cr) + "\n";
    text += "\nКомментарий:\n\n" + comment;
  }
  text += std::string(76, '-') + "\n";
}

// Builds "A( 12.3)-B( 14.5)" from ends of 12300 and 14500 metres. ends[0] belongs to stationA and
// ends[1] to stationB; a station without a name appears as question marks.
void SpanEndsText(std::string& text, int32_t stationA, int32_t stationB, const int32_t (&ends)[2]) {
  const int32_t stations[2] = {stationA, stationB};
  for (int i = 0; i < 2; ++i) {
    std::string name = StationDisplayName(StationValueToCode(stations[i]));
    if (name.empty()) name = "????";
    if (i == 1) text += "-";
    text += name + "(" + MetresAsKm(ends[i]) + ")";
  }
}
