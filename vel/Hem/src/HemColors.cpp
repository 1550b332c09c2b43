// The train graph's colour and font table and its registry themes.
#include "Hem/HemColors.h"

#include <charconv>
#include <string>

#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/GameSlots.h"

namespace {

using Item = HemColorFontTable::Item;
using Setting = HemColorFontTable::Setting;

// Holds the graph's fonts, colours and numbers and exchanges them with named themes in the
// registry. The kItems table gives each named item its array indexes for screen and printer, where
// -1 means it has no such setting; FontRef, ColorRef and NumberRef turn an index into a pointer or
// null. A table starts from built-in defaults, which LoadCurrentThemes then overlays with the
// current theme of each variant. ParseValue and FormatValue must stay inverse to each other, since
// saved themes are read back through them.
constexpr Setting F(int font, int color = -1) { return Setting{int8_t(font), int8_t(color), -1}; }
constexpr Setting C(int color) { return Setting{-1, int8_t(color), -1}; }
// Numbers and colours index the same values array, so their indexes must not collide: numbers here
// use 0 to 4, colours start at 5.
constexpr Setting N(int number, int color = -1) { return Setting{-1, int8_t(color), int8_t(number)}; }
constexpr Setting None{};

// The names double as registry value names, so renaming an item detaches it from values in saved
// themes. An index may be shared: the closed, opened and current station names all use screen font
// 12, and changing it for one changes it for all three.
constexpr Item kItems[HemColorFontTable::kItemCount] = {
    {"Линия текущего времени", {C(23), None}},
    {"Минуты поездных операций", {F(0), F(1)}},
    {"Название закрытой станции", {F(12, 12), F(13)}},
    {"Название раскрытой станции", {F(12, 13), F(13)}},
    {"Название текущей станции", {F(12, 17), F(13)}},
    {"Номера поездов", {F(2), F(3)}},
    {"Номер приемоотправочного пути", {F(8, 32), F(9, 33)}},
    {"Номер парка", {F(8, 30), F(9, 31)}},
    {"Номер главного приемоотправочного пути", {F(8, 34), F(9, 35)}},
    {"Ось станции", {C(24), C(25)}},
    {"Сетка времени", {C(11), None}},
    {"Фон часовой шкалы", {C(6), None}},
    {"Часовая шкала", {F(10, 18), F(11)}},
    {"Предупреждение", {F(4, 39), F(5, 40)}},
    {"Окно службы Пути", {F(4, 41), F(5, 44)}},
    {"Фон окна графика", {C(5), None}},
    {"Фон названий станций", {C(7), C(8)}},
    {"Вспомогательные нитки поездов", {C(9), C(10)}},
    {"Разрыв между частями графика", {C(19), C(20)}},
    {"Потеря связи со станцией", {C(21), C(22)}},
    {"Выделенная нитка", {C(38), None}},
    {"Приемо-отправочный путь", {C(26), C(27)}},
    {"Приемо-отправочный путь главный", {C(28), C(29)}},
    {"Заголовок графика", {None, F(15)}},
    {"Пометки на графике", {F(6), F(7, 15)}},
    {"Название станции с предупреждениями", {C(14), None}},
    {"Толщина часовой линии", {None, N(1)}},
    {"Масштабирование толшины нитей", {None, N(0)}},
    {"Показатели ГИД", {F(16), None}},
    {"Отчет - заголовок страницы", {None, F(22)}},
    {"Отчет - заголовок таблицы", {None, F(23)}},
    {"Отчет - таблица", {None, F(24)}},
    {"Отчет - просвет", {None, N(2)}},
    {"Учёт приёма", {F(18, 47), F(19, 48)}},
    {"Учёт сдачи", {F(18, 49), F(19, 50)}},
    {"Окно службы Сигнализации и связи", {F(4, 42), F(5, 45)}},
    {"Окно службы Энергоснабжения", {F(4, 43), F(5, 46)}},
    {"Перегонные времена хода", {F(20), F(21)}},
    {"Локомотивные нитки", {C(51), C(52)}},
    {"Фон за линией текущего времени", {C(53), None}},
    {"Свёрнутый парк", {N(3, 36), N(4, 37)}},
    {"Текст предупреждения", {None, F(25, 16)}},
};

constexpr uint32_t kBlack = HemRgb(0, 0, 0), kWhite = HemRgb(255, 255, 255), kGray = HemRgb(128, 128, 128),
                   kLtGray = HemRgb(192, 192, 192), kLtRed = HemRgb(255, 0, 0), kLtGreen = HemRgb(0, 255, 0),
                   kLtBlue = HemRgb(0, 0, 255), kLtYellow = HemRgb(255, 255, 0), kLtCyan = HemRgb(0, 255, 255);

// Style is stored as words after the face name, bold before italic, each with its leading blank:
// "Arial Жирный Курсив".
constexpr const char* kBoldSuffix = " Жирный";
constexpr const char* kItalicSuffix = " Курсив";
constexpr const char* kDefaultFace = "Times New Roman Cyr";
constexpr size_t kMaxFace = 31;
// A font size outside this range is no size a drawing can use: it takes the
// default size, as a missing one does.
constexpr int32_t kMaxFontSize = 1000;
constexpr int32_t kDefaultFontSize = 12;

const char* VariantKey(HemColorFontTable::Variant v) { return v == HemColorFontTable::Printer ? "Printer" : "Screen"; }

// Themes are subkeys of this key, and its own default value names the current one.
std::string VariantPath(HemColorFontTable::Variant v) {
  return std::string(HemColorFontTable::kThemesKey) + "\\" + VariantKey(v);
}

// Reads one decimal integer after optional blanks; false when none (or it
// does not fit).
bool ReadInt(std::string_view& text, int32_t& out) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const char* begin = text.data() + i;
  const char* end = text.data() + text.size();
  // std::from_chars accepts a minus but no plus, so a plus is stepped over by hand.
  if (begin < end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, out);
  if (ec != std::errc()) return false;
  // Drops what was read, so repeated calls take "255 128 0" one number at a time. After a failure
  // both `text` and `out` are as before.
  text.remove_prefix(size_t(ptr - text.data()));
  return true;
}

// A text equal to the tail does not count, so removing a style suffix cannot leave an empty face.
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() > tail.size() && text.substr(text.size() - tail.size()) == tail;
}

constinit const GameSlot<HemColorFontTable> kColorsSlot("train graph colours");

}  // namespace

// Does not touch the registry, which lets ForPrinting make a scratch table without loading or
// creating themes.
HemColorFontTable::HemColorFontTable(DefaultsOnly) {
  // Pairs of value index and value. Entries 3 and 4 are not colours but the folded park's number,
  // 3 for both screen and printer.
  const std::pair<int, uint32_t> defaults[] = {
      {23, kLtYellow}, {12, kBlack},   {13, kLtBlue},   {17, kLtRed},    {32, kLtGray}, {33, kLtGray},
      {30, kLtGray},   {31, kLtGray},  {34, kLtCyan},   {35, kLtCyan},   {24, kBlack},  {25, kBlack},
      {11, kLtGray},   {6, kGray},     {18, kLtGray},   {5, kGray},      {7, kGray},    {8, kWhite},
      {9, kBlack},     {10, kBlack},   {19, kGray},     {20, kGray},     {21, kLtGray}, {22, kLtGray},
      {38, kLtYellow}, {26, kBlack},   {27, kBlack},    {28, kLtBlue},   {29, kLtBlue}, {15, kBlack},
      {14, kLtGreen},  {53, kGray},    {3, 3},          {4, 3},          {36, kLtGreen}, {37, kLtGreen},
      {16, kBlack}};
  for (const auto& [index, value] : defaults) values_[size_t(index)] = value;
}

// The defaults go in first, so whatever the current theme lacks keeps its default. Loading may
// also write a standard theme to the registry.
HemColorFontTable::HemColorFontTable() : HemColorFontTable(DefaultsOnly{}) { LoadCurrentThemes(); }

void HemColorFontTable::CopyFrom(const HemColorFontTable& other) {
  fonts_ = other.fonts_;
  values_ = other.values_;
}

// Returns a copy whose screen settings are replaced by the printer's, so drawing code that asks
// for Screen gets the printed look. With `colours` false the screen colours stay.
HemColorFontTable HemColorFontTable::ForPrinting(bool colours) const {
  HemColorFontTable t{DefaultsOnly{}};
  t.CopyFrom(*this);
  for (int i = 0; i < kItemCount; ++i) {
    // Reads from this table and writes to the copy, so an entry already replaced is not taken as a
    // source. A setting is copied only where both variants have one: for "Номера поездов", font 3
    // goes over font 2.
    if (const HemFontSpec* f = Font(i, Printer); f && t.FontRef(i, Screen)) *t.FontRef(i, Screen) = *f;
    if (const uint32_t* c = Color(i, Printer); colours && c && t.ColorRef(i, Screen)) *t.ColorRef(i, Screen) = *c;
    if (const auto n = Number(i, Printer); n && t.NumberRef(i, Screen)) *t.NumberRef(i, Screen) = uint32_t(*n);
  }
  return t;
}

// The index is not checked; it must lie in 0 to kItemCount - 1.
const HemColorFontTable::Item& HemColorFontTable::ItemAt(int index) { return kItems[index]; }

// Ignores letter case; -1 when no item has the name, which callers must test before using it as an
// index.
int HemColorFontTable::FindItem(std::string_view name) {
  for (int i = 0; i < kItemCount; ++i)
    if (plat::EqualNoCase1251(kItems[i].name, name)) return i;
  return -1;
}

// The pointer leads into the shared array, so writing through it changes each item with the same
// index.
HemFontSpec* HemColorFontTable::FontRef(int item, Variant v) {
  const int8_t f = kItems[item].variant[v].font;
  return f < 0 ? nullptr : &fonts_[size_t(f)];
}
uint32_t* HemColorFontTable::ColorRef(int item, Variant v) {
  const int8_t c = kItems[item].variant[v].color;
  return c < 0 ? nullptr : &values_[size_t(c)];
}
uint32_t* HemColorFontTable::NumberRef(int item, Variant v) {
  const int8_t n = kItems[item].variant[v].number;
  return n < 0 ? nullptr : &values_[size_t(n)];
}
const HemFontSpec* HemColorFontTable::Font(int item, Variant v) const {
  // The cast only reuses the lookup; nothing is written and the result is const again.
  return const_cast<HemColorFontTable*>(this)->FontRef(item, v);
}
const uint32_t* HemColorFontTable::Color(int item, Variant v) const {
  return const_cast<HemColorFontTable*>(this)->ColorRef(item, v);
}
std::optional<int32_t> HemColorFontTable::Number(int item, Variant v) const {
  const uint32_t* n = const_cast<HemColorFontTable*>(this)->NumberRef(item, v);
  if (!n) return std::nullopt;
  return int32_t(*n);
}

// Prefers the screen colour, then the printer's, then the fallback. "Пометки на графике" has no
// screen colour, so it yields its printer colour, entry 15.
uint32_t HemColorFontTable::ColorOf(std::string_view name, uint32_t fallback) const {
  const int item = FindItem(name);
  if (item < 0) return fallback;
  if (const uint32_t* c = Color(item, Screen)) return *c;
  if (const uint32_t* c = Color(item, Printer)) return *c;
  return fallback;
}

// Reads a value such as "Arial Жирный",10,255 0 0 with the face in quotes: Arial, bold, size 10,
// red. It is taken apart from the right, so commas inside the face name do no harm. Without two
// commas or the quotes the item stays unchanged.
void HemColorFontTable::ParseValue(int item, std::string_view value, Variant v) {
  if (item < 0 || item >= kItemCount) return;
  // The colour after the last comma: three components, each 0..255, or the
  // colour stays.
  size_t comma = value.rfind(',');
  if (comma == std::string_view::npos) return;
  // A component that cannot be read stays -1 and fails the range check at the end.
  int32_t rgb[3] = {-1, -1, -1};
  {
    std::string_view rest = value.substr(comma + 1);
    for (int32_t& c : rgb)
      if (!ReadInt(rest, c)) break;
  }
  value = value.substr(0, comma);
  comma = value.rfind(',');
  if (comma == std::string_view::npos) return;
  int32_t size = -1;
  {
    std::string_view rest = value.substr(comma + 1);
    // -1 stands for a missing size: a font then takes the default size, a number keeps its value.
    if (!ReadInt(rest, size)) size = -1;
  }
  value = value.substr(0, comma);
  // Nothing has been stored up to here, so a malformed value cannot be half applied.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return;
  std::string_view face = value.substr(1, value.size() - 2);

  if (HemFontSpec* font = FontRef(item, v)) {
    font->bold = font->italic = false;
    // Italic comes off first because FormatValue writes it last; in the other order the bold
    // suffix would not be at the end.
    if (EndsWith(face, kItalicSuffix)) {
      face.remove_suffix(std::string_view(kItalicSuffix).size());
      font->italic = true;
    }
    if (EndsWith(face, kBoldSuffix)) {
      face.remove_suffix(std::string_view(kBoldSuffix).size());
      font->bold = true;
    }
    font->face = face.empty() ? std::string(kDefaultFace) : std::string(face.substr(0, kMaxFace));
    font->size = (size <= 0 || size > kMaxFontSize) ? kDefaultFontSize : size;
  } else if (uint32_t* number = NumberRef(item, v)) {
    // A thickness or a spacing: 0 is a value of its own; a missing or
    // negative one leaves it as it was.
    if (size >= 0 && size <= kMaxFontSize) *number = uint32_t(size);
  }
  // Stands apart from the branch above, because both font and number items may also have a colour.
  if (uint32_t* color = ColorRef(item, v)) {
    bool valid = true;
    for (int32_t c : rgb) valid = valid && c >= 0 && c <= 255;
    if (valid) *color = HemRgb(rgb[0], rgb[1], rgb[2]);
  }
}

// Writes the text ParseValue reads. Both commas and the quotes are written even when a part is
// absent, as ParseValue refuses a value without them: the folded park's defaults give "",3,0 255
// 0.
std::string HemColorFontTable::FormatValue(int item, Variant v) const {
  std::string out = "\"";
  const HemFontSpec* font = Font(item, v);
  if (font) {
    out += font->face;
    if (font->bold) out += kBoldSuffix;
    if (font->italic) out += kItalicSuffix;
  }
  out += "\",";
  if (font)
    out += std::to_string(font->size);
  else if (const std::optional<int32_t> n = Number(item, v))
    out += std::to_string(*n);
  out += ',';
  if (const uint32_t* c = Color(item, v))
    out += std::to_string(*c & 0xFF) + ' ' + std::to_string(*c >> 8 & 0xFF) + ' ' + std::to_string(*c >> 16 & 0xFF);
  return out;
}

// Records the name as the default value of the variant's key. Failure is not reported to the
// caller.
void HemColorFontTable::SetCurrentTheme(std::string_view name, Variant v) const {
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::LocalMachine, VariantPath(v), key) != plat::RegOk) return;
  key.SetString("", name);
}

// Returns 0, or the status of the first failing step; items written before it remain in the
// registry.
long HemColorFontTable::SaveTheme(std::string_view name, Variant v) const {
  plat::RegKey key;
  const std::string path = VariantPath(v) + "\\" + std::string(name);
  if (const plat::RegStatus s = plat::RegKey::Create(plat::RegHive::LocalMachine, path, key); s != plat::RegOk)
    return s;
  for (int i = 0; i < kItemCount; ++i)
    if (const plat::RegStatus s = key.SetString(kItems[i].name, FormatValue(i, v)); s != plat::RegOk) return s;
  return 0;
}

// Overlays the table with the theme's values: items the theme lacks keep what they had, and a
// theme that cannot be opened changes nothing.
void HemColorFontTable::LoadTheme(std::string_view name, Variant v) {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, VariantPath(v) + "\\" + std::string(name), key) != plat::RegOk)
    return;
  std::string valueName;
  plat::RegValue value;
  // Goes through the stored values rather than the items, so entries of another type or with an
  // unknown name are passed over.
  for (uint32_t i = 0; key.EnumValue(i, valueName, value) == plat::RegOk; ++i) {
    if (value.type != plat::RegType::String) continue;
    if (const int item = FindItem(valueName); item >= 0) ParseValue(item, value.data, v);
  }
}

// Loads the theme recorded for each variant. If the recorded name is empty, the first theme found
// is recorded and loaded; if there are no themes either, the standard one is created.
void HemColorFontTable::LoadCurrentThemes() {
  for (const Variant v : {Screen, Printer}) {
    plat::RegKey key;
    // A missing key leaves the variant at its defaults, and nothing is written.
    if (plat::RegKey::Open(plat::RegHive::LocalMachine, VariantPath(v), key) != plat::RegOk) continue;
    std::string current;
    if (key.GetString("", current) != plat::RegOk) continue;
    if (!current.empty()) {
      LoadTheme(current, v);
      continue;
    }
    std::string first;
    if (key.EnumKey(0, first) != plat::RegOk) {
      // Saves the values the table holds now, so there is nothing to load afterwards.
      SaveTheme(kStandardTheme, v);
      SetCurrentTheme(kStandardTheme, v);
    } else {
      SetCurrentTheme(first, v);
      LoadTheme(first, v);
    }
  }
}

HemColorFontTable& HemColors() { return *kColorsSlot; }
