/*
 * Moves wagon descriptions between the store, text lines and memory. ParseLine fills the object in
 * hand from a line and stores nothing, whereas ApplyAdditionalDescription looks up a wagon that is
 * already stored, changes that one and writes it back. Both answer with an empty string when the
 * text is accepted and with a message otherwise. An address of 0 marks a car without a stored
 * record, which is how a failed lookup is told from a found wagon.
 */
#include "movement/Wagons.h"

#include "movement/CarViews.h"

#include <cstdio>
#include <cstring>

#include "Simulate/ModelSingletons.h"
#include "UnitStore.h"
#include "qzlib/ByteImage.h"
#include "recstore/engine.h"

namespace {

// A text split at single separators: every separator ends one field, so
// two separators in a row leave an empty field (which counts as 0).
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view text) : rest_(text) {}
  // "5,,7" gives "5", "" and "7"; once the text is used up, each further call gives an empty
  // field.
  std::string_view Next(std::string_view separators) {
    const size_t at = rest_.find_first_of(separators);
    const std::string_view field = rest_.substr(0, at);
    rest_ = at == std::string_view::npos ? std::string_view() : rest_.substr(at + 1);
    return field;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters of the narrow text: Latin, and the Cyrillic of Windows-1251.
bool IsWordChar(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would fail these comparisons without
  // the cast.
  const auto u = static_cast<unsigned char>(c);
  return IsDigit(c) || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0xC0 || u == 0xA8 || u == 0xB8;
}

// An unsigned decimal at the front of `text`, consumed; false (nothing
// consumed) without a digit or when it does not fit 32 bits.
bool TakeUnsigned(std::string_view& text, uint32_t& value) {
  size_t n = 0;
  uint64_t v = 0;
  while (n < text.size() && IsDigit(text[n])) {
    v = v * 10 + static_cast<uint64_t>(text[n] - '0');
    // Checked after each digit, so v stays far below the 64-bit limit; 4294967296 is refused with
    // text and value unchanged.
    if (v > UINT32_MAX) return false;
    ++n;
  }
  if (n == 0) return false;
  value = static_cast<uint32_t>(v);
  text.remove_prefix(n);
  return true;
}

bool TakeSeparator(std::string_view& text) {
  if (text.empty()) return false;
  const char c = text.front();
  if (c != ',' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  text.remove_prefix(1);
  return true;
}

std::string RangeError(const char* field, std::string_view token) {
  return std::string("Значение \"") + std::string(token) + "\" поля " + field + " вне допустимого диапазона";
}

}  // namespace

// Reads an optional sign and the leading digits and ignores what follows them: "12abc" gives 12.
LessonNumber ReadLessonNumber(std::string_view token, int64_t low, int64_t high) {
  LessonNumber out;
  size_t n = 0;
  bool negative = false;
  if (n < token.size() && (token[n] == '-' || token[n] == '+')) negative = token[n++] == '-';
  const size_t digits = n;
  uint64_t v = 0;
  bool overflow = false;
  for (; n < token.size() && IsDigit(token[n]); ++n) {
    // Past this bound v * 10 + 9 could wrap, so the remaining digits are stepped over without
    // being added.
    if (v > (UINT64_MAX - 9) / 10) overflow = true;
    if (!overflow) v = v * 10 + static_cast<uint64_t>(token[n] - '0');
  }
  if (n == digits) return out;  // no number: 0
  if (overflow || v > static_cast<uint64_t>(INT64_MAX)) {
    out.inRange = false;
    return out;
  }
  out.value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  out.inRange = out.value >= low && out.value <= high;
  return out;
}

CCar::CCar() : recstore::WagRec{} { Init(); }

CCar::CCar(recstore::DbAddr at) : recstore::WagRec{} {
  address = at;
  // Init also sets the address back to 0, so a failed read cannot pass for a stored wagon.
  if (!Read()) Init();
}

CCar CCar::FindByNumber(int32_t number) {
  CCar car;
  if (!recstore::IsOpen()) return car;
  recstore::DbAddr at = 0;
  {
    StoreTolerance hold;
    if (recstore::FindKey(recstore::NOMER_WAG, number) != recstore::kOk || recstore::GetCurrentRecord(&at) != recstore::kOk)
      return car;
  }
  car.address = at;
  if (!car.Read()) car.Init();
  return car;
}

// The clearing depends on the member order of WagRec: a field placed after DIR_WAG would keep its
// old value when Init runs again on a used object.
void CCar::Init() {
  address = 0;
  // The image up to DCC_ADDR's end cleared, then the coupler defaults.
  std::memset(static_cast<recstore::WagRec*>(this), 0, offsetof(recstore::WagRec, DIR_WAG));
  DIR_WAG = 1;
  CarEndCodes(HOOKF_WAG[0], HOOKF_WAG[1]);
}

bool CCar::SetMarked(bool on) {
  // Changes bit 0x02 alone: 0x05 becomes 0x07 when marked and 0x05 again when unmarked.
  HREN_WAG = static_cast<char>(on ? (HREN_WAG | 0x02) : (HREN_WAG & ~0x02));
  return Write();
}

void CCar::CouplerCommand(CouplerSwitch& out, bool frontEnd) const {
  out.address = static_cast<int16_t>(DccAddress());
  out.switchOn = DIR_WAG == (frontEnd ? 1 : 2) ? 1 : 0;
  out.function = static_cast<unsigned char>(HOOKF_WAG[frontEnd ? 0 : 1]);
}

bool CCar::Write() { return WriteMemberRecord(address, Record()); }

bool CCar::Read() { return ReadMemberRecord(address, Record()); }

bool CCar::OutOfGaugeDescribed() const {
  if (OS3_WAG != 3) return true;
  // In Windows-1251 these bytes are the Latin H and the Cyrillic capital and small En. The
  // unsigned cast is needed for the last two to match.
  const auto first = static_cast<unsigned char>(PRIMETS_WAG[0]);
  return first == 0x48 || first == 0xCD || first == 0xED;
}

// The order is number, the fourteen fields of the table, then an optional length, an optional shoe
// word and a note. On an error the fields read so far stay set.
std::string CCar::ParseLine(std::string_view line) {
  Init();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) return {};
  FieldCursor cursor(line);
  const std::string_view numberToken = cursor.Next(",/");
  const LessonNumber number = ReadLessonNumber(numberToken, 0, INT32_MAX);
  if (!number.inRange) return RangeError("номер вагона", numberToken);
  NOMER_WAG = static_cast<int32_t>(number.value);

  struct Field {
    const char* name;
    void* at;
    int width;  // 1 byte, 4 int32
  } fields[] = {
      {"PODSH", &PODSH_WAG, 1},   {"NETTO", &NETTO_WAG, 1},   {"KODN", &KODN_WAG, 4},     {"GRUZ", &GRUZ_WAG, 4},
      {"KLIENT", &KLIENT_WAG, 4}, {"OS1", &OS1_WAG, 1},       {"OS2", &OS2_WAG, 1},       {"OS3", &OS3_WAG, 1},
      {"PLOMBA", &PLOMBA_WAG, 1}, {"KONTSG", &KONTSG_WAG, 1}, {"KONTSP", &KONTSP_WAG, 1}, {"KONTKG", &KONTKG_WAG, 1},
      {"KONTKP", &KONTKP_WAG, 1}, {"BRUTTO", &BRUTTO_WAG, 1},
  };
  for (const Field& f : fields) {
    const std::string_view token = cursor.Next(" ,/");
    // One-byte fields take 0 to 255 and keep the bit pattern, so 200 must be read back through
    // unsigned char.
    const LessonNumber v = ReadLessonNumber(token, f.width == 1 ? 0 : INT32_MIN, f.width == 1 ? 255 : INT32_MAX);
    if (!v.inRange) return RangeError(f.name, token);
    if (f.width == 1) {
      *static_cast<char*>(f.at) = static_cast<char>(v.value);
    } else {
      const int32_t value = static_cast<int32_t>(v.value);
      std::memcpy(f.at, &value, sizeof value);
    }
  }
  const SimulationParameterRecord& parameters = SimulationParameters();
  if (BRUTTO_WAG == 0) BRUTTO_WAG = static_cast<char>(parameters.Values[0] & 0xFF);
  LEN_WAG = static_cast<char>(static_cast<int32_t>(parameters.TimeValue) & 0xFF);

  std::string_view token = cursor.Next(" ,\n");
  // A leading number here is the length, and 0 or 256 is refused. A token without one stays in
  // hand for the shoe and note checks, so a note that begins with a digit needs a length before
  // it.
  const LessonNumber length = ReadLessonNumber(token, 1, 255);
  if (length.value != 0 || !length.inRange) {
    if (!length.inRange) return RangeError("длина вагона", token);
    LEN_WAG = static_cast<char>(length.value);
    token = cursor.Next(" ,\n");
  }
  if (token.substr(0, std::strlen("башмак")) == "башмак") {
    SetBrakeShoe();
    token = cursor.Next(" ,\n");
  }
  // The note needs a byte for its terminator. It also ends at the first space or comma, since the
  // cursor splits there.
  if (token.size() >= sizeof PRIMETS_WAG)
    return "Примечание \"" + std::string(token) + "\" длиннее " + std::to_string(sizeof PRIMETS_WAG - 1) + " символов";
  qz::CopyView(PRIMETS_WAG, token);
  return {};
}

std::string CCar::ApplyAdditionalDescription(std::string_view line) {
  // "+52345678,14,d,3/4" gives decoder 14, direction d and end codes 3 and 4. "+52345678,14" is
  // enough too: direction l and codes 1 and 2 then stay. Number and decoder start at 0, which is
  // refused below, so both must be present.
  uint32_t number = 0, decoder = 0, front = 1, rear = 2;
  std::string direction = "l";
  std::string_view rest = line;
  // The items in order; whatever matched before a mismatch keeps its value.
  [&] {
    if (rest.empty() || rest.front() != '+') return;
    rest.remove_prefix(1);
    if (!TakeUnsigned(rest, number) || !TakeSeparator(rest)) return;
    if (!TakeUnsigned(rest, decoder) || !TakeSeparator(rest)) return;
    size_t n = 0;
    while (n < rest.size() && IsWordChar(rest[n])) ++n;
    if (n == 0) return;
    direction.assign(rest.substr(0, n));
    rest.remove_prefix(n);
    if (!TakeSeparator(rest)) return;
    uint32_t f = 0, r = 0;
    if (!TakeUnsigned(rest, f) || rest.empty() || rest.front() != '/') return;
    rest.remove_prefix(1);
    if (!TakeUnsigned(rest, r)) return;
    // Both codes are taken over together, so a line that breaks off after "3/" keeps 1 and 2.
    front = f, rear = r;
  }();
  const char* const formatError = "Ошибка: неверный формат описания дополнительной информации";
  if (number == 0 || number > INT32_MAX || decoder == 0 || decoder > INT32_MAX || front > 255 || rear > 255) return formatError;
  CCar car = FindByNumber(static_cast<int32_t>(number));
  if (car.address == 0) {
    char text[80];
    std::snprintf(text, sizeof text, "Отсутствует описание вагона! Вагон № %08ld", static_cast<long>(number));
    return text;
  }
  car.DCC_ADDR = static_cast<int32_t>(decoder);
  car.DIR_WAG = direction == "d" ? 0 : 1;
  car.HOOKF_WAG[0] = static_cast<char>(front);
  car.HOOKF_WAG[1] = static_cast<char>(rear);
  car.Write();
  return {};
}
