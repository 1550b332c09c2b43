// The text side of the event protocol: the lines of the records, the event
// templates of the station data, and the text query over the ring.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/codepage.h"
#include "qzlib/EventPro.h"
#include "qzlib/error.h"

namespace {

// Turns event records into dated text lines and collects the lines of one record kind over a
// period. QueryText walks the records with SeekTime and Next, hands each match to FormatRecord and
// gathers the lines in a QueryBlock, whose block goes to the caller. FormatRecord words the
// built-in codes from language texts and names fetched through the process-wide hooks; other codes
// go to EventTemplateText, which reads the table stored here by SetEventTextTable. A hook that is
// not set yields an empty or fallback text, so hooks and table must be in place before a query can
// give full lines.
std::vector<EventTextEntry> g_templates;

// The language texts of the protocol.
enum : uint32_t {
  kNoTemplate = 12393,
  kRouteSet = 12395,
  kSwitch = 12428,
  kSwitchMinus = 12429,
  kProgram = 12430,
  kProgramStarted = 12431,
  kProgramStopped = 12432,
  kCode3 = 12433,
  kObject = 12434,
  kStateChanged = 12435,
  kStateChecked = 12436,
  kNoStationName = 12437,
  kChannel = 12438,
  kChannelLost = 12439,
  kChannelRestored = 12440,
  kRoute = 12441,
  kRouteSetAgain = 12442,
  kRouteReleased = 12443,
  kRouteCancelled = 12444,
  kButton = 12445,
  kButtonReleased = 12446,
  kButtonHeld = 12447,
  kButtonPressed = 12448,
  kResponsible = 12449,
  kResponsibleConfirmed = 12450,
  kResponsibleCancelled = 12451,
  kCommand = 12452,
  kControlMode = 12453,
  kModeOff = 12454,
  kModeWaiting = 12455,
  kModeOn = 12456,
  kRouteCalled = 12457,
  kSpeedWarning = 12458,
  kWarningPlace = 12459,
  kWarningSpeed = 12460,
  kWarningLength = 12461,
  kWarningCode = 12462,
  kStationHeader = 12463,
};

// Argument kinds of the texts used as printf formats, in the order Formatted passes them: "s" is a
// C string, "d" an int. A changed argument list in a Formatted call needs the same change here,
// since the check of the texts rests on this table.
constexpr EventProFormat kFormats[] = {
    {kSwitch, "s s"},         {kProgram, "s"},          {kCode3, ""},           {kObject, "s s"},
    {kStateChanged, "d"},     {kStateChecked, "d"},     {kChannel, "s s s"},    {kRoute, "s s"},
    {kButton, "s s s"},       {kButtonPressed, "s"},    {kResponsible, "s"},    {kResponsibleConfirmed, ""},
    {kResponsibleCancelled, ""}, {kCommand, "s"},       {kControlMode, "s s"},  {kRouteCalled, "s"},
    {kSpeedWarning, "s s s"}, {kWarningPlace, "d d"},   {kWarningSpeed, "d"},   {kWarningLength, "d"},
    {kWarningCode, "d"},      {kStationHeader, "s"},
};

// Continuation lines of a record are indented by 15 blanks, past the time.
const std::string kIndent(15, ' ');
constexpr size_t kTemplateChars = 100;

const EventProHooks& Hooks() { return ProcessEventProHooks(); }

std::string Text(uint32_t id) { return Hooks().resourceText ? Hooks().resourceText(id) : std::string(); }

// printf with a language text as the format. The dictionary has checked the
// text's directives against EventProFormatIds before it handed it out.
std::string Formatted(uint32_t id, ...) {
  const std::string format = Text(id);
  // Without a text there is no format, so the arguments are ignored and the result is empty.
  if (format.empty()) return {};
  va_list args, again;
  va_start(args, id);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = std::vsnprintf(nullptr, 0, format.c_str(), args);
  std::string out;
  if (n > 0) {
    // vsnprintf also writes a NUL: a text of 5 characters needs 6 here, and the second resize
    // drops the extra one.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format.c_str(), again);
    out.resize(static_cast<size_t>(n));
  }
#pragma GCC diagnostic pop
  va_end(again);
  va_end(args);
  return out;
}

// Address 0 means no object. On failure both outputs are reset, so nothing a failed hook left in
// them reaches a line.
bool ObjectName(uint32_t address, std::string& name, char& suffix) {
  name.clear();
  suffix = 0;
  if (address == 0 || !Hooks().objectName) return false;
  if (Hooks().objectName(address, name, suffix)) return true;
  name.clear();
  suffix = 0;
  return false;
}

std::string StationName(int station) {
  std::string name;
  if (station != 0 && Hooks().stationName && Hooks().stationName(station, name)) return name;
  return Text(kNoStationName);
}

// False leaves it to the caller to do without the chain; list is cleared first, so no old text
// survives.
bool RouteChain(uint32_t route, std::string& list) {
  list.clear();
  return route != 0 && Hooks().objectChainText && Hooks().objectChainText(route, list);
}

std::string Cp866To1251(std::string_view text) {
  return plat::FromUtf16(plat::ToUtf16(text, plat::CodePage::Cp866), plat::CodePage::Cp1251);
}

// One pass from left to right, so a percent sign inside the inserted name is not expanded again.
// With the name "A1", "5%% %И" becomes "5% A1"; an unknown pair such as "%x" stays as it is.
std::string ExpandTemplate(const std::string& text, const std::string& name) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 == text.size()) {  // a percent sign at the very end stays
      out += c;
      break;
    }
    const char next = text[++i];
    // Where char is signed, the byte 0xC8 reads as -56 and would not equal 200 without the cast
    // below.
    if (next == '%') {
      out += '%';
    } else if (static_cast<unsigned char>(next) == 0xC8) {  // "И" in 1251
      out += name;
    } else {
      out += c;
      out += next;
    }
  }
  return out;
}

// The window ends of a period as 64-bit game seconds, so that moving them by
// a day cannot overflow.
int64_t AtHour(int32_t t, int hour) {
  time_t tt = t;
  struct tm lt {};
  localtime_r(&tt, &lt);
  lt.tm_hour = hour;
  lt.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&lt));
}

// Clamps instead of wrapping, so a window moved past the 32-bit range still seeks to its nearest
// end.
int32_t ToGameSecond(int64_t t) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The growing text of a query in its heap block.
class QueryBlock {
 public:
  static constexpr uint32_t kStep = 2048;
  static constexpr uint32_t kMinFree = 601;

  QueryBlock() : block_(HeapAllocBlock(kStep)) {
    if (!block_) SystemFailureAt("HeapAllocBlock", "EventPro", 921);
    capacity_ = kStep;
  }
  ~QueryBlock() { HeapFreeBlock(block_); }

  // Grows the block by steps of 2048 until it has at least 601 characters
  // free, and more when the line is longer.
  void Append(const std::string& text) {
    // With 1500 of 2048 characters used, 548 are free, fewer than 601, so the block grows to 4096
    // even for a short line. The extra 1 keeps room for the closing NUL.
    const size_t need = std::max<size_t>(kMinFree, text.size() + 1);
    while (capacity_ - used_ < need) {
      HeapBlock grown = HeapReallocBlock(block_, capacity_ + kStep);
      if (!grown) SystemFailureAt("HeapReallocBlock", "EventPro", 929);
      block_ = grown;
      capacity_ += kStep;
    }
    // Data() is asked for only after the growth, because a reallocation may move the block.
    std::copy(text.begin(), text.end(), Data() + used_);
    used_ += text.size();
  }
  size_t Size() const { return used_; }

  // The block cut to the text, with a NUL behind it that the count does not
  // include; the caller owns it.
  HeapBlock Release() {
    HeapBlock fitted = HeapReallocBlock(block_, static_cast<uint32_t>(used_ + 1));
    if (!fitted) SystemFailureAt("HeapReallocBlock", "EventPro", 1033);
    // Ownership passes to the caller here; the destructor must no longer see this block.
    block_ = nullptr;
    static_cast<char*>(HeapBlockData(fitted))[used_] = '\0';
    *fitted = static_cast<int32_t>(used_);
    return fitted;
  }

 private:
  char* Data() { return static_cast<char*>(HeapBlockData(block_)); }
  HeapBlock block_;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

}  // namespace

EventProHooks& ProcessEventProHooks() {
  static EventProHooks hooks;
  return hooks;
}

std::span<const EventProFormat> EventProFormatIds() { return kFormats; }

// Replaces the whole table. The order of the entries is kept and matters: EventTemplateText tells
// two texts of one code apart by their position.
void SetEventTextTable(std::vector<EventTextEntry> entries) {
  for (EventTextEntry& e : entries) {
    // The station data's texts are zero-terminated.
    size_t end = e.text.find('\0');
    if (end != std::string::npos) e.text.resize(end);
  }
  g_templates = std::move(entries);
}

// Bit 0 set picks the first entry of the code, bit 0 clear the entry right behind it, if that has
// the same code. With entries 40 "A" and 40 "B", flags 1 give "A" and flags 0 give "B"; with "A"
// alone, flags 0 give an empty text, and FormatRecord then drops the record.
std::string EventTemplateText(int code, uint32_t flags, const std::string& name) {
  if (g_templates.empty()) return {};
  auto first = std::find_if(g_templates.begin(), g_templates.end(),
                            [code](const EventTextEntry& e) { return e.code == code; });
  std::string text;
  if (first == g_templates.end()) {
    text = Text(kNoTemplate);  // a language text: already in the program's code page
  } else {
    const EventTextEntry* entry = &*first;
    if (!(flags & 1)) {
      auto next = first + 1;
      if (next == g_templates.end() || next->code != code) return {};
      entry = &*next;
    }
    // The cut to 100 characters comes before the expansion, so a long object name does not count
    // towards it.
    text = Cp866To1251(std::string_view(entry->text).substr(0, kTemplateChars));
  }
  return ExpandTemplate(text, name);
}

// Appends one record to buffer and returns the number of characters added. Zero means the record
// was skipped and buffer is unchanged.
int EventPro::FormatRecord(std::string& buffer, int32_t time, const EventBody& body) {
  const bool bit0 = body.flags & 1, bit1 = body.flags & 2;
  std::string name;
  char suffix = 0;
  ObjectName(body.object, name, suffix);
  const char* nm = name.c_str();

  std::string text;
  switch (body.code) {
    case 0:
      // The temporary string lives until the call has returned, so its pointer stays valid while
      // Formatted runs.
      text = Formatted(kProgram, Text(bit0 ? kProgramStarted : kProgramStopped).c_str());
      break;
    case 1:
      text = Formatted(kSwitch, nm, bit0 ? Text(kSwitchMinus).c_str() : "  ");
      break;
    case 2:
      // No writer uses code 2; a record of it in the file is damage, and a
      // damaged record must not stop the program that shows the protocol.
      LogError("Протокол событий: запись с недопустимым кодом 2 пропущена");
      return 0;
    case 3:
      text = Formatted(kCode3);
      break;
    case 4:
      text = Formatted(kChannel, Text(bit0 ? kChannelLost : kChannelRestored).c_str(), bit0 ? "и" : "ь",
                       StationName(body.station).c_str());
      break;
    case 5:
    case 6: {
      const std::string suffixText = suffix ? std::string(1, suffix) : std::string();
      // The two flag bits are shown as decimal digits: flags 3 give 11, flags 2 give 10 and flags
      // 1 give 1.
      text = Formatted(kObject, suffixText.c_str(), nm) +
             Formatted(body.code == 5 ? kStateChanged : kStateChecked, (bit1 ? 10 : 0) + (bit0 ? 1 : 0));
      break;
    }
    case 7: {
      std::string list;
      // Without a chain the text stays empty, yet the record still goes out as a line with its
      // time alone.
      if (!RouteChain(body.object, list)) break;
      const uint32_t word = bit0 ? (bit1 ? kRouteSetAgain : kRouteSet) : (bit1 ? kRouteReleased : kRouteCancelled);
      text = Formatted(kRoute, Text(word).c_str(), list.c_str());
      std::string value;
      // Only a released route gets the second line. The bits above the two flags carry a signed
      // number: flags 14 give 3.
      if (!bit0 && bit1 && Hooks().objectValueText &&
          Hooks().objectValueText(body.value, static_cast<int32_t>(body.flags) >> 2, value))
        text += "\n" + kIndent + value;
      break;
    }
    case 8:
      if (bit0 && !bit1)
        text = Formatted(kButtonPressed, nm);
      else if (bit0)
        text = Formatted(kButton, Text(kButtonHeld).c_str(), nm, "+");
      else
        text = Formatted(kButton, Text(kButtonReleased).c_str(), nm, bit1 ? "+" : "-");
      break;
    case 9:
      if (!bit0)
        text = Formatted(kResponsible, nm);
      else
        text = Formatted(bit1 ? kResponsibleCancelled : kResponsibleConfirmed);
      break;
    case 10:
      if (body.object != 0 && Hooks().objectKindText) text = Hooks().objectKindText(body.object, bit0);
      break;
    case 11:
      if (!bit0 && !bit1) text = Formatted(kCommand, nm);
      break;
    case 12:
    case 13:
    case 14:
    case 15: {
      std::string mode = " ", state = " ";
      if (body.object != 0 && Hooks().controlModeTexts) Hooks().controlModeTexts(body.object, body.code, mode, state);
      const std::string first = !bit0 ? Text(kModeOff) : bit1 ? Text(kModeWaiting) : std::string(" ");
      const std::string second = bit0 && !bit1 ? Text(kModeOn) : std::string(" ");
      text = Formatted(kControlMode, first.c_str(), second.c_str()) + "\n" + kIndent + state + " " + mode + " " + name;
      break;
    }
    case 17: {
      std::string list;
      if (RouteChain(body.object, list)) text = Formatted(kRouteCalled, list.c_str());
      break;
    }
    case 18: {
      text = Formatted(kSpeedWarning, "??", "??", "??");
      int32_t n[5] = {};
      // If the hook fails, the heading line with its question marks stands alone.
      if (Hooks().speedWarning && Hooks().speedWarning(body.object, body.station, n))
        text += "\n" + Formatted(kWarningPlace, n[0], n[1]) + Formatted(kWarningSpeed, n[2]) +
                Formatted(kWarningLength, n[3]) + Formatted(kWarningCode, n[4]);
      break;
    }
    default:
      text = EventTemplateText(body.code, body.flags, name);
      if (text.empty()) return 0;
      break;
  }

  time_t t = time;
  struct tm lt {};
  localtime_r(&t, &lt);
  char stamp[32];
  // Gives 15 characters, such as "05/03 14:07:09 ", the width of kIndent; the two must change
  // together.
  std::strftime(stamp, sizeof stamp, "%d/%m %H:%M:%S ", &lt);
  const size_t start = buffer.size();
  buffer += stamp;
  buffer += text;
  if (buffer.back() != '\n') buffer += '\n';
  return static_cast<int>(buffer.size() - start);
}

// Periods 1 and 2 are twelve-hour shifts repeated for each day, 3 runs from 8 to 8 hours, and
// other values take from and to as they stand. AtHour replaces only the hour, so the minutes and
// seconds of from stay.
HeapBlock EventPro::QueryText(int32_t kind, int32_t from, int32_t to, int period, int station) {
  constexpr size_t kLimit = 60000;
  QueryBlock block;
  if (station != 0) block.Append(Formatted(kStationHeader, StationName(station).c_str()) + std::string(40, '~') + "\n");

  int64_t start = from, end = to;
  switch (period) {
    case 1:
      start = AtHour(from, 8);
      end = start + 12 * 3600;
      break;
    case 2:
      start = AtHour(from, 20);
      end = start + 12 * 3600;
      break;
    case 3:
      start = AtHour(from, 8);
      end = AtHour(to, 8);
      break;
    default:
      break;
  }
  // A shift lasts 43200 seconds, so the step becomes 86400 and the next window opens a day later.
  const int64_t step = std::max<int64_t>(end - start, 86400);
  // Only the shifts repeat day by day; the other periods are one window.
  const bool shifts = period == 1 || period == 2;

  bool cut = false;
  for (; start < to && !cut; start += step, end += step) {
    if (SeekTime(ToGameSecond(start))) {
      int32_t time = 0;
      EventBody body{};
      while (Next(time, body)) {
        // The end itself still belongs to the window; the first later record closes it.
        if (time > end) break;
        if (body.kind != kind || (station != 0 && body.station != station)) continue;
        std::string line;
        if (FormatRecord(line, time, body) == 0) continue;
        block.Append(line);
        // Checked after the append, so the text may pass the limit by one line but no line is
        // split.
        if (block.Size() > kLimit) {
          cut = true;
          break;
        }
      }
    }
    if (!shifts) break;
  }
  if (cut) block.Append("...\n");
  block.Append("\r");
  return block.Release();
}
