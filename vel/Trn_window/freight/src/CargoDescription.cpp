/*
 * Turns the INI text of a cargo description into the catalogue of the game in hand. The reader
 * settles its path through FileDefContent, Read loads the text, and CatalogueReading walks four
 * fixed sections, passing each key and value to that section's handler; for a wagon kind the
 * handler also reads the section named after it. Entries go straight into the shared catalogue, so
 * those added before an error remain. Faults travel as exceptions up to Read, which stores the
 * first one's message.
 */
#include "TrnFreight/CargoDescription.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "TrnFreight/CargoCatalogue.h"
#include "platform/codepage.h"
#include "qzlib/IniText.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"

namespace {

constexpr const char* kWagons = "вагоны";
constexpr const char* kFrontTypes = "ТИПЫ_ГРУЗОВЫХ_ФРОНТОВ";
constexpr const char* kConsignees = "ВНЕШНИЕ_ГРУЗОПОЛУЧАТЕЛИ";
constexpr const char* kAllowedWagons = "ДОПУСТИМЫЕ_ВАГОНЫ_ДЛЯ_ГРУЗОВЫХ_ФРОНТОВ";
constexpr const char* kAbbreviation = "сокращение";
constexpr const char* kPlural = "множественное";
// The private-profile buffers the values were read into (255 with the NUL).
constexpr size_t kValueChars = 254;
constexpr uintmax_t kMaxFileBytes = 1048576;

bool IsGap(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Leading gaps, everything from "//" and trailing gaps removed.
std::string TrimValue(std::string_view text) {
  while (!text.empty() && IsGap(text.front())) text.remove_prefix(1);
  // The comment goes before the trailing gaps do, so "2,4 // x" ends as "2,4" with no blank left
  // behind.
  if (const size_t at = text.find("//"); at != std::string_view::npos) text = text.substr(0, at);
  while (!text.empty() && IsGap(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string Upper(std::string text) {
  UpperCyrillic(text.data(), static_cast<int>(text.size()));
  return text;
}

bool SameName(const std::string& a, const std::string& b) { return a.size() == b.size() && Upper(a) == Upper(b); }

// Demands exactly `count` digits, which is what lets the handlers take key[0] - '0' or call Number
// without further checks.
bool Digits(const std::string& text, size_t count) {
  if (text.size() != count) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Callers pass four or five checked digits, so the value fits; leading zeros vanish, and "09020"
// becomes 9020.
int32_t Number(const std::string& digits) {
  int32_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// The handler of a table code knows the entry it handles: the box shows it
// as the line's text.
struct EntryError {
  // Kept apart from ParseError so that Read can catch it separately and add the entry's text.
  ParseError error;
};

[[noreturn]] void Fail(const std::string& text) { throw ParseErrorFromText(text); }
[[noreturn]] void FailCode(int32_t code) { throw EntryError{ParseErrorText(code)}; }

class CatalogueReading {
 public:
  explicit CatalogueReading(const qz_ini::IniText& ini) : ini_(ini), sections_(ini.SectionNames()) {}

  void Run() {
    // Names are compared without regard to case, and before any section is read, so a repeated
    // section leaves the catalogue untouched.
    for (size_t i = 0; i < sections_.size(); ++i)
      for (size_t j = i + 1; j < sections_.size(); ++j)
        if (SameName(sections_[i], sections_[j])) Fail("Дублирование секции [" + sections_[i] + "]");
    // The front types must come before the allowed wagons, because OnAllowedWagons fails on a
    // front that is not yet in the catalogue.
    ReadFixed(kWagons, &CatalogueReading::OnWagonKind);
    ReadFixed(kFrontTypes, &CatalogueReading::OnFrontType);
    ReadFixed(kConsignees, &CatalogueReading::OnConsignee);
    ReadFixed(kAllowedWagons, &CatalogueReading::OnAllowedWagons);
  }

  // The entry being handled, as the box shows a table code's error.
  const std::string& EntryText() const { return entry_; }

 private:
  using Handler = void (CatalogueReading::*)(const std::string& key, const std::string& value);

  bool Listed(const std::string& section) const {
    for (const std::string& name : sections_)
      if (SameName(name, section)) return true;
    return false;
  }

  std::string RawValue(const std::string& section, const std::string& key, size_t limit) const {
    std::string value = ini_.Value(section, key).value_or(std::string());
    // ReadFixed trims only after this cut, so a comment behind the value counts towards the limit.
    if (value.size() > limit) value.resize(limit);
    return value;
  }

  void ReadFixed(const std::string& section, Handler handler) {
    if (!Listed(section)) Fail("Отсутствует секция [" + section + "]");
    const std::vector<std::string> keys = ini_.KeyNames(section);
    if (keys.empty()) Fail("Cекция [" + section + "] пуста");
    for (const std::string& key : keys) {
      const std::string value = TrimValue(RawValue(section, key, kValueChars));
      // Set before the handler runs, so that an error code thrown inside it is shown with this
      // entry.
      entry_ = key + "=" + value + "\n";
      (this->*handler)(key, value);
    }
  }

  void OnWagonKind(const std::string& key, const std::string& value) {
    if (!Digits(value, 1)) Fail("Недопустимый тип вагона \"" + key + "=" + value + "\" это должна быть одна цифра");
    WagonKind kind;
    kind.name = key;
    kind.type = value[0] - '0';
    // The kind's section is read before its type is offered to the catalogue. A kind whose type is
    // already taken is dropped without an error, yet a fault in its section still ends the
    // reading.
    ReadWagonKindSection(kind);
    WagonKindAdd(std::move(kind));
  }

  void OnFrontType(const std::string& key, const std::string& value) {
    if (!Digits(key, 1)) Fail("Недопустимый тип фронта \"" + key + "=" + value + "\" это должна быть одна цифра");
    const int32_t code = key[0] - '0';
    // Nothing in the reading empties the catalogue first, so a front left by an earlier reading
    // counts as a repetition here.
    if (FrontTypeFind(code)) FailCode(800);
    if (!FrontTypeAdd(code, value)) FailCode(808);
  }

  void OnConsignee(const std::string& key, const std::string& value) {
    if (!Digits(key, 4))
      Fail("Недопустимое описание  кода грузополучателя\"" + key + "=" + value + "\n Должно быть 4 цифры.");
    // The key is stored as a number: "0004" becomes consignee 4.
    if (!CargoCatalogue().consignees.try_emplace(Number(key), value).second) FailCode(800);
  }

  void OnAllowedWagons(const std::string& key, const std::string& value) {
    if (!Digits(key, 1)) Fail("Недопустимое описание \"" + key + "=" + value);
    FrontType* front = FrontTypeFind(key[0] - '0');
    if (!front) Fail("Используется неописанный тип грузового фронта =" + key);
    std::string_view rest = value;
    // Each round takes one token up to a gap or comma and admits its leading number. "2,4" admits
    // 2 and 4; "2;4" is a single token that gives 2, and the rest is ignored; "2 4" stops after 2
    // because no comma follows. In "2,,4" the second token is empty and fails with 801, after 2
    // has been admitted. A comma at the end fails the same way.
    for (;;) {
      while (!rest.empty() && IsGap(rest.front())) rest.remove_prefix(1);
      size_t end = 0;
      while (end < rest.size() && !IsGap(rest[end]) && rest[end] != ',') ++end;
      // The token's leading number, as the C library reads one.
      int32_t number = 0;
      const auto parsed = std::from_chars(rest.data(), rest.data() + end, number);
      if (parsed.ec != std::errc() || number <= 0) FailCode(801);
      if (!front->wagonTypes.insert(number).second) FailCode(800);
      const std::string tail = TrimValue(rest.substr(end));
      if (tail.empty() || tail.front() != ',') return;
      // `rest` is only a view and `tail` dies with this round, so the remaining text is moved into
      // a member that outlives it.
      rest_ = tail.substr(1);
      rest = rest_;
    }
  }

  void ReadWagonKindSection(WagonKind& kind) {
    const std::string& section = kind.name;
    if (!Listed(section)) Fail("Отсутствует секция \"" + section + "\"");
    std::vector<std::string> keys = ini_.KeyNames(section);
    // The two name keys are found and taken out of the list first, so that every key left over
    // must be a cargo code.
    for (const char* named : {kAbbreviation, kPlural}) {
      auto at = keys.begin();
      while (at != keys.end() && !SameName(*at, named)) ++at;
      if (at == keys.end()) Fail(std::string("Отсутствует \"") + named + "=\" для секции [" + section + "]");
      // Read without TrimValue, as the cargo names below are: a "//" in these values stays part of
      // the text.
      std::string value = RawValue(section, named, kValueChars);
      if (value.empty()) Fail(std::string("Пустое ") + named + " для секции [" + section + "]");
      (std::strcmp(named, kAbbreviation) == 0 ? kind.abbreviation : kind.plural) = std::move(value);
      keys.erase(at);
    }
    if (keys.empty()) Fail("Нет грузов в секции [" + section + "]");
    for (const std::string& key : keys) {
      if (!Digits(key, 5)) Fail("Недопустимый тип груза \"" + key + "\" это должно быть 5 цифр.");
      std::string name = RawValue(section, key, kValueChars);
      if (name.empty()) Fail("Отсутствует имя груза для типа \"" + key + "\"");
      const int32_t code = Number(key);
      if (kind.FindCargo(code)) Fail("Повторный ввод груза \"" + key + "\" для секции [" + section + "]");
      kind.cargos.push_back(Cargo{std::move(name), code});
    }
  }

  const qz_ini::IniText& ini_;
  std::vector<std::string> sections_;
  std::string entry_;
  std::string rest_;
};

}  // namespace

std::string CargoFileName() {
  char name[261] = {};
  ProfileReadPath("вводные", "файл_грузы", "pnp_vv.qzm", name, sizeof name, false);
  // An empty setting also falls back to the default name, but a named file that is missing does
  // not.
  return ResolveDataFile(name[0] != '\0' ? name : "pnp_vv.qzm");
}

CargoDescriptionReader::CargoDescriptionReader(const std::string& fileName)
    : file_(fileName, DefaultCargoDescription(), true) {
  Read();
}

// When no file is found the name is "", which FileDefContent treats as missing, so the built-in
// text is read.
CargoDescriptionReader::CargoDescriptionReader() : CargoDescriptionReader(CargoFileName()) {}

void CargoDescriptionReader::Read() {
  // Declared outside the try block so that it still names the file when ParseErrorAtLine builds
  // the message at the end.
  const ParseSourceNameScope source(file_.Path());
  ParseError error;
  try {
    const std::filesystem::path path(plat::ToUtf8(file_.Path()));
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    qz_ini::IniText ini;
    if (ec || !ini.Load(path)) throw ParseErrorText(1);
    // Checked after loading, so a missing file reports error 1 instead; exactly 1048576 bytes
    // still pass.
    if (size > kMaxFileBytes) Fail("Размер файла описания грузов слишком велик (больше 1 Мбайта)");
    CatalogueReading reading(ini);
    try {
      reading.Run();
      return;
    } catch (EntryError& e) {
      // Caught while `reading` still exists, since its entry text is needed; a ParseError passes
      // on to the outer handler.
      error = std::move(e.error);
      error.line = 0;
      error.lineText = reading.EntryText();
    }
  } catch (const ParseError& e) {
    error = e;
    error.lineText = e.lineText;
  }
  error_ = ParseErrorAtLine(error);
}
