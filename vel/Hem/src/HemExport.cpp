// The messages of the executed graph to the dispatch centre and the files
// that carry them.
#include "Hem/HemExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemWarnings.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFolder = 260;
// These two bits in an event's Ops mark the messages still owed, and byte 4 of a
// special-information item uses the first one the same way. A bit is cleared after HemWriteTcc
// reports success, so a message that could not be written is tried again at the next export.
constexpr int32_t kOpsNew = 0x40;
constexpr int32_t kOpsChanged = 0x80;

// HemExportInit sets the folder. HemWriteTcc moves the counter and rearms the failure log, which
// Failed switches off.
struct ExportState {
  std::string folder;
  // The last file's number: the first file of a run is 0.TCC.
  uint8_t counter = 255;
  // A failure is logged once until a file is written again.
  bool failureLogged = false;
};
constinit const GameSlot<ExportState> kExportSlot("train graph export");

bool Off() { return (HEM_global().options & kHemExportOff) != 0; }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A result longer than 511 bytes is cut. The calls in this file pass numbers alone, and free text
// such as a warning's comment is joined with +, so the cut does not touch it.
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

// A [ГИД] key of at most two characters as a number (default 0).
int32_t TwoCharacterKey(const char* key) {
  // Room for two characters and the zero byte. atoi turns a value that does not begin with a
  // number into 0.
  char value[3] = {};
  ProfileReadString("ГИД", key, "0", value, sizeof value);
  return std::atoi(value);
}

// The base moves up four decimal places to make room for the two keys: base 12 with keys 3 and 4
// gives 120000 + 300 + 40 = 120340.
int32_t MessageNumber(int32_t base) {
  return base * 10000 + TwoCharacterKey("Отделение") * 100 + TwoCharacterKey("Участок") * 10;
}

// The index split at '-' and blanks into three parts.
std::string IndexParts(const char* index, size_t size) {
  // strnlen stops at the size of the field, so an index that fills it without a zero byte is not
  // read past its end.
  const std::string text(index, strnlen(index, size));
  std::string parts[3];
  int part = 0;
  for (char c : text) {
    if (c == '-' || c == ' ') {
      // A separator opens a new part when the current one has text and is not the third, so
      // leading and repeated separators are harmless. "1234-56 7890" gives "1234 56 7890 ", "-12"
      // gives "12 000 0000 " and an empty index gives "0000 000 0000 ".
      if (!parts[part].empty() && part < 2) ++part;
      continue;
    }
    parts[part] += c;
  }
  const char* fallback[3] = {"0000", "000", "0000"};
  std::string out;
  for (int i = 0; i < 3; ++i) out += (parts[i].empty() ? fallback[i] : parts[i]) + " ";
  return out;
}

// A zero station on either side skips the lookup. Of a value found, the part before the first
// comma counts: "12345,7" gives "12345".
std::string PairCode(int32_t a, int32_t b) {
  if (a == 0 || b == 0) return "00000";
  char value[64] = {};
  ProfileReadString("ИВЦ", Format("%d-%d", a, b).c_str(), "00000", value, sizeof value);
  std::string code = value;
  if (const size_t comma = code.find(','); comma != std::string::npos) code.resize(comma);
  return code;
}

std::string Message(int32_t code, const std::string& fields) { return Format("(:%d ", code) + fields + ":)"; }

// The codes do not follow the order of the ids (7106 is 01, 7101 is 04), so an id needs a case of
// its own; one without a case goes out as 09.
const char* ServiceCode(int32_t id) {
  switch (id) {
    case 7106: return "01";
    case 7103: return "02";
    case 7104: return "03";
    case 7101: return "04";
    case 7107: return "05";
    case 7108: return "06";
    case 7109: return "07";
    case 7110: return "08";
    case 7105: return "10";
    default: return "09";
  }
}

std::string Limit(int32_t v) { return v == 0 ? "999" : std::to_string(v); }

void Failed(const char* what, const fs::path& path) {
  // The flag keeps a folder that stays blocked from filling the log at each export. HemWriteTcc
  // clears it with the next file that succeeds.
  ExportState& s = *kExportSlot;
  if (s.failureLogged) return;
  s.failureLogged = true;
  LogError("Передача ГИД в ЕЦДУ: %s %s", what, path.string().c_str());
}

}  // namespace

bool HemThread::HasNullIndex() const { return std::strncmp(ident.index, "0000-000-0000", sizeof ident.index) == 0; }

void HemExportInit() {
  // At most 260 characters and the closing '/'.
  char value[kMaxFolder + 2] = {};
  ProfileReadPath("пути", "ПередачаГИД_ЕЦДУ", "_\\", value, sizeof value, true);
  std::string folder = value;
  // An empty value stays empty, which HemWriteTcc takes as the current folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  kExportSlot->folder = folder;
}

const std::string& HemExportFolder() { return kExportSlot->folder; }

// Day, month, hour and minute, straight from gmtime_r with no time-zone shift. INT_MAX and a time
// that cannot be converted give four zero fields, so a message keeps its number of fields.
std::string HemExportTime(time_t t) {
  if (t == INT_MAX) return "00 00 00 00";
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "00 00 00 00";
  char text[32];
  std::strftime(text, sizeof text, "%d %m %H %M", &tm);
  return text;
}

// True means that the complete file stands under its final name; the callers clear their bits on
// that answer and on no other.
bool HemWriteTcc(const std::string& text) {
  if (Off()) return false;
  ExportState& s = *kExportSlot;
  const fs::path folder = s.folder.empty() ? fs::path(".") : fs::path(s.folder);
  // The number wraps from 255 to 0, so there are 256 names. It moves on before the checks below,
  // so a refused attempt uses up its number and the next one tries the following name.
  s.counter = uint8_t(s.counter + 1);
  const fs::path target = folder / (std::to_string(s.counter) + ".TCC");
  std::error_code ec;
  // The folder is made when it is not there yet (a restored game starts in
  // a folder of its own, where the settings' folder is new).
  if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
  // A file the dispatch centre has not taken yet is never replaced.
  if (fs::exists(target, ec) || ec) {
    // exists clears ec for a file that is simply missing, so an error left in it means the state
    // of the name is unknown; that is treated like a taken name.
    Failed("файл ещё не забран:", target);
    return false;
  }
  // The text goes to a temporary file of the same folder first, which then
  // takes the name at once: the reader never sees half a message, and a
  // name that appeared meanwhile is not overwritten (a link refuses it).
  std::string temp = (folder / "VELXXXXXX").string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    Failed("не создать файл в", folder);
    return false;
  }
  const ssize_t written = ::write(fd, text.data(), text.size());
  const bool closed = ::close(fd) == 0;
  // A short write counts as a failure too, and so does an error that is reported at the close.
  if (written != static_cast<ssize_t>(text.size()) || !closed) {
    ::unlink(temp.c_str());
    Failed("не записать", target);
    return false;
  }
  fs::create_hard_link(temp, target, ec);
  ::unlink(temp.c_str());
  // ec still holds the result of the link, since the unlink does not touch it. The link gave the
  // file a second name, so removing the temporary one leaves the target in place.
  if (ec) {
    Failed("не переименовать в", target);
    return false;
  }
  s.failureLogged = false;
  return true;
}

std::string HemExportIndexText(const HemThread& t) {
  return Message(2042, Format("00000 %d ", t.ident.numberTrain) + IndexParts(t.ident.index, sizeof t.ident.index) +
                           "200 00000 0/0 00 00 00 00 " + Format("%d ", MessageNumber(t.ThId)));
}

// Empty for an index out of range or another kind of event; HemExportThread asks for the three
// kinds handled here. A change adds 100 to the operation, so a changed ha_START goes out as 103.
std::string HemExportEventText(const HemThread& t, int32_t index, bool change) {
  if (!t.IsEventIndex(index) || !t.ArrayBody) return {};
  const HemEvent& e = t.ArrayBody[index];
  int32_t operation;
  switch (e.Cat) {
    case ha_STOP: operation = 1; break;
    case ha_START: operation = 3; break;
    case ha_THROUGH: operation = 4; break;
    default: return {};
  }
  int32_t previous = 0, next = 0;
  HemEventNeighbourStations(t, index, previous, next);
  std::string pair;
  if (e.Cat == ha_STOP) pair = PairCode(previous, e.ESR);
  else if (e.Cat == ha_START) pair = PairCode(e.ESR, next);
  else pair = PairCode(previous, e.ESR) + "+" + PairCode(e.ESR, next);
  return Message(2042, Format("%d %d ", e.ESR, t.ident.numberTrain) + IndexParts(t.ident.index, sizeof t.ident.index) +
                           Format("%d ", operation + (change ? 100 : 0)) + pair + " " +
                           Format("%d/%d ", e.Park, e.Waynum) + HemExportTime(e.Moment) + " " +
                           Format("%d ", MessageNumber(t.ThId)));
}

std::string HemExportWarningText(const HemWarningRecord& w, const char* action, bool direct) {
  const bool window = w.IsPossessionWindow();
  std::string head;
  int32_t code;
  if (w.OnSpan()) {
    code = window ? 2046 : 2051;
    head = Format("%d %d %d ", w.firstPlace, w.secondPlace, w.way);
    // The distance is split into thousands and hundreds, the rest being dropped: 12750 gives "12
    // 7".
    if (!window) head += Format("%d %d %4d ", w.distanceFrom / 1000, (w.distanceFrom % 1000) / 100, 0);
  } else {
    code = window ? 2047 : 2048;
    head = Format("%d ", w.firstPlace) + (w.park || w.way ? Format("%d/%d ", w.park, w.way) : std::string("0/0 "));
  }
  // A window reported directly ends at its factual end.
  const time_t end = window && direct && w.factualEnd != 0 ? w.factualEnd : w.end;
  std::string body = std::string(action) + " " + Format("%d ", MessageNumber(w.number)) +
                     ServiceCode(w.organisation) + " " + HemExportTime(w.start) + " " + HemExportTime(end) + " ";
  if (!window) body += Limit(w.speedFreight) + " " + Limit(w.speedPassenger) + " " + Limit(w.speedMultiple) + " ";
  if (!w.comment.empty()) body += "{" + w.comment + "} ";
  return Message(code, head + body);
}

// Works off the messages the thread still owes. The bits stay set on the early returns, so a train
// without a number is reported once it has one.
void HemExportThread(HemThread& t, const HemEvent* changed) {
  if (Off() || !t.ArrayBody) return;
  if (t.IsUnitBound() && t.TrainNumber() == 0) return;
  if ((t.flags_data & TF_INDEX_CHANGED) && HemWriteTcc(HemExportIndexText(t))) t.flags_data &= ~uint32_t(TF_INDEX_CHANGED);
  const bool nullIndex = t.IsUnitBound() && t.HasNullIndex();
  HemWarningRecord warning;
  const bool mark = HemMarkWarning(HEM_global(), t, warning);
  for (int32_t k = 0; k < t.fact; ++k) {
    HemEvent& e = t.ArrayBody[k];
    if (e.Ops & TE_TEMP) continue;
    // An event already marked as new or changed keeps its marks, so the caller's hint does not add
    // a second message.
    if (&e == changed && !(e.Ops & (kOpsNew | kOpsChanged))) e.Ops |= kOpsChanged;
    if (!(e.Ops & (kOpsNew | kOpsChanged))) continue;
    switch (e.Cat) {
      case ha_STOP:
      case ha_START:
      case ha_THROUGH:
        // The bits are kept, so these events go out at a later export, when the index is known.
        if (nullIndex) break;
        // An event with both bits gives two messages, the new one first, and each bit is cleared
        // by the success of its own file.
        for (const int32_t bit : {kOpsNew, kOpsChanged})
          if ((e.Ops & bit) && HemWriteTcc(HemExportEventText(t, k, bit == kOpsChanged))) e.Ops &= ~bit;
        break;
      case ha_WARN_ON:
      case ha_WARN_OFF:
        if (!(e.Ops & kOpsNew) || !mark) break;
        if (k != 0 && !warning.OnSpan()) {
          e.Ops &= ~kOpsNew;  // a station warning's later events have no message
          break;
        }
        // The thread's first event reports the warning with action 01, a later one on a span with
        // 04.
        if (HemWriteTcc(HemExportWarningText(warning, k == 0 ? "01" : "04", false))) e.Ops &= ~kOpsNew;
        break;
      default:
        break;
    }
  }
}

// A negative index exports the thread's items that are due; otherwise just the item at that place
// is considered.
void HemExportItems(HemThread& t, int32_t index) {
  if (Off()) return;
  if (t.IsUnitBound() && (t.TrainNumber() == 0 || t.HasNullIndex())) return;
  auto found = HEM_global().specInfo.find(t.ThId);
  if (found == HEM_global().specInfo.end()) return;
  // Puts the number together byte by byte, lowest first, because the fields lie at odd offsets
  // such as 5 and 29.
  auto i32 = [](const uint8_t* b, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | b[at + size_t(k)];
    return static_cast<int32_t>(v);
  };
  std::vector<THemGlobal::SpecInfoItem>& items = found->second;
  for (size_t n = 0; n < items.size(); ++n) {
    if (index >= 0 && size_t(index) != n) continue;
    THemGlobal::SpecInfoItem& item = items[n];
    uint8_t& flags = item.bytes[4];
    if (!(flags & kOpsNew) || (flags & 0x01)) continue;
    const uint8_t* b = item.bytes;
    const std::string parts = IndexParts(t.ident.index, sizeof t.ident.index);
    const std::string text = item.hasText ? "{" + item.text + "} " : std::string("{} ");
    const int32_t v29 = i32(b, 29), v33 = i32(b, 33);
    std::string message;
    if (b[0] == 2) {
      message = Message(2043, Format("%d ", i32(b, 5)) + parts + Format("%d/%d ", i32(b, 9), i32(b, 13)) +
                                  HemExportTime(i32(b, 17)) + " " + ServiceCode(i32(b, 25)) + " " +
                                  Format("%4d %d ", v29, v33) + text);
    } else if (b[0] == 3) {
      if (v29 == 0 && v33 == 0) continue;
      // The mask tells the reader which values follow: 5 and 0 give "1 5 ", 0 and 7 give "2 7 ", 5
      // and 7 give "3 5/7 ".
      const int32_t present = (v29 != 0 ? 1 : 0) | (v33 != 0 ? 2 : 0);
      const std::string values = present == 3 ? Format("%d/%d ", v29, v33) : Format("%d ", present == 1 ? v29 : v33);
      message = Message(2045, Format("%d ", i32(b, 5)) + parts + Format("%d/%d ", i32(b, 9), i32(b, 13)) +
                                  HemExportTime(i32(b, 17)) + " " + Format("%d ", present) + values + text);
    } else {
      continue;
    }
    if (HemWriteTcc(message)) flags &= uint8_t(~kOpsNew);
  }
}

void HemExportWarning(const HemWarningRecord& w) {
  if (Off()) return;
  // Passing direct as true makes a possession window end at its factual end, if it has one.
  const char* action = w.IsPossessionWindow() ? "04" : "03";
  HemWriteTcc(HemExportWarningText(w, action, true));
}
