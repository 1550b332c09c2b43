// The station names list and its text and XML files.
#include "Se/StationNames.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Se/StationIdentity.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/xml_input.h"
#include "qzlib/ByteImage.h"
#include "qzlib/profile.h"
#include "wl/lang.h"
#include "qzlib/GameSlots.h"

using plat::FromUtf16;
using plat::ToUtf16;
using plat::Utf16ToUtf8;
using plat::Utf8ToUtf16;

namespace {

// A line of a text names file is read into 1024 bytes at most; a longer line
// goes on as the next line.
constexpr size_t kLineLength = 1023;
// A longer name is cut to this length, but TextField still moves past the whole field, so the cut
// part is not taken for kilometres.
constexpr size_t kNameLength = 100;
constexpr size_t kDirectionLength = 511;

std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// The file's text by its first bytes: FF FE UTF-16 little-endian, EF BB BF
// UTF-8, anything else code page 1251.
std::u16string DecodeNamesText(std::string_view bytes) {
  qz::ByteReader r(bytes);
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    r.Skip(2);
    std::u16string out;
    out.reserve(r.Left() / 2);
    while (r.Left() >= 2) {
      // The two initialisers run in order, so the low byte is read first: 3F 04 gives 0x043F. An
      // odd byte at the end of the file is dropped by the loop condition.
      const uint8_t lo = r.U8(), hi = r.U8();
      out += static_cast<char16_t>(lo | (hi << 8));
    }
    return out;
  }
  if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xEF && static_cast<uint8_t>(bytes[1]) == 0xBB &&
      static_cast<uint8_t>(bytes[2]) == 0xBF) {
    r.Skip(3);
    return Utf8ToUtf16(r.View(r.Left()));
  }
  return ToUtf16(r.View(r.Left()), plat::CodePage::Cp1251);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void SkipBlanks(std::u16string_view s, size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// A text field from i up to the first of the delimiters (all delimiters
// that follow are skipped), cut at its length, trailing blanks removed.
std::u16string TextField(std::u16string_view s, size_t& i, std::u16string_view delimiters, size_t length) {
  // On return i stands after the delimiters that follow the field. With "],", the text "Север], 7"
  // gives "Север" and leaves i at the blank before 7. A blank between two delimiters stops the
  // skipping.
  SkipBlanks(s, i);
  const size_t start = i;
  while (i < s.size() && delimiters.find(s[i]) == std::u16string_view::npos) ++i;
  // The cut comes before the trimming, so a cut that ends on a blank still leaves no trailing
  // blank.
  std::u16string out(s.substr(start, std::min(i - start, length)));
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  while (i < s.size() && delimiters.find(s[i]) != std::u16string_view::npos) ++i;
  return out;
}

// A decimal number (digits with an optional fraction after a point); the
// characters before it that are not digits are skipped. False at the end.
bool NumberField(std::u16string_view s, size_t& i, double& value) {
  while (i < s.size() && !IsDigit(s[i])) ++i;
  // Since i has then reached the end, the caller's loop over the numbers of a line stops here;
  // value is left unchanged.
  if (i >= s.size()) return false;
  value = 0;
  while (i < s.size() && IsDigit(s[i])) value = value * 10 + (s[i++] - u'0');
  // Only a point starts a fraction: "12.5" is 12 + 5 * 0.1, while "2,3" is read as two numbers, 2
  // and then 3.
  if (i < s.size() && s[i] == u'.') {
    ++i;
    double scale = 0.1;
    while (i < s.size() && IsDigit(s[i])) {
      value += (s[i++] - u'0') * scale;
      scale /= 10;
    }
  }
  return true;
}

// Kilometres to whole metres, truncated; the small allowance keeps a
// kilometre such as 2.3, which the binary fraction holds a hair below, from
// losing a metre.
int32_t Metres(double kilometres) {
  // The first range test is written as a negation so that a NaN, which strtod can return, is also
  // caught there and does not reach the cast, where it would be undefined.
  const double m = kilometres * 1000.0 + 1e-6;
  // A file's number out of the range of metres is held at its end.
  if (!(m < 2147483647.0)) return 2147483647;
  if (m <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(m);
}

// The code of a station line: the first run of digits (capped, so that a
// long run cannot overflow); a code above 99999 loses its check digit.
// 0 drops the line.
int32_t LineCode(std::u16string_view s, size_t& i, size_t equals) {
  while (i < equals && !IsDigit(s[i])) ++i;
  // The code must begin to the left of the equals sign; digits in the name or the kilometres do
  // not count.
  if (i >= equals) return 0;
  int64_t code = 0;
  while (i < s.size() && IsDigit(s[i])) {
    // Digits past the cap are consumed but ignored, so i still ends after the whole run.
    if (code < 100000000) code = code * 10 + (s[i] - u'0');
    ++i;
  }
  // 123456 becomes 12345. Seven digits, as in 1234567, still leave 123456 and are refused by the
  // range test below, which accepts 1001 to 99999.
  if (code > 99999) code /= 10;
  if (code <= 1000 || code >= 100000) return 0;
  return static_cast<int32_t>(code);
}

// The equals sign is part of the key, so a line with a blank before it is not recognised as the
// default direction.
const std::u16string kDefaultKey = u"умолчание=";

}  // namespace

void StationNamesEntry::AddName(const std::u16string& name, uint16_t language) {
  // The first name given for a language stays; a later one for the same language is ignored.
  if (Names.count(language)) return;
  Names[language] = StationName{name, FromUtf16(name, plat::CodePage::Cp1251)};
}

int32_t StationNamesEntry::AxisPosition(const std::u16string& direction) const {
  if (Axes.empty()) return 0;
  // An empty direction takes the first axis listed, whatever its own direction. The result 0 can
  // mean either position zero or no such axis.
  if (direction.empty()) return Axes.front().Position;
  for (const StationAxis& a : Axes)
    if (a.Direction == direction) return a.Position;
  return 0;
}

namespace {
// The game in hand's station names.
constinit const GameSlot<StationNamesList> kStationNamesListSlot("station names");
}  // namespace

StationNamesList& StationNamesList::Instance() { return *kStationNamesListSlot; }

// Assigning a new object resets the whole state at once. Pointers obtained earlier from Find or
// NameOf must not be used afterwards.
void StationNamesList::Clear() { *this = StationNamesList(); }

const StationNamesEntry* StationNamesList::Find(int32_t code) const {
  for (const StationNamesEntry& e : entries_)
    if (e.Code == code) return &e;
  return nullptr;
}

// The stored entry is replaced whole, not combined field by field. A caller that wants to keep
// earlier names or axes must start from a copy of the known entry, as ReadText does. Going through
// here keeps one entry for each code.
void StationNamesList::Merge(const StationNamesEntry& entry) {
  for (StationNamesEntry& e : entries_)
    if (e.Code == entry.Code) {
      e = entry;
      return;
    }
  entries_.push_back(entry);
}

// Gives a copy, which later merges do not touch; out is left alone when the code is unknown.
bool StationNamesList::EntryOf(int32_t code, StationNamesEntry& out) const {
  const StationNamesEntry* e = Find(code);
  if (!e) return false;
  out = *e;
  return true;
}

const char* StationNamesList::NameOf(int32_t code, uint16_t language) const {
  const StationNamesEntry* e = Find(code);
  if (!e) return nullptr;
  auto it = e->Names.find(language);
  // A name that is present but empty counts as missing, so callers get null and not an empty text.
  // The pointer returned belongs to the entry and must not outlive a change to it.
  if (it == e->Names.end() || it->second.Wide.empty()) return nullptr;
  return it->second.Narrow.c_str();
}

bool StationNamesList::CopyNameOf(int32_t code, char* buffer, size_t length, uint16_t language) const {
  const char* name = NameOf(code, language);
  if (!name || !buffer || length == 0) return false;
  // A name too long for the buffer is cut and ended with a NUL, and the result is still true.
  std::snprintf(buffer, length, "%s", name);
  return true;
}

std::u16string StationNamesList::WideNameOf(int32_t code, uint16_t language) const {
  const StationNamesEntry* e = Find(code);
  if (!e) return {};
  auto it = e->Names.find(language);
  return it == e->Names.end() ? std::u16string() : it->second.Wide;
}

int32_t StationNamesList::CodeOf(const char* name) const {
  if (!name) return 0;
  // The comparison is made in UTF-16 and only with names in the current language. If several
  // stations share a name, the first in the list wins; 0 means not found.
  const std::u16string wide = ToUtf16(name, plat::CodePage::Cp1251);
  const uint16_t language = CurrentPrimaryLanguage();
  for (const StationNamesEntry& e : entries_) {
    auto it = e.Names.find(language);
    if (it != e.Names.end() && it->second.Wide == wide) return e.Code;
  }
  return 0;
}

void StationNamesList::ReadText(std::string_view bytes, uint16_t language) {
  const std::u16string text = DecodeNamesText(bytes);
  std::u16string_view rest(text);
  while (!rest.empty()) {
    size_t end = rest.find(u'\n');
    size_t take = end == std::u16string_view::npos ? rest.size() : end + 1;
    // The limit includes the newline. As take is at least 1, rest shrinks on each pass and the
    // loop ends.
    if (take > kLineLength) take = kLineLength;
    std::u16string_view line = rest.substr(0, take);
    rest.remove_prefix(take);
    // A line is a C text: it ends at a NUL.
    line = line.substr(0, line.find(u'\0'));
    while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.remove_suffix(1);
    size_t i = 0;
    SkipBlanks(line, i);
    line.remove_prefix(i);
    if (line.empty() || line.substr(0, 2) == u"//") continue;
    if (line.substr(0, kDefaultKey.size()) == kDefaultKey) {
      size_t at = kDefaultKey.size();
      // Only remembered here; it is applied to the axes after the last line, so it may stand
      // anywhere in the file.
      defaultDirection_ = TextField(line, at, u",", kDirectionLength);
      continue;
    }
    const size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    i = 0;
    const int32_t code = LineCode(line, i, equals);
    if (code == 0) continue;
    i = equals + 1;
    const std::u16string name = TextField(line, i, u",", kNameLength);
    if (name.empty()) continue;
    const StationNamesEntry* known = Find(code);
    // The Russian file has to be read first, since other languages add a name to a known station
    // and leave its axes as they are.
    if (language != kLanguageRussian) {
      if (!known) continue;  // another language names only the stations listed already
      StationNamesEntry entry = *known;
      entry.AddName(name, language);
      Merge(entry);
      continue;
    }
    StationNamesEntry entry;
    // A station listed again keeps its first name and gains the new axes after the earlier ones.
    if (known) entry = *known;
    entry.Code = code;
    entry.AddName(name, language);
    double km = 0;
    // "12345=Альфа, 12.5 [Север], 7" gives two axes: 12500 metres on "Север", and 7000 metres with
    // an empty direction.
    while (NumberField(line, i, km)) {
      StationAxis axis{Metres(km), {}};
      SkipBlanks(line, i);
      if (i < line.size() && line[i] == u'[') {
        ++i;
        // Taking the direction here keeps its digits, up to the first bracket or comma, from being
        // read as the next kilometre.
        axis.Direction = TextField(line, i, u"],", kDirectionLength);
      }
      entry.Axes.push_back(std::move(axis));
    }
    Merge(entry);
  }
  // An empty direction stands for the default one in the stored axes.
  if (!defaultDirection_.empty())
    for (StationNamesEntry& e : entries_)
      for (StationAxis& a : e.Axes)
        if (a.Direction == defaultDirection_) a.Direction.clear();
  loaded_ = true;
}

bool StationNamesList::ReadXml(std::string_view bytes) {
  // All the checks that can refuse the file come before the first change to the list, so a false
  // result leaves it as it was.
  if (!plat::CheckXmlInput(bytes)) return false;
  TiXmlDocument doc;
  // Parse needs a text ending in NUL, which a string_view does not promise, hence the copy.
  doc.Parse(std::string(bytes).c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return false;
  const TiXmlElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Value(), "ESN_name") != 0) return false;
  if (const TiXmlElement* d = root->FirstChildElement("direction"))
    defaultDirection_ = U16(d->GetText() ? d->GetText() : "");
  for (const TiXmlElement* st = root->FirstChildElement("station"); st; st = st->NextSiblingElement("station")) {
    StationNamesEntry entry;
    const char* esr = st->Attribute("ESR");
    // The number is taken as it stands, without LineCode's dropping of a check digit, because
    // XmlText writes the stored code.
    entry.Code = esr ? static_cast<int32_t>(std::strtol(esr, nullptr, 10)) : 0;
    for (const TiXmlElement* n = st->FirstChildElement("name"); n; n = n->NextSiblingElement("name")) {
      int language = kLanguageRussian;
      // The value is set again because the query may have stored a number that does not fit the
      // 16-bit language key.
      if (n->QueryIntAttribute("code_page", &language) != TIXML_SUCCESS || language < 0 || language > 0xFFFF)
        language = kLanguageRussian;
      entry.AddName(U16(n->GetText() ? n->GetText() : ""), static_cast<uint16_t>(language));
    }
    for (const TiXmlElement* a = st->FirstChildElement("axis"); a; a = a->NextSiblingElement("axis")) {
      StationAxis axis;
      if (const char* dir = a->Attribute("direction")) axis.Direction = U16(dir);
      axis.Position = Metres(a->GetText() ? std::strtod(a->GetText(), nullptr) : 0.0);
      entry.Axes.push_back(std::move(axis));
    }
    // A repeated code replaces the earlier station completely, unlike in ReadText.
    Merge(entry);
  }
  loaded_ = true;
  return true;
}

std::string StationNamesList::XmlText() const {
  TiXmlDocument doc;
  // LinkEndChild hands each new node to its parent, and the document frees the whole tree; nothing
  // here is deleted by hand.
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
  // The comment is UTF-8 as the whole file.
  doc.LinkEndChild(new TiXmlComment(reinterpret_cast<const char*>(u8"список станций, для участка/дороги")));
  auto* root = new TiXmlElement("ESN_name");
  doc.LinkEndChild(root);
  if (!defaultDirection_.empty()) {
    auto* d = new TiXmlElement("direction");
    d->LinkEndChild(new TiXmlText(Utf16ToUtf8(defaultDirection_)));
    root->LinkEndChild(d);
  }
  for (const StationNamesEntry& e : entries_) {
    auto* st = new TiXmlElement("station");
    st->SetAttribute("ESR", e.Code);
    // Each station gets both elements, with empty text where a name is missing. NameOf treats such
    // a name, once read back, as absent. Names in other languages are not written.
    const std::pair<uint16_t, const char*> languages[] = {{kLanguageRussian, "LANG_RUSSIAN"},
                                                          {kLanguageLatvian, "LANG_LATVIAN"}};
    for (const auto& [language, definition] : languages) {
      auto* n = new TiXmlElement("name");
      n->SetAttribute("code_page", language);
      n->SetAttribute("code_definition", definition);
      auto it = e.Names.find(language);
      n->LinkEndChild(new TiXmlText(it == e.Names.end() ? std::string() : Utf16ToUtf8(it->second.Wide)));
      st->LinkEndChild(n);
    }
    for (const StationAxis& a : e.Axes) {
      auto* x = new TiXmlElement("axis");
      // Without the attribute the axis reads back with an empty direction, so the default needs no
      // second pass in ReadXml.
      if (!a.Direction.empty()) x->SetAttribute("direction", Utf16ToUtf8(a.Direction));
      char km[32];
      // One decimal keeps hundreds of metres: 12500 is written as 12.5, and 12340 as 12.3, which
      // reads back as 12300.
      std::snprintf(km, sizeof km, "%.1f", a.Position * 0.001);
      x->LinkEndChild(new TiXmlText(km));
      st->LinkEndChild(x);
    }
    root->LinkEndChild(st);
  }
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return printer.Str();
}

bool StationNamesList::WriteXml(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::string text = XmlText();
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write; it also reports a
  // failure to flush buffered data.
  return std::fclose(f) == 0 && ok;
}

std::string LatvianNamesPath(const std::string& russianPath) {
  const std::string tail = "ESN_rus.nam";
  // "data/ESN_rus.nam" loses its last 7 characters and becomes "data/ESN_lv.nam". Any other path
  // loses 6 and gets the Russian ending, so "data/ESN_lv.nam" becomes "data/ESN_rus.nam". The
  // comparison is case-sensitive.
  if (russianPath.size() >= tail.size() && russianPath.compare(russianPath.size() - tail.size(), tail.size(), tail) == 0)
    return russianPath.substr(0, russianPath.size() - 7) + "lv.nam";
  if (russianPath.size() < 6) return "rus.nam";
  return russianPath.substr(0, russianPath.size() - 6) + "rus.nam";
}

void StationNamesList::Load() {
  if (loadAsked_) return;
  // Set before any reading, so a missing or refused file is not tried again on each call.
  loadAsked_ = true;
  char path[501] = {};
  ProfileReadPath("Файлы", "коды_ЕСР", "", path, sizeof path, false);
  const std::string file = path;
  if (file.empty()) return;
  std::string bytes;
  auto endsWith = [&](const char* tail) {
    const size_t n = std::strlen(tail);
    return file.size() >= n && plat::EqualNoCase1251(std::string_view(file).substr(file.size() - n), tail);
  };
  // An XML file can hold both languages, so neither the Latvian text file nor the export below is
  // needed.
  if (endsWith(".xml")) {
    if (plat::ReadWholeFile(file, bytes)) ReadXml(bytes);
    return;
  }
  if (plat::ReadWholeFile(file, bytes)) ReadText(bytes, kLanguageRussian);
  // The Latvian text is read only when the XML list is to be generated.
  if (!ProfileReadBool("настройка", "ГенерироватьXML_СписокСтанций", false)) return;
  bytes.clear();
  if (plat::ReadWholeFile(LatvianNamesPath(file), bytes)) ReadText(bytes, kLanguageLatvian);
  // The settings' path reads '\\' as '/'.
  const size_t slash = file.find_last_of('/');
  WriteXml(slash == std::string::npos ? std::string("ESN_nam.xml") : file.substr(0, slash + 1) + "ESN_nam.xml");
}

uint16_t CurrentPrimaryLanguage() {
  const uint16_t id = CurrentLanguageId();
  // The low 10 bits of a language identifier are its primary language: 0x0419 gives 0x19, whatever
  // the sublanguage.
  return id ? static_cast<uint16_t>(id & 0x3FF) : SystemLanguageId();
}

bool CommonAxisOfStations(int32_t a, int32_t b, std::u16string& name) {
  const StationNamesList& list = StationNamesList::Instance();
  const StationNamesEntry* ea = list.Find(StationCodeByIndex(a));
  const StationNamesEntry* eb = list.Find(StationCodeByIndex(b));
  // The arguments are station indexes, not codes. Two empty directions match as well, so success
  // must be judged by the result and not by a non-empty name.
  if (!ea || !eb) return false;
  for (const StationAxis& x : ea->Axes)
    for (const StationAxis& y : eb->Axes)
      if (x.Direction == y.Direction) {
        name = x.Direction;
        return true;
      }
  return false;
}

int32_t DistanceBetweenStations(int32_t a, int32_t b) {
  std::u16string axis;
  if (!CommonAxisOfStations(a, b, axis)) return 0;
  const int32_t pa = StationKilometreOnAxis(a, axis), pb = StationKilometreOnAxis(b, axis);
  // A position of zero or below counts as unknown. The result 0 therefore also means that no
  // distance could be found; otherwise the order of the stations does not matter.
  if (pa <= 0 || pb <= 0) return 0;
  return pa > pb ? pa - pb : pb - pa;
}
