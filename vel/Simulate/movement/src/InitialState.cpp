/*
 * Turns the lesson's text file of trains, wagon groups and crews into records of the store, and
 * also keeps a separate table of layout extensions read from bytes. ReadInitialMovement gets the
 * path from the profile, and ReadInitialMovementFile hands each description line to a reader
 * chosen by its letter. A unit's header is parsed, its members are read, it is placed, and then
 * its record is written and its first events are set. The line being read and an error flag are
 * shared through the game slot: hard errors stop the start at once, recorded ones when the file
 * has been read.
 */
#include "movement/InitialState.h"

#include "PultExtFields.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Hem/HemIntake.h"
#include "Info/TextHelpers.h"
#include "movement/DepotHelpers.h"
#include "movement/Hump.h"
#include "Se/Adjacency.h"
#include "Se/Signals.h"
#include "Se/o_base.h"
#include "Se/SimulationServices.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Spy/Occupancy.h"
#include "Se/composition/StationLoading.h"
#include "UnitStore.h"
#include "movement/Locomotives.h"
#include "movement/MovementCycle.h"
#include "movement/MovementServices.h"
#include "movement/Wagons.h"
#include "movement/Yards.h"
#include "platform/codepage.h"
#include "SharedSourceFiles/StationRoles.h"
#include "Se/StationIdentity.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/TextFileReader.h"
#include "qzlib/autorestart.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "qzlib/Packed.h"
#include "qzlib/GameSlots.h"

using recstore::DbAddr;

namespace {

// The longest line of the file, without its line end.
constexpr int kMaxLineLength = 199;

// What this file keeps of the game in hand.
struct InitialStateGame {
  // Set when an error went to dvig.err but reading went on; tested once, after the last line, so
  // that one start can collect several such errors.
  bool dvigErrRecorded = false;
  // The latest line in its compacted form. ReadUnit puts the header line back here once the
  // members are read, so that later errors quote the header and not the closing brace.
  std::string currentLine;
};
constinit const GameSlot<InitialStateGame> kInitialStateGameSlot("initial movement state");
InitialStateGame& Game() { return *kInitialStateGameSlot; }

int32_t ClockNow() { return GameClock::Instance().Now(); }

// The file's line with blanks, tabs and the line end removed.
std::string Compact(const char* raw) {
  std::string out;
  // Blanks inside names go too: "North Hump" becomes "NorthHump", so a name from the file can be
  // compared with a stored one only after that one is compacted as well.
  for (const char* p = raw; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') out.push_back(*p);
  return out;
}

// The line being read, for the hard errors that quote it.

// A hard error: the line to dvig.err, then the end of the start with the
// message. The automatic restart is disarmed first: the same lesson would
// stop the next instance in the same way.
[[noreturn]] void LessonStop(const std::string& message) {
  // With no line in hand nothing is written to dvig.err, and the message reaches SystemFailure
  // alone.
  if (!Game().currentLine.empty()) AppendDvigErr(message + " Строка: " + Game().currentLine);
  AutoRestart::Instance().SetArmed(false);
  SystemFailure(message);
}

// The arguments go to snprintf as they are, so strings must be passed as c_str() and the types
// must match the format. Text beyond 599 characters is cut.
template <typename... Args>
[[noreturn]] void LessonStopF(const char* format, const Args&... args) {
  char text[600];
  std::snprintf(text, sizeof text, format, args...);
  LessonStop(text);
}

// The next line of the file, compacted; false at the end. A line longer
// than the file allows is a hard error rather than two lines.
bool NextLine(TextFileReader& reader, std::string& line) {
  // Room for 199 characters, the line end and the closing zero.
  char buffer[kMaxLineLength + 2];
  if (!reader.ReadLine(buffer, sizeof buffer, false)) return false;
  const size_t n = std::strlen(buffer);
  // A full buffer that does not end in a line end means that the line goes on. A line of 199
  // characters with its line end also fills the buffer, but passes.
  if (n == sizeof buffer - 1 && buffer[n - 1] != '\n' && !reader.AtEnd()) {
    Game().currentLine = Compact(buffer);
    LessonStopF("%sСтрока длиннее %d символов", reader.Report().c_str(), kMaxLineLength);
  }
  line = Compact(buffer);
  Game().currentLine = line;
  Mprintf("Загрузка поездов - %3d%%", reader.Progress());
  return true;
}

// Used in two ways: to find the next description in the file, and inside a member list to notice
// that the closing brace was left out.
bool IsDescriptionLine(const std::string& line) {
  return line.size() >= 2 && line[1] == ':' && UnitKindByLetter(line[0]) >= 0;
}

bool AllDigits(std::string_view token) {
  // An empty token is not a number, so a field left out of a line is refused by the callers. A
  // sign is refused too: "-5" is false.
  if (token.empty()) return false;
  for (char c : token)
    if (c < '0' || c > '9') return false;
  return true;
}

// Fields split at single commas.
class Fields {
 public:
  // Holds a view, not a copy: the text must outlive this object and the fields it gives out.
  explicit Fields(std::string_view text) : rest_(text) {}
  std::string_view Next() {
    const size_t at = rest_.find(',');
    const std::string_view field = rest_.substr(0, at);
    // After the last field the rest is empty, so further calls give empty fields rather than fail:
    // "a,,b" gives "a", "", "b" and then "" each time.
    rest_ = at == std::string_view::npos ? std::string_view() : rest_.substr(at + 1);
    return field;
  }

 private:
  std::string_view rest_;
};

// Copies a token into a text field: a hard error when it does not fit.
template <size_t N>
void CopyField(char (&field)[N], std::string_view token, const char* what, int32_t number) {
  // A token of exactly N characters is refused as well, because the field must keep one byte for
  // its ending zero.
  if (token.size() >= N)
    LessonStopF("Вводные поезда %d: %s \"%s\" длиннее %d символов", number, what, std::string(token).c_str(),
                static_cast<int>(N - 1));
  std::memset(field, 0, N);
  qz::CopyView(field, token);
}

// "dddd-ddd-dddd" (a two-digit middle group padded): the three groups
// separated by blanks, or false.
bool ParseIndex(std::string_view token, char (&out)[14]) {
  // Cleared first, so a refused token leaves an empty index. ParseInitialUnitLine may go on after
  // that for kind 8, whose index may be left out.
  std::memset(out, 0, sizeof out);
  const size_t a = token.find('-');
  if (a == std::string_view::npos) return false;
  const size_t b = token.find('-', a + 1);
  if (b == std::string_view::npos) return false;
  const std::string_view g1 = token.substr(0, a), g2 = token.substr(a + 1, b - a - 1), g3 = token.substr(b + 1);
  if (g1.size() != 4 || !AllDigits(g1) || (g2.size() != 3 && g2.size() != 2) || !AllDigits(g2) || g3.size() != 4 ||
      !AllDigits(g3))
    return false;
  // "1234-56-7890" becomes "1234 056 7890": 13 characters, which with the zero left by the memset
  // fill the 14 bytes of out.
  const std::string text = std::string(g1) + " " + (g2.size() == 2 ? "0" : "") + std::string(g2) + " " + std::string(g3);
  std::memcpy(out, text.data(), text.size());
  return true;
}

// "hh:mm:ss" as seconds of the day; -1 when it is not that.
int32_t TimeOfDay(std::string_view text) {
  int h = -1, m = -1, s = -1;
  char tail = 0;
  const std::string t(text);
  // The %c catches anything after the seconds: a result of 3 means that the text ended there,
  // while "08:30:00x" gives 4 and is refused. "08:30:00" gives 8 * 3600 + 30 * 60 = 30600.
  if (std::sscanf(t.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3) return -1;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return -1;
  return h * 3600 + m * 60 + s;
}

DbAddr ObjectNamed(const std::string& name) { return o_base(name, true).Address(); }

std::string NameOf(DbAddr object) { return o_base(object).BaseName(); }


void WriteUnit(DbAddr at, const recstore::PeRec& r) { WriteUnitRecord(at, r); }

// Creates a member record of the unit's WL_SET after its last member.
DbAddr AppendMember(DbAddr unit, int type, const void* image, size_t size) {
  StoreTolerance hold;
  DbAddr at = 0;
  // The new record's address is kept because the steps that follow move the store's current
  // record.
  if (recstore::CreateRecord(type, image, size) != recstore::kOk || recstore::GetCurrentRecord(&at) != recstore::kOk)
    return 0;
  if (recstore::SetCurrentOwner(recstore::WL_SET, unit) != recstore::kOk) return 0;
  // Moves to the end of the set, so that members keep the order of their lines in the file. The
  // new record is then made current again, since Connect works on the current one.
  recstore::LastMember(recstore::WL_SET);
  if (recstore::SetCurrentRecord(at) != recstore::kOk || recstore::Connect(recstore::WL_SET) != recstore::kOk) return 0;
  return at;
}

// A hit also makes the found record the current one, so a caller that needs its own current record
// must set it again afterwards.
bool KeyExists(int field, int32_t number) {
  StoreTolerance hold;
  return recstore::FindKey(field, number) == recstore::kOk;
}

void ReadCrewLine(std::string_view text) {
  Fields f(text);
  const std::string_view lok = f.Next(), driver = f.Next(), driverNo = f.Next(), assistant = f.Next(),
                         assistantNo = f.Next();
  const LessonNumber number = ReadLessonNumber(lok, 0, INT32_MAX);
  // The two personnel numbers are held to INT16_MAX because they are stored in 16-bit fields
  // below.
  const LessonNumber tnm = ReadLessonNumber(driverNo, 0, INT16_MAX), tnp = ReadLessonNumber(assistantNo, 0, INT16_MAX);
  if (!number.inRange || !tnm.inRange || !tnp.inRange)
    LessonStopF("Бригада локомотива %s: число вне допустимого диапазона", std::string(lok).c_str());
  // A crew without both numbers is skipped without an error; the names are not looked at.
  if (tnm.value == 0 || tnp.value == 0) return;
  recstore::LbrRec crew{};
  CopyField(crew.FIOM_LBR, driver, "имя машиниста", static_cast<int32_t>(number.value));
  CopyField(crew.FIOP_LBR, assistant, "имя помощника", static_cast<int32_t>(number.value));
  crew.TNM_LBR = static_cast<int16_t>(tnm.value);
  crew.TNP_LBR = static_cast<int16_t>(tnp.value);
  crew.TIMENR_LBR = ClockNow();
  StoreTolerance hold;
  DbAddr locomotive = 0;
  // The locomotive must already be in the store when its crew line is read. If it is, the crew
  // joins its LBR_SET with the present time; if not, the crew is stored without an owner and with
  // a time of 0.
  if (recstore::FindKey(recstore::NOMER_LOK, static_cast<int32_t>(number.value)) == recstore::kOk &&
      recstore::GetCurrentRecord(&locomotive) == recstore::kOk) {
    DbAddr at = 0;
    if (recstore::CreateRecord(crew) != recstore::kOk || recstore::GetCurrentRecord(&at) != recstore::kOk) return;
    recstore::SetCurrentOwner(recstore::LBR_SET, locomotive);
    recstore::LastMember(recstore::LBR_SET);
    if (recstore::SetCurrentRecord(at) == recstore::kOk) recstore::Connect(recstore::LBR_SET);
  } else {
    crew.TIMENR_LBR = 0;
    recstore::CreateRecord(crew);
  }
}

// Decides in PlaceInitialUnit whether the start of a unit's stop may be taken from the timetable.
bool IsPassengerNumber(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

// One unit: its header line has been read.
void ReadUnit(TextFileReader& reader, const std::string& line) {
  InitialUnitLine h;
  // False here means a line that is not for a unit, which is passed over; a faulty unit line does
  // not return but ends the start.
  if (!ParseInitialUnitLine(line, h, reader)) return;
  recstore::PeRec r{};
  std::string next;
  if (!NextLine(reader, next) || next.empty() || next[0] != '{')
    LessonStopF("%sу ПЕ %d нет ни вагонов ни локомотива!!!", reader.Report().c_str(), h.number);
  DbAddr unit = 0;
  {
    // The record is created empty before the members are read, because they need an owner to join.
    // The values gather in r meanwhile and reach the store with WriteUnit.
    StoreTolerance hold;
    if (recstore::CreateRecord(r) != recstore::kOk || recstore::GetCurrentRecord(&unit) != recstore::kOk)
      LessonStopF("%sне удалось создать ПЕ %d", reader.Report().c_str(), h.number);
  }
  ReadUnitMembers(reader, unit, r);
  // What is wrong now is the unit as its header line describes it.
  Game().currentLine = line;
  // A length still at 0 means that the braces held no member that could be stored.
  if (r.LEN_PE == 0) LessonStopF("%sу ПЕ %d отсутствует описание вагонов!!!!", reader.Report().c_str(), h.number);
  PlaceInitialUnit(h, reader, r);

  const DbAddr section = h.section;
  // A unit with an appearance time is not on its section yet, so it neither registers on the haul
  // nor marks the section's state.
  if (h.appearance == 0 && section != 0) {
    if (IsHaulBlockSection(section)) {
      if (HaulBlockRegister(FirstHaulSectionBehind(r), unit) == 0) return;  // left unfinished
    }
    const int16_t index = ObjectMemoryIndex(section);
    if (index > 0) SetObjectStateByIndex(static_cast<uint16_t>(index), 1);
  }
  WriteUnit(unit, r);

  // The depot gets the unit by its address, so the record has to be written first. Such a unit has
  // no section and needs none of the events below.
  if (std::strcmp(h.when, "lokdepo") == 0) {
    if (DepotUnitEnter(h.place, static_cast<int32_t>(unit)) != 1)
      LessonStopF("%sне удалось добавить ПЕ %d в лок. депо %s!!!!", reader.Report().c_str(), h.number, h.place);
    return;
  }
  CPe view(unit);
  if (view.Direction() == 2) view.ReverseMembers();
  // Takes the record's fields again after a possible reversal, before the branches below test
  // them.
  view.Reload();
  // A unit with no section under it but one ahead is still to enter and goes to the waiting list.
  // Units that carry the number marker are kept out of it and get no event here: they appear by
  // scenario.
  if (view.G_PE == 0 && view.H_PE == 0 && view.SG_PE != 0 && (view.NOMER_PE & kPeNumberMarker) == 0) {
    AddWaitingUnit(unit, false);
  } else if (h.appearance != 0) {
    if (h.whenStatus != kWhenScenario) MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit), 3, view.TIMEG_PE, -1, -1, 0);
  } else if (h.whenStatus == kWhenMoving) {
    // The restriction ahead is worked out before the unit's first event is queued. Standing units
    // take the last branch and go to ArmRunaway instead.
    LimitToNextRestriction(view, false);
    MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit), 6, view.TIMEG_PE, -1, -1, 0);
  } else {
    ArmRunaway(view);
  }
  // Reported for sections inside stations alone; haul sections and sorting tracks of a hump are
  // left out.
  if (section != 0 && !IsHaulBlockSection(section) && !IsHumpSortingTrack(static_cast<int32_t>(section)))
    HemEventIntake(32, static_cast<int32_t>(unit), section, ClockNow(), 0);
}

}  // namespace

int UnitKindByLetter(char letter) {
  // Kinds 7 and 11 stand for no unit: ReadInitialMovementFile sends them to the wagon group and
  // crew readers. The others go to ReadUnit.
  switch (letter) {
    case 'p': return 0;
    case 'm': return 1;
    case 'g': return 7;
    case 'b': return 11;
    default: break;
  }
  if (letter == "в"[0]) return 8;
  if (letter == "л"[0]) return 9;
  return -1;
}

const char* UnitKindSignalName(int kind) {
  if (kind == 8) return "НВП";
  if (kind == 9) return "ЭЧД";
  return "";
}

bool AppendDvigErr(const std::string& text) {
  const std::string path = IniFolder(true) + "dvig.err";
  // Opened and closed on each call, so the text is already in the file when LessonStop ends the
  // program right afterwards.
  FILE* f = std::fopen(plat::ToUtf8(path).c_str(), "a");
  if (!f) return false;
  // The reader's report texts carry Windows line ends: the file keeps LF.
  const bool ok = std::fputs(WithLfLineEnds(text).c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
  // fclose stands first in the condition so that the file is closed even when writing failed.
  return std::fclose(f) == 0 && ok;
}

bool DvigErrRecorded() { return Game().dvigErrRecorded; }

void ParseAppearance(InitialUnitLine& h, std::string_view text) {
  // The starting pair of absolute time and appearance 0 doubles as the mark of failure: the
  // returns below that find a malformed date leave it in place, and ParseInitialUnitLine then
  // reports a strange time.
  h.whenStatus = kWhenAbsolute;
  h.appearance = 0;
  if (text == "move") {
    h.whenStatus = kWhenMoving;
    return;
  }
  if (text == "station" || text == "lokdepo") {
    h.whenStatus = kWhenStanding;
    return;
  }
  const size_t dash = text.find('-');
  // The scenario form, a signal name with a time: "+AB-01:00:00" gives the name "AB" and an
  // appearance of 3600. The marker goes into the number itself, so texts shown to the user have to
  // mask it out.
  if (!text.empty() && text.front() == '+') {
    h.number |= kPeNumberMarker;
    h.whenStatus = kWhenScenario;
    const std::string_view name = text.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1);
    if (name.size() >= sizeof h.signalName)
      LessonStopF("Вводные поезда %d:  Имя сигнала \"%s \" не должно превышать %d символов", h.number & ~kPeNumberMarker,
                  std::string(name).c_str(), 9);
    std::memset(h.signalName, 0, sizeof h.signalName);
    std::memcpy(h.signalName, name.data(), name.size());
    const int32_t t = dash == std::string_view::npos ? -1 : TimeOfDay(text.substr(dash + 1));
    // A missing or bad time becomes 0, which the caller refuses; a time of 00:00:00 is refused
    // with it.
    h.appearance = t < 0 ? 0 : t;
    return;
  }
  if (dash == std::string_view::npos) return;
  int day = 0, month = 0, year = 0;
  char tail = 0;
  const std::string date(text.substr(0, dash));
  // As in TimeOfDay, the %c makes trailing characters count, so that just the plain three numbers
  // give 3.
  if (std::sscanf(date.c_str(), "%d.%d.%d%c", &day, &month, &year, &tail) != 3) return;
  const int32_t t = TimeOfDay(text.substr(dash + 1));
  if (t < 0 || day < 1 || day > 31 || month < 1 || month > 12 || year < 0 || year > 9999) return;
  // Years of two digits are spread over two centuries: 69 becomes 2069 and 70 becomes 1970.
  if (year < 100) year += year < 70 ? 2000 : 1900;
  std::tm tm{};
  tm.tm_mday = day, tm.tm_mon = month - 1, tm.tm_year = year - 1900;
  tm.tm_hour = t / 3600, tm.tm_min = t / 60 % 60, tm.tm_sec = t % 60;
  // Leaves it to mktime to find out whether summer time holds at that local moment.
  tm.tm_isdst = -1;
  const time_t moment = std::mktime(&tm);
  // The moment is kept in 32 bits and 0 means "no appearance time", so values outside that range
  // are dropped.
  if (moment == static_cast<time_t>(-1) || moment > INT32_MAX || moment <= 0) return;
  // Up to an hour of delay is accepted: at a clock of 10:00:00, a unit due at 09:30:00 is still
  // taken, while one due at 09:00:00 is too early and keeps appearance 0.
  if (moment > static_cast<time_t>(ClockNow()) - 3600)
    h.appearance = static_cast<int32_t>(moment);
  else
    h.whenStatus = kWhenTooEarly;
}

bool ParseInitialUnitLine(std::string_view line, InitialUnitLine& h, TextFileReader& reader) {
  h = InitialUnitLine{};
  if (line.size() < 2) return false;
  const int kind = UnitKindByLetter(line[0]);
  if (kind != 0 && kind != 1 && kind != 8 && kind != 9) return false;
  h.kind = static_cast<uint8_t>(kind);
  const std::string report = reader.Report();
  Fields f(line.substr(2));
  std::string_view token = f.Next();
  // Nine digits at most keep the number within 32 bits.
  if (!AllDigits(token) || token.size() > 9)
    LessonStopF("Неверное описание номера поезда \"%s\".", std::string(line).c_str());
  h.number = static_cast<int32_t>(ReadLessonNumber(token, 0, INT32_MAX).value);
  // The marker must be free in a number from the file, since ParseAppearance adds it for scenario
  // units and the rest of the code tells them by it.
  if (h.number >= kPeNumberMarker)
    LessonStopF("Неверное описание номера поезда \"%s\".", std::string(line).c_str());
  // Numbers identify units in the store, so a second unit with the same number ends the start.
  if (CPe().FindByNumber(h.number)) LessonStopF("%sУже есть ПЕ с номером %d", report.c_str(), h.number);

  token = f.Next();
  if (kind == 0 || kind == 8) {
    // The index is required for kind 0 and may be missing for kind 8. In that case the token
    // already taken is read below as the speed; kinds 1 and 9 go there directly.
    if (ParseIndex(token, h.index)) {
      token = f.Next();
      const size_t slash = token.find('/');
      const std::string_view marksPart = token.substr(0, slash);
      h.marks = ParseTrainMarks(marksPart);
      // Marks of 0 are fine when the text itself means 0; a text with another number that yields
      // no marks could not be understood.
      if (h.marks == 0 && ReadLessonNumber(marksPart, INT32_MIN, INT32_MAX).value != 0)
        LessonStopF("%sВ литерах ПЕ %d не удалось разобрать \"%s\"!", report.c_str(), h.number,
                    std::string(marksPart).c_str());
      if (slash != std::string_view::npos) {
        const std::string_view gauge = token.substr(slash + 1);
        if (gauge.size() != 4) LessonStopF("%sОписание негабаритности должно содержать 4 символа", report.c_str());
        // The four gauge characters and mark bit 8 belong together: a gauge without the bit is
        // refused.
        if ((h.marks & 8) == 0)
          LessonStopF("%sВ литерах ПЕ %d нет символа Н, а негабаритность описана!", report.c_str(), h.number);
        std::memcpy(h.gauge, gauge.data(), 4);
      }
      token = f.Next();
    } else if (kind == 0) {
      LessonStopF("Неверный индекс поезда номер %d \"%s\"", h.number, h.index);
    }
  }
  // A speed of 0 would leave a moving or appearing unit without a time to
  // pass its own length, and a standing one without a speed to start with.
  if (!AllDigits(token) || token.size() > 5 || ReadLessonNumber(token, 1, INT16_MAX).inRange == false)
    LessonStopF("Неверна задана скорость поезда номер %d \"%s\"", h.number, std::string(token).c_str());
  h.speed = static_cast<int16_t>(ReadLessonNumber(token, 1, INT16_MAX).value);

  CopyField(h.when, f.Next(), "время появления", h.number);
  CopyField(h.place, f.Next(), "место", h.number);
  token = f.Next();
  if (!AllDigits(token) || token.size() > 9)
    LessonStopF("Неверно задан номер станции для поезда номер %d \"%s\"", h.number, std::string(token).c_str());
  const int32_t station = static_cast<int32_t>(ReadLessonNumber(token, 0, INT32_MAX).value);
  // A small number is the model's own station number. A larger one is taken as the station's code,
  // and the first station with that code that also has an object of the given place name wins, so
  // stations may share a code.
  if (station <= StationCount()) {
    h.station = station;
  } else {
    for (const StationRecord& s : StationTable())
      if (s.EsrCode == station && ObjectNamed(std::string(h.place) + static_cast<char>(s.Number)) != 0) {
        h.station = s.Number;
        break;
      }
  }

  // May add the marker to h.number, so the number for messages is taken after this call and
  // without the marker.
  ParseAppearance(h, h.when);
  // The scenario form brings its own signal name; otherwise the kind supplies one, which is empty
  // for kinds other than 8 and 9.
  if (h.signalName[0] == '\0') std::strcpy(h.signalName, UnitKindSignalName(kind));
  const int32_t shown = h.number & ~kPeNumberMarker;
  // An appearance of 0 is right for moving and standing units alone; with the other states it
  // means that the time was refused.
  if (h.appearance == 0) {
    if (h.whenStatus == kWhenTooEarly)
      LessonStopF("%sВводные поезда %d: время появления больше чем на час отстает от текущего времени", report.c_str(),
                  shown);
    if (h.whenStatus == kWhenAbsolute || h.whenStatus == kWhenScenario) {
      char text[300];
      std::snprintf(text, sizeof text, "%sВводные поезда %d: Странное время появления \"%s \" ", report.c_str(), shown,
                    h.when);
      LessonStop(text);
    }
  }
  // Leaves before the section lookup, because place names a depot here and h.section has to stay
  // unset.
  if (std::strcmp(h.when, "lokdepo") == 0) return true;

  // The number has to fit one byte, as it becomes the last character of the object's name.
  if (h.station < 1 || h.station > 255)
    LessonStopF("%sВводные поезда %d: Нет УП %s ст.%d", report.c_str(), shown, h.place, station);
  std::string name = h.place;
  const char suffix = static_cast<char>(h.station);
  // Object names end in the station's number as a single character; a place that already ends in
  // it is not given a second one.
  if (name.empty() || name.back() != suffix) name.push_back(suffix);
  h.section = ObjectNamed(name);
  if (h.section == 0) LessonStopF("%sВводные поезда %d: Нет УП %s ст.%d", report.c_str(), shown, h.place, h.station);
  if (IsHaulBlockSection(h.section) && kind != 0 && kind != 8 && kind != 10)
    LessonStopF("%sманевр. ПЕ %d должна быть на станции а не на перегоне!", report.c_str(), shown);
  return true;
}

// Needs r as ReadUnitMembers left it, with the length and the locomotive flag, and changes it in
// memory; writing it to the store is the caller's step.
bool PlaceInitialUnit(const InitialUnitLine& h, TextFileReader& reader, recstore::PeRec& r) {
  const std::string report = reader.Report();
  const int32_t shown = h.number & ~kPeNumberMarker;
  r.NOMER_PE = h.number;
  static_assert(sizeof r.INDEX_PE >= sizeof h.index);
  std::memcpy(r.INDEX_PE, h.index, sizeof h.index);
  std::memset(r.LITER_PE, 0, sizeof r.LITER_PE);
  r.LITER_PE[0] = static_cast<char>(h.marks);
  std::memcpy(r.LITER_PE + 1, h.gauge, 4);
  r.TIP_PE = static_cast<char>(h.kind);
  std::memset(r.SIGNAL_PE, 0, sizeof r.SIGNAL_PE);
  std::memcpy(r.SIGNAL_PE, h.signalName, std::min(strnlen(h.signalName, sizeof h.signalName), sizeof r.SIGNAL_PE));
  r.KODF_PE = h.speed;
  r.V_LIMIT = r.V_END = r.V_BEG = h.speed;
  r.CAUSE_LIMIT = 0;
  r.T_BEG = SimSecond();
  r.TIMEORIGSTOP = 0;
  r.SPEEDING_UP_ACC = 0;
  r.VBAD_PE = -1;
  if (h.whenStatus == kWhenMoving && (r.FEATURES & kPeHasLocomotive) == 0)
    LessonStopF("%sПе %d не может двигаться без локомотива!!!", report.c_str(), shown);
  const DbAddr section = h.section;
  // A unit exactly as long as its section is refused too.
  if (section != 0 && r.LEN_PE >= SectionLength(section))
    LessonStopF("%sПЕ %d не помещается на путь %s(%d м)", report.c_str(), shown, NameOf(section).c_str(),
                SectionLength(section));
  if (h.whenStatus == kWhenMoving) {
    r.TIMEG_PE = ClockNow();
  } else {
    r.TIMEG_PE = h.appearance;
    // A unit that appears later has its path marked as not counted yet.
    if (h.appearance != 0) r.TRAVERSED_PATH = kPathNotCounted;
  }
  if (h.whenStatus == kWhenMoving || h.whenStatus == kWhenAbsolute) r.T_BEG = r.TIMEG_PE;
  // The seconds a unit needs to pass its own length, from metres and kilometres per hour: 500 m at
  // 60 gives 500 * 3.6 / 60 = 30. The header parser refuses a speed of 0, which would divide by
  // zero here.
  const int32_t passTime = static_cast<int32_t>(r.LEN_PE * 3.6 / r.KODF_PE);
  // Depot units have no section and are complete at this point.
  if (section == 0) return true;
  const NeighbourPair n = AdjacencyNeighbours(section);
  if (h.appearance != 0) {
    // A unit with a calendar time comes in from outside, so its section must lie at an edge, with
    // a neighbour missing on at least one side.
    if (h.whenStatus == kWhenAbsolute && n.first != 0 && n.second != 0)
      LessonStopF("%sВводные поезда %d: участок %s(ст. %d) не является подходом!", report.c_str(), shown,
                  NameOf(section).c_str(), h.station);
    r.TIMEH_PE = r.TIMEG_PE + passTime;
    r.DISTANCEG_TO_JOINT = 0;
    r.DISTANCEH_TO_JOINT = r.LEN_PE;
    // The section is set as the one ahead of both ends, with nothing under the unit. ReadUnit
    // tells a waiting unit by exactly this state.
    r.SG_PE = r.SH_PE = section;
    r.G_PE = r.H_PE = 0;
    return true;
  }
  if (h.whenStatus == kWhenMoving) {
    r.TIMEH_PE = r.TIMEG_PE + passTime;
  } else {
    // A standing unit has no passing times and no speed, though V_LIMIT and KODF_PE keep the speed
    // from the file. Its stop counts from now unless the timetable below says otherwise.
    r.TIMEG_PE = r.TIMEH_PE = 0;
    r.T_BEG = 0;
    r.V_BEG = r.V_END = 0;
    r.TIMEORIGSTOP = SimSecond();
  }
  r.DISTANCEG_TO_JOINT = 0;
  r.DISTANCEH_TO_JOINT = r.LEN_PE;
  if (n.first == 0 && n.second == 0)
    LessonStopF("%sВводные поезда %d: участок %s ст.%d одиночный и не может использоваться для установки поезда",
                report.c_str(), shown, NameOf(section).c_str(), h.station);
  r.G_PE = r.H_PE = section;
  // The lowest bit of the number gives the direction: an odd number faces the odd side.
  r.SG_PE = r.SH_PE = NeighbourInDirection(section, (h.number & 1) != 0);
  // The section behind the unit: the neighbour on the other side from the
  // one it faces.
  r.PG_PE = r.PH_PE = r.SG_PE == 0 ? 0 : AdjacencyNext(r.SG_PE, section);
  // Both ends are searched, since another unit may reach onto this section with its head or its
  // tail alone.
  for (int key : {recstore::G_PE, recstore::H_PE}) {
    StoreTolerance hold;
    if (recstore::FindKey(key, static_cast<int32_t>(section)) != recstore::kOk) continue;
    recstore::PeRec other{};
    if (recstore::ReadRecord(other) == recstore::kOk && other.NOMER_PE != h.number)
      LessonStopF("%sВводные поезда %d: участок %s ст.%d уже занят поездом %ld", report.c_str(), shown,
                  NameOf(section).c_str(), h.station, static_cast<long>(other.NOMER_PE & ~kPeNumberMarker));
  }
  if (h.whenStatus != kWhenMoving && IsPassengerNumber(shown)) {
    int32_t arrival = 0, departure = 0;
    if (TimetableLookup(shown, o_base(section).Station().EsrCode, arrival, departure)) {
      const int32_t now = ClockNow() % 86400;
      // A stop over midnight is unrolled past 86400. With arrival 86100, departure 300 and a clock
      // at 60, the end is 86700 and the present 86460, so the stop began 360 seconds ago. Outside
      // the stop, TIMEORIGSTOP stays as set above.
      const int32_t end = departure < arrival ? departure + 86400 : departure;
      const int32_t at = now < arrival ? now + 86400 : now;
      if (at >= arrival && at <= end) r.TIMEORIGSTOP = ClockNow() - (at - arrival);
    }
  }
  return true;
}

// Expects the opening brace to have been read and returns after the closing one. The members join
// the unit's set in the store, while length, mass and flags are added up in r, which the caller
// must write.
void ReadUnitMembers(TextFileReader& reader, DbAddr unit, recstore::PeRec& r) {
  r.FLAG_FIXING = 2;
  const SimulationParameterRecord& parameters = SimulationParameters();
  std::string line;
  for (;;) {
    // The end of the file, a second opening brace or a new description means that the closing
    // brace is missing; going on would swallow the next unit's lines.
    if (!NextLine(reader, line) || (!line.empty() && line[0] == '{') || IsDescriptionLine(line))
      LessonStopF("%sописание состава поезда должно завершаться символом '}'", reader.Report().c_str());
    if (line.empty()) continue;
    if (line[0] == '}') return;
    if (line[0] == '*') {
      CLok lok;
      const std::string error = lok.ParseDescription(std::string_view(line).substr(1));
      if (!error.empty()) LessonStop(reader.Report() + error);
      if (KeyExists(recstore::NOMER_LOK, lok.NOMER_LOK)) {
        char text[160];
        std::snprintf(text, sizeof text, "Ошибка: разные локомотивы с одинаковым номером № %ld Строка %d",
                      static_cast<long>(lok.NOMER_LOK), reader.LineCount());
        AppendDvigErr(text);
        // Recorded and not fatal yet: reading continues so that further errors are found, and the
        // start ends after the last line.
        Game().dvigErrRecorded = true;
      }
      if (AppendMember(unit, recstore::LOK_REC, &lok.Record(), sizeof(recstore::LokRec)) == 0) continue;
      r.FEATURES |= kPeHasLocomotive;
      // The length is kept in a char, so it is read as unsigned: a byte of 150 would count as -106
      // where char is signed.
      r.LEN_PE = static_cast<int16_t>(r.LEN_PE + static_cast<unsigned char>(lok.LEN_LOK));
      // A locomotive's mass comes from the simulation parameters and is the same for each one.
      r.MASSA_PE = static_cast<int16_t>(r.MASSA_PE + parameters.Values[2]);
      continue;
    }
    if (line[0] == '+') {
      const std::string error = CCar::ApplyAdditionalDescription(line);
      if (!error.empty()) {
        char text[200];
        std::snprintf(text, sizeof text, "Ошибка: %s Строка %d ", error.c_str(), reader.LineCount());
        AppendDvigErr(text);
        Game().dvigErrRecorded = true;
      }
      continue;
    }
    CCar car;
    const std::string error = car.ParseLine(line);
    if (!error.empty()) LessonStop(reader.Report() + error);
    // A car whose number is 0 adds neither a record nor length.
    if (car.NOMER_WAG == 0) continue;
    if (car.HasBrakeShoe()) {
      r.DRAGS_COUNT_PE = static_cast<char>(r.DRAGS_COUNT_PE + 1);
      // One car with a brake shoe is enough to change the flag from the 2 set at the start.
      r.FLAG_FIXING = 1;
    }
    if (!car.OutOfGaugeDescribed()) LessonStop(reader.Report() + "Особая отметка '3' без описания негабаритности!");
    if (KeyExists(recstore::NOMER_WAG, car.NOMER_WAG)) {
      char text[120];
      std::snprintf(text, sizeof text, "Уже есть вагон с таким номером! Вагон № %08ld", static_cast<long>(car.NOMER_WAG));
      AppendDvigErr(text);
      Game().dvigErrRecorded = true;
      continue;
    }
    // Added up in 32 bits first, so that a total above 32767 is caught before it is narrowed to
    // the 16-bit fields.
    const int32_t length = r.LEN_PE + static_cast<unsigned char>(car.LEN_WAG);
    const int32_t mass = r.MASSA_PE + static_cast<unsigned char>(car.NETTO_WAG) + static_cast<unsigned char>(car.BRUTTO_WAG);
    if (length > INT16_MAX || mass > INT16_MAX)
      LessonStop(reader.Report() + "Длина или масса состава вне допустимого диапазона");
    // The totals are taken over after the record has joined the unit, so they leave out cars that
    // could not be stored.
    if (AppendMember(unit, recstore::WAG_REC, &car.Record(), sizeof(recstore::WagRec)) == 0) continue;
    r.LEN_PE = static_cast<int16_t>(length);
    r.MASSA_PE = static_cast<int16_t>(mass);
  }
}

void ReadWagonGroup(TextFileReader& reader, const std::string& line) {
  const std::string report = reader.Report();
  // WAY'HUMP,STATION (the hump and its apostrophe may be left out).
  const std::string_view text = std::string_view(line).substr(2);
  // Split at the last comma: "g:12'North,3" gives track "12", hump "North" and station 3. Without
  // a comma the station is empty and is refused below.
  const size_t comma = text.rfind(',');
  const std::string_view place = text.substr(0, comma);
  const std::string_view stationToken = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  const size_t apostrophe = place.find('\'');
  const std::string way(place.substr(0, apostrophe));
  const std::string hump(apostrophe == std::string_view::npos ? std::string_view() : place.substr(apostrophe + 1));
  const LessonNumber station = ReadLessonNumber(stationToken, 1, StationCount());
  if (!AllDigits(stationToken) || !station.inRange)
    LessonStopF("%sНеверный номер станции %d!", report.c_str(), static_cast<int>(station.value));
  const StationRecord& record = StationTable()[static_cast<size_t>(station.value - 1)];
  const int stationNumber = static_cast<int>(station.value);
  HumpYardList humps;
  CHill yard;
  bool described = CopyHumpList(record, humps) && !humps.Yards.empty();
  // A line without a hump name means the station's first yard.
  if (described && hump.empty()) {
    yard = humps.Yards.front();
  } else if (described) {
    // The line lost its blanks: a name is matched without its own.
    described = false;
    for (const CHill& candidate : humps.Yards)
      if (!described && Compact(candidate.Name) == hump) {
        yard = candidate;
        described = true;
      }
  }
  if (!described)
    LessonStopF("%sНе описана горка %s (путь %s) на станции %d", report.c_str(), hump.empty() ? "???" : hump.c_str(),
                way.c_str(), stationNumber);
  // The yard's description may give a track with or without the station's character at the end, so
  // both forms are accepted.
  const std::string wayWithSuffix = way + static_cast<char>(record.Number);
  // The size of the list stands for "not found".
  size_t index = yard.SortingTracks.size();
  for (size_t i = 0; i < yard.SortingTracks.size(); ++i) {
    const std::string name(yard.SortingTracks[i].Name, strnlen(yard.SortingTracks[i].Name, sizeof yard.SortingTracks[i].Name));
    if (name == way || name == wayWithSuffix) index = i;
  }
  SortingTrackState state;
  if (index == yard.SortingTracks.size() || !yard.SortingTrackState(index, state) || state.Track.Object == 0)
    LessonStopF("%sНе описан путь %s или вся горка %s на станции %d", report.c_str(), way.c_str(), yard.Name,
                stationNumber);
  // A sorting track takes one group from the file; a second group for the same track ends the
  // start.
  if (state.FirstUnit != 0)
    LessonStopF("%sПуть сорт.парка %s горки %s станции %d уже занят группой вагонов", report.c_str(), way.c_str(),
                yard.Name, stationNumber);
  std::string next;
  if (!NextLine(reader, next) || next.empty() || next[0] != '{') LessonStop(report + "Нет описания вагонов");
  recstore::PeRec r{};
  DbAddr unit = 0;
  {
    StoreTolerance hold;
    if (recstore::CreateRecord(r) != recstore::kOk || recstore::GetCurrentRecord(&unit) != recstore::kOk)
      LessonStop(report + "Нет описания вагонов");
  }
  ReadUnitMembers(reader, unit, r);
  if (r.LEN_PE == 0) LessonStop(report + "Нет описания вагонов");
  // Counted from the store after reading, so cars that were skipped do not use up capacity.
  const long wagons = CPe(unit).MemberCount(true);
  if (wagons > state.Track.Capacity)
    LessonStopF("%sПопытка установить %d вагонов на путь вместимостью %d", report.c_str(), static_cast<int>(wagons),
                static_cast<int>(state.Track.Capacity));
  const DbAddr section = static_cast<DbAddr>(state.Track.Object);
  // The group simply stands there: no number, no speed, no times and no neighbouring sections,
  // since movement over the hump yard's tracks is not set up here. Kind 1 is the one that the
  // letter m gives.
  r.G_PE = r.H_PE = section;
  r.NOMER_PE = 0;
  r.TIP_PE = 1;
  r.KODF_PE = 0;
  r.V_LIMIT = r.CAUSE_LIMIT = 0;
  r.VBAD_PE = -1;
  r.V_END = r.V_BEG = r.SPEEDING_UP_ACC = 0;
  r.TIMEG_PE = r.TIMEH_PE = 0;
  r.DISTANCEG_TO_JOINT = 0;
  r.DISTANCEH_TO_JOINT = r.LEN_PE;
  r.SG_PE = r.PG_PE = r.SH_PE = r.PH_PE = 0;
  r.OUT_OF_OBSCURE_PE = 1;
  WriteUnit(unit, r);
}

void ReadInitialMovementFile(const std::string& path) {
  Game().dvigErrRecorded = false;
  TextFileReader reader;
  reader.Open(path.c_str(), "r", "файл поездов");
  std::string line;
  while (NextLine(reader, line)) {
    // Lines that do not start with a known letter and a colon are passed over, which lets other
    // text stand between descriptions.
    if (!IsDescriptionLine(line)) continue;
    const int kind = UnitKindByLetter(line[0]);
    if (kind == 11) {
      ReadCrewLine(std::string_view(line).substr(2));
    } else if (kind == 7) {
      ReadWagonGroup(reader, line);
    } else {
      ReadUnit(reader, line);
    }
  }
  // Cleared so that an error raised later does not quote the file's last line.
  Game().currentLine.clear();
  Mprintf("%s", "");
  // Recorded errors end the start here, after the whole file has been read. The restart is
  // disarmed for the same reason as in LessonStop.
  if (Game().dvigErrRecorded) {
    AutoRestart::Instance().SetArmed(false);
    SystemFailure(reader.Report() + "! См. файл dvig.err");
  }
  reader.Close();
  // Done after the last unit, when the waiting list is complete.
  ScheduleFirstWaitingEntries();
}

void ReadInitialMovement() {
  char path[128] = {};
  ProfileReadPath("вводные", "файл_поезда", "", path, sizeof path, false);
  // No setting, or a path that is not a file, is no error: the game starts without units from a
  // file.
  if (path[0] == '\0') return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plat::ToUtf8(path), ec)) return;
  ReadInitialMovementFile(path);
}

namespace {

// One step of the walk that looks for the signal a placed unit faces: where
// the switches of a section are set away from the element the walk comes
// from, it goes on along the section's picture, as a simulation step does.
// The strict step would end the program where the model drives field
// equipment (exchange mode 0), whose switches the lesson does not set.
DbAddr WalkStep(DbAddr previous, DbAddr current) {
  if (previous == 0 || AdjacencyIsNeighbour(previous, current)) return AdjacencyNext(previous, current);
  return AdjacencyFallbackNext(previous, current);
}

}  // namespace

DbAddr NeighbourInDirection(DbAddr section, bool odd) {
  NeighbourPair n = AdjacencyNeighbours(section);
  // A side reported as missing is asked for once more, by a step through the section from the side
  // that is known.
  if (n.first == 0 && n.second != 0) n.first = AdjacencyNext(n.second, section);
  if (n.second == 0 && n.first != 0) n.second = AdjacencyNext(n.first, section);
  const DbAddr sides[2] = {n.first, n.second};
  for (int side = 0; side < 2; ++side) {
    // Starting with the section itself as the previous element makes its own joint the first one
    // searched for a signal.
    DbAddr previous = section, current = sides[side];
    // The limit of 64 steps also ends the walk on a track that closes into a loop.
    for (int steps = 0; current != 0 && steps < 64; ++steps) {
      for (int type : {7, 8, 6, 20}) {
        const DbAddr signal = SignalAtJoint(previous, current, type);
        if (signal == 0) continue;
        // The signal applies to the trains of its parity that pass it
        // walking this way: this side lies in that direction.
        const bool sideIsOdd = (o_base(signal).EXTENT_WAY & 1) != 0;
        // The first signal found settles both sides: if it is odd and lies on the first side, an
        // even unit gets the second. With no signal either way the answer is 0, and the unit is
        // placed without a section ahead.
        return sideIsOdd == odd ? sides[side] : sides[1 - side];
      }
      const DbAddr next = WalkStep(previous, current);
      previous = current;
      current = next;
    }
  }
  return 0;
}

DbAddr FirstHaulSectionBehind(const recstore::PeRec& unit) {
  // Coming from the section ahead, the walk goes through the unit's own section and away behind
  // it, and ends with the last haul section before something else. G_PE must be a haul section,
  // otherwise the program stops.
  DbAddr previous = unit.SG_PE, current = unit.G_PE, last = 0;
  for (int steps = 0; current != 0 && IsHaulBlockSection(current) && steps < 1000; ++steps) {
    last = current;
    const DbAddr next = AdjacencyNext(previous, current);
    previous = current;
    current = next;
  }
  if (last == 0) SystemFailureAt("A", "vel/Simulate/Initdvig", 253);
  return last;
}

void PropagateDueUnitsOccupancy() {
  if (!recstore::IsOpen()) return;
  // The due units are gathered first and handed on after the walk, because NextRecord goes on from
  // the store's current record, which work done inside the loop could move.
  std::vector<std::pair<DbAddr, DbAddr>> due;
  {
    StoreTolerance hold;
    for (int s = recstore::FirstRecord(recstore::PE_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::PE_REC)) {
      DbAddr at = 0;
      recstore::PeRec r{};
      if (recstore::GetCurrentRecord(&at) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) continue;
      // Due means that the unit's starting second has come and that its head is on a section;
      // waiting units have G_PE at 0.
      if (r.T_BEG <= SimSecond() && r.G_PE != 0) due.emplace_back(at, qz::Value(r.G_PE));
    }
  }
  for (const auto& [unit, head] : due) SpyPropagateOccupancy(unit, head);
}

namespace {

// What this file keeps of the game in hand.
struct PultExtGame {
  std::vector<PultExtEntry> pultExt;
};
constinit const GameSlot<PultExtGame> kPultExtGameSlot("layout extension table");
PultExtGame& PultGame() { return *kPultExtGameSlot; }

// Trees deeper than this are taken for damaged input.
constexpr int kMaxPultExtDepth = 32;
// The bytes of the smallest node: four empty texts, eleven numbers and the
// child count.
constexpr size_t kMinPultExtNode = 4 * 4 + 7 * 4 + 4 * 8 + 4;

bool ReadPultExtText(qz::ByteReader& in, std::string& text) {
  const uint32_t length = in.U32();
  text.clear();
  // A length of 0 is an empty text without any bytes, not even a zero.
  if (length == 0) return in.ok();
  if (!in.Has(length)) {
    in.Fail();
    return false;
  }
  const std::string_view bytes = in.View(length);
  // The length counts the ending zero: "AB" is stored as 3 and three bytes. A text that does not
  // end in zero is taken as damaged, and the zero is not kept.
  if (bytes.back() != '\0') {
    in.Fail();
    return false;
  }
  text.assign(bytes.substr(0, length - 1));
  return in.ok();
}

bool ReadPultExtNode(qz::ByteReader& in, PultExtNode& node, int depth) {
  // The root is at depth 0. The limit keeps damaged input from driving the recursion without end.
  if (depth > kMaxPultExtDepth) {
    in.Fail();
    return false;
  }
  node = PultExtNode{};
  // Lets PultExtNodeFields name the fields in their stored order while this adapter reads them. A
  // failed text is not reported here; the reader keeps the failure for the tests below.
  struct {
    qz::ByteReader& in;
    void Text(std::string& t) { ReadPultExtText(in, t); }
    void I32(int32_t& v) { v = in.I32(); }
    void F64(double& v) { v = in.Record<double>(); }
  } io{in};
  PultExtNodeFields(io, node);
  const uint32_t count = in.U32();
  // Tested before the resize, so that a damaged count cannot ask for a huge amount of memory: the
  // smallest node has 80 bytes, so 1000 children need at least 80000 more.
  if (!in.HasElements(count, kMinPultExtNode)) {
    in.Fail();
    return false;
  }
  node.children.resize(count);
  for (PultExtNode& child : node.children)
    if (!ReadPultExtNode(in, child, depth + 1)) return false;
  return in.ok();
}

}  // namespace

bool ReadPultExtEntry(qz::ByteReader& in, PultExtEntry& entry) {
  entry = PultExtEntry{};
  return ReadPultExtText(in, entry.header) && ReadPultExtNode(in, entry.node, 0);
}

bool MatchesStation(const PultExtNode& node, int32_t number, int32_t roles) {
  const std::string n = std::to_string(number);
  // A bare number stands for role 1; other named roles need their text in brackets, as in "5(X)"
  // for station 5 with the role text "X".
  if (node.name == n && roles == 1) return true;
  if (roles == kRoleNotNamed) return node.name == n;
  char text[60] = {};
  StationRoleText(roles, text, sizeof text - 1);
  return node.name == n + "(" + text + ")";
}

void LoadPultExtTable(std::string_view table) {
  // The old table is dropped before reading, so a load replaces it. At a damaged entry the reading
  // stops, and the entries before it stay.
  PultGame().pultExt.clear();
  qz::ByteReader in(table);
  const uint32_t count = in.U32();
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    PultExtEntry entry;
    if (!ReadPultExtEntry(in, entry)) break;
    PultGame().pultExt.push_back(std::move(entry));
  }
}

bool PultExtTableFilled() { return !PultGame().pultExt.empty(); }

namespace {

// The code of the station at the index; 0 outside the table and for the
// codes 700 to 799, which carry no extension.
int32_t PultExtStationCode(int32_t index) {
  if (index < 1 || index > StationCount()) return 0;
  const int32_t code = StationCodeByIndex(index);
  return code >= 700 && code <= 799 ? 0 : code;
}

}  // namespace

bool IsStationWithPultExt(int32_t index) {
  const int32_t code = PultExtStationCode(index);
  if (code == 0) return false;
  // The roles come from the station itself here, while FindPultExtForStation takes them from its
  // caller.
  const int32_t roles = StationRoleFlags(index);
  for (const PultExtEntry& e : PultGame().pultExt)
    if (MatchesStation(e.node, code, roles)) return true;
  return false;
}

bool FindPultExtForStation(PultExtEntry& out, int32_t index, int32_t roles) {
  const int32_t code = PultExtStationCode(index);
  if (code == 0) return false;
  for (const PultExtEntry& e : PultGame().pultExt)
    if (MatchesStation(e.node, code, roles)) {
      // The caller gets a copy with the whole tree, which a later load of the table does not
      // touch. Without a match, out stays unchanged.
      out = e;
      return true;
    }
  return false;
}

bool FindPultExtByHeader(PultExtEntry& out, std::string_view header) {
  for (const PultExtEntry& e : PultGame().pultExt)
    if (e.header == header) {
      out = e;
      return true;
    }
  return false;
}
