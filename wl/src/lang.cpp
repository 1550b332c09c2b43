// The language dictionary, the packs and the interface code page.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "impl.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/error.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/uicp.h"

namespace {

// Keeps the interface texts of the current language, loaded from a pack file, and hands them out
// by id in wide and 8-bit form. LoadLanguage swaps the module, sets the language id and then fills
// or refreshes the dictionary; ResourceText reads from it and fetches a missing id from the pack
// on demand. The module, the language id and the dictionary are shared state and have to change
// together, since the 8-bit form depends on the id. Further down, the tool-bar gadgets take their
// pictures from the same module, and small helpers convert between code pages and QString.
struct Entry {
  std::u16string wide;
  std::string narrow;
};

// Counted in UTF-16 units; the narrow limit below is counted in bytes and applied after the
// conversion.
constexpr size_t kMaxWide = 2047;
constexpr size_t kMaxNarrow = 1024;

std::unique_ptr<wl::TModule> g_module;
// Zero means no language is loaded, so the next LoadLanguage call does load a pack.
uint16_t g_langId = 0;
std::map<uint32_t, Entry> g_dictionary;
std::string g_packFolder;
// -1 means not yet determined; SystemLanguageId fills it on first use.
int g_systemLangId = -1;

// Ids whose texts the program passes to printf, with their conversions.
std::map<uint32_t, std::string>& FormatIds() {
  static std::map<uint32_t, std::string> ids = {
      {12948, "f"},    // gauge caption of the start-up window: percentage
      {12949, "d d"},  // its counts: done, total
      {12950, "s s"},  // timed step line: step text, time of day
  };
  return ids;
}

// Id 1049 gets code page 1251; every other id, 0 included, gets 1257.
unsigned CodePageOf(uint16_t langId) { return langId == 1049 ? 1251 : 1257; }

// The 8-bit form of a pack text in the code page of the current language.
std::string NarrowForm(const std::u16string& wide) {
  std::string n = plat::FromUtf16(wide, static_cast<plat::CodePage>(CodePageOf(g_langId)));
  // Both code pages use one byte per character, so a cut at a byte count does not split a
  // character.
  if (n.size() > kMaxNarrow) n.resize(kMaxNarrow);
  return n;
}

// Accepts a text whose conversions are a leading part of the registered ones, because printf
// ignores surplus arguments but must not lack any. For 12949, registered as "d d", a text with one
// %d or with none passes; "%s" and a text with three %d are refused. Ids without a registration
// are not checked.
bool FormatAcceptable(uint32_t id, const std::string& narrow) {
  auto it = FormatIds().find(id);
  if (it == FormatIds().end()) return true;
  std::string sig;
  bool ok = FormatSignature(narrow.c_str(), sig);
  if (ok) {
    const std::string& want = it->second;
    // The test for a space after the match makes it end at a whole conversion.
    ok = sig.empty() || (want.compare(0, sig.size(), sig) == 0 && (sig.size() == want.size() || want[sig.size()] == ' '));
  }
  if (!ok) LogError("Строка %u языкового файла: недопустимый формат", id);
  return ok;
}

// The text of one id from the pack, checked; false when the pack lacks it.
bool ReadFromPack(uint32_t id, Entry& out) {
  if (!g_module || !g_module->Pack()) return false;
  const std::u16string* s = g_module->Pack()->FindString(id);
  if (!s || s->empty()) return false;
  // Built in a local entry, so that out stays untouched when the format check fails.
  Entry e;
  e.wide = s->substr(0, kMaxWide);
  e.narrow = NarrowForm(e.wide);
  if (!FormatAcceptable(id, e.narrow)) return false;
  out = std::move(e);
  return true;
}

// The return value tells ResourceText whether a second lookup is worthwhile.
bool LoadOne(uint32_t id) {
  Entry e;
  if (!ReadFromPack(id, e)) return false;
  g_dictionary.emplace(id, std::move(e));  // an existing entry stays
  return true;
}

// Block n covers the ids 16 * (n - 1) to 16 * n - 1: block 810 gives 12944 to 12959. Ids in it
// without a usable text are passed over by LoadOne.
void FillDictionary() {
  g_dictionary.clear();
  if (!g_module || !g_module->Pack()) return;
  for (uint32_t n : g_module->Pack()->StringBlocks(g_langId))
    for (uint32_t id = 16 * (n - 1); id < 16 * n; ++id) LoadOne(id);
}

// Replaces the texts of the ids already held. An id that the new pack lacks, or gives with a bad
// format, keeps its former text.
void RefillDictionary() {
  for (auto& [id, entry] : g_dictionary) {
    Entry e;
    if (ReadFromPack(id, e)) entry = std::move(e);
  }
}

const char16_t kMissingWide[] = u"No this string in resources.";
const char kMissingNarrow[] = "No this string in resources.";

}  // namespace

ResourceText::ResourceText(uint32_t id) : wide(kMissingWide), narrow(kMissingNarrow) {
  // Use before a language was chosen falls back to primary language 25, which makes id 1049.
  if (g_dictionary.empty()) LoadLanguage(25);
  auto it = g_dictionary.find(id);
  // After a language switch this also brings in ids that the previous pack did not have. If the
  // pack has none either, the fixed message set above remains.
  if (it == g_dictionary.end() && LoadOne(id)) it = g_dictionary.find(id);
  if (it != g_dictionary.end()) {
    wide = it->second.wide.c_str();
    narrow = it->second.narrow.c_str();
  }
}

uint16_t LoadLanguage(uint16_t primaryLanguage) {
  // Primary language 25 becomes 1049 and 38 becomes 1062. A repeated call for the loaded language
  // skips the reload and just passes the language on to the built-in translations.
  uint16_t wanted = static_cast<uint16_t>(primaryLanguage | 1024);
  if (wanted != g_langId) {
    g_module.reset();
    std::string file = primaryLanguage == 38 ? "Latvian.xml" : "Russian.xml";
    std::string path = (std::filesystem::path(LanguagePackFolder()) / file).string();
    g_module = std::make_unique<wl::TModule>(file, path, true);
    // Has to be set before the dictionary is filled: NarrowForm picks the code page by it.
    g_langId = wanted;
    // SwitchLanguage compares the application's id with ours, so both are set here.
    if (wl::TApplication* app = wl::GetApplicationObject()) app->SetLangId(wanted);
    if (!g_dictionary.empty()) RefillDictionary();
    else FillDictionary();
  }
  return SetBuiltinTranslationLanguage(primaryLanguage);
}

void SetLanguageByName(const char* name) {
  // Clearing the id and the dictionary forces a complete reload, even for the language already in
  // use.
  g_langId = 0;
  g_dictionary.clear();
  bool empty = !name || !*name;
  // No name means the system's language; a name other than the Latvian one means 25. The
  // comparison is exact, so case and spelling count.
  uint16_t fallback = empty ? SystemLanguageId() : 25;
  if (!empty && std::strcmp(name, "латышский") == 0) LoadLanguage(38);
  else LoadLanguage(fallback);
}

void SetSystemDefaultLanguageId(uint16_t langId) { g_systemLangId = langId; }

// Returns a primary language (25 or 38), although the cached value is a full id. The first
// non-empty variable decides: "lv_LV.UTF-8" gives 38, while any other value gives 25 and ends the
// search. A value set by SetSystemDefaultLanguageId takes precedence over the environment.
uint16_t SystemLanguageId() {
  if (g_systemLangId < 0) {
    // The locale of the session stands for the system's default language.
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    g_systemLangId = 1049;
    for (const char* v : vars) {
      const char* value = std::getenv(v);
      if (value && *value) {
        g_systemLangId = std::strncmp(value, "lv", 2) == 0 ? 1062 : 1049;
        break;
      }
    }
  }
  return g_systemLangId == 1062 ? 38 : 25;
}

uint16_t CurrentLanguageId() { return g_langId; }

void SwitchLanguage() {
  if (wl::TApplication* app = wl::GetApplicationObject()) {
    if (app->GetLangId() != g_langId)
      SystemFailureFmt("текущий язык(LCID=%d) не совпал с установленным(LCID=%d  id=%d)", app->GetLangId(), g_langId, g_langId);
  }
  // Toggles between the two languages; an id other than 1049 leads to 25.
  LoadLanguage(g_langId == 1049 ? 38 : 25);
}

void ShutdownLanguage() {
  g_dictionary.clear();
  g_module.reset();
  g_langId = 0;
}

// The module stays owned here and is destroyed by the next change of language, so fetch the
// pointer anew for each use.
wl::TModule* LanguageModule() { return g_module.get(); }

// Takes effect at the next loading of a pack; the one in use stays.
void SetLanguagePackFolder(const std::string& folder) { g_packFolder = folder; }

std::string LanguagePackFolder() { return g_packFolder.empty() ? plat::ProgramFolder().string() : g_packFolder; }

size_t LanguageDictionarySize() { return g_dictionary.size(); }

// Checks only texts read from the pack afterwards; those already in the dictionary are not
// examined again. A null or empty signature refuses every text that has a conversion.
void RegisterResourceFormat(uint32_t id, const char* signature) { FormatIds()[id] = signature ? signature : ""; }

// Lists the argument types a printf text expects, separated by spaces: "%5.1f%% of %I64d" gives "f
// lld". Flags, width and precision do not matter for the type and are skipped. On false the
// signature holds just the conversions found so far.
bool FormatSignature(const char* format, std::string& signature) {
  signature.clear();
  if (!format) return true;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // A star would take an extra argument and a dollar sign would reorder them; neither can be
    // expressed in a signature.
    if (*p == '*' || *p == '$') return false;
    std::string length;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      length = "ll";
      p += 3;
    } else {
      while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
    }
    char c = *p;
    std::string conv;
    // The test for a zero character is needed because strchr also finds the terminator; a text
    // ending in "%" thus reaches the final refusal.
    if (c && std::strchr("diouxXc", c)) {
      if (length == "l") conv = "ld";
      else if (length == "ll" || length == "q" || length == "j") conv = "lld";
      else if (length == "z" || length == "t") conv = "zd";
      else if (length.empty() || length == "h" || length == "hh") conv = "d";
      else return false;
    } else if (c && std::strchr("feEgGaA", c)) {
      if (length.empty() || length == "l") conv = "f";
      else if (length == "L") conv = "Lf";
      else return false;
    } else if (c == 's') {
      if (length.empty()) conv = "s";
      else if (length == "l") conv = "ls";
      else return false;
    } else if (c == 'p' && length.empty()) {
      conv = "p";
    } else {
      return false;  // %n, a cut-off directive, or one we do not know
    }
    if (!signature.empty()) signature += ' ';
    signature += conv;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Tool-bar buttons with the pack's pictures

namespace {

std::map<unsigned, unsigned>& GlyphRegister() {
  static std::map<unsigned, unsigned> reg;
  return reg;
}

// The first button with a picture registers it under its id, and later buttons may then name the
// id alone. A picture given explicitly is used even when another one is registered.
unsigned ResolveGlyph(unsigned glyphResId, unsigned id) {
  if (glyphResId != 0) {
    GlyphRegister().emplace(id, glyphResId);  // an entry, once made, stays
    return glyphResId;
  }
  if (id == 0) return 0;
  auto it = GlyphRegister().find(id);
  if (it == GlyphRegister().end()) SystemFailureText("TLangButton::add");
  return it->second;
}

}  // namespace

TLangButton::TLangButton(unsigned glyphResId, unsigned id, TType type, bool enabled, TState state, bool sharedGlyph)
    : TButtonGadget(ResolveGlyph(glyphResId, id), id, type, enabled, state, sharedGlyph) {}

TLangButton::TLangButton(unsigned id) : TButtonGadget(ResolveGlyph(0, id), id, Command, false, Up, false) {}

// Reads the file on every call, so the picture follows the current language and the colour mapping
// starts from an unmapped bitmap.
std::unique_ptr<wl::TDib> TLangButton::GetGlyphDib() {
  if (resId_ == 0) return nullptr;
  wl::TModule* m = LanguageModule();
  if (!m || !m->Pack()) return nullptr;
  auto dib = std::make_unique<wl::TDib>();
  if (!dib->LoadFile(m->Pack()->BitmapPath(resId_))) return nullptr;
  dib->MapUIColors(wl::TDib::MapFace | wl::TDib::MapText | wl::TDib::MapShadow | wl::TDib::MapHighlight);
  return dib;
}

// A count of at least 1 keeps the division in GetGlyphDib valid. The image is checked against
// imageCount_, which therefore has to be declared before image_.
TLangImageGadget::TLangImageGadget(unsigned stripResId, unsigned id, int imageCount, int image)
    : TButtonGadget(stripResId, id, Command, true), imageCount_(imageCount > 0 ? imageCount : 1),
      image_(image >= 0 && image < imageCount_ ? image : 0) {}

void TLangImageGadget::SelectImage(int image) {
  if (image < 0 || image >= imageCount_ || image == image_) return;
  image_ = image;
  GlyphChanged();
}

std::unique_ptr<wl::TDib> TLangImageGadget::GetGlyphDib() {
  wl::TModule* m = LanguageModule();
  if (resId_ == 0 || !m || !m->Pack()) return nullptr;
  wl::TDib strip;
  if (!strip.LoadFile(m->Pack()->BitmapPath(resId_))) return nullptr;
  // A remainder of the division is left unused: a strip of 100 pixels with 3 images gives 33 each,
  // and image 2 covers 66 to 99.
  const int width = strip.Width() / imageCount_;
  auto dib = std::make_unique<wl::TDib>();
  if (width <= 0 || !dib->CopyPart(strip, wl::TRect(image_ * width, 0, (image_ + 1) * width, strip.Height())))
    return nullptr;
  dib->MapUIColors(wl::TDib::MapFace | wl::TDib::MapText | wl::TDib::MapShadow | wl::TDib::MapHighlight);
  return dib;
}

namespace wl {

TButtonGadget::TButtonGadget(unsigned glyphResId, unsigned id, TType type, bool enabled, TState state, bool sharedGlyph)
    : resId_(glyphResId), id_(id), type_(type), state_(state), enabled_(enabled), shared_(sharedGlyph) {}
TButtonGadget::~TButtonGadget() = default;
std::unique_ptr<TDib> TButtonGadget::GetGlyphDib() { return nullptr; }

unsigned UiCp() { return UiCodePage(); }

QString FromCp(std::string_view narrow) { return FromCp(narrow, UiCp()); }

// The length is passed along, so the text need not end in a zero.
QString FromCp(std::string_view narrow, unsigned cp) {
  std::u16string w = plat::ToUtf16(narrow, static_cast<plat::CodePage>(cp));
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

std::string ToCp(const QString& text) { return ToCp(text, UiCp()); }

std::string ToCp(const QString& text, unsigned cp) {
  std::u16string w(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
  return plat::FromUtf16(w, static_cast<plat::CodePage>(cp));
}

}  // namespace wl
