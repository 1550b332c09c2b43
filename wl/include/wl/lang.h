#pragma once
// The language dictionary and the language packs.
//
// The interface is Russian or Latvian: its dialog templates, menus, pictures
// and almost all texts come from the pack "Russian.xml" or "Latvian.xml"
// beside the program (in place of the language libraries). The dictionary
// holds the texts of the current pack by id, in wide form and in the
// interface's 8-bit form (1251 for Russian, 1257 otherwise). GUI thread only.
#include <cstdint>
#include <string>

#include "wl/gadget.h"
#include "wl/window.h"

// The texts of one id, owned by the dictionary; valid until the next
// language switch or shut-down (copy them to keep them longer).
struct ResourceText {
  explicit ResourceText(uint32_t id);
  const char16_t* wide;
  const char* narrow;
};

// Loads the pack of a primary language (38 Latvian; any other value
// Russian) unless it is the current one; a pack that does not load ends the
// process (box "Unable load '%s'", status 99). Returns the previous built-in
// translation language after setting it to `primaryLanguage`.
uint16_t LoadLanguage(uint16_t primaryLanguage);
// Forgets the language and the dictionary and loads the language of the
// settings text: "латышский" (1251) Latvian, any other non-empty text
// Russian, an empty text the system's language.
void SetLanguageByName(const char* name);
// 38 when the system's language is Latvian (1062), else 25; asked once.
uint16_t SystemLanguageId();
// 0 before a pack is loaded, then 1049 or 1062.
uint16_t CurrentLanguageId();
// Russian <-> Latvian; the dictionary is refilled from the new pack.
void SwitchLanguage();
void ShutdownLanguage();
// The loaded pack, or none.
wl::TModule* LanguageModule();

// Where the packs are read from (the program's folder unless set).
void SetLanguagePackFolder(const std::string& folder);
std::string LanguagePackFolder();
// The system's language id as the platform reports it (from the locale);
// tests set it. Takes effect before the first SystemLanguageId only.
void SetSystemDefaultLanguageId(uint16_t langId);
// Number of texts in the dictionary.
size_t LanguageDictionarySize();

// Texts used as printf formats are checked when loaded: their directives
// must match `signature` (conversions separated by blanks, e.g. "s d",
// "f"; a text may use fewer). A text that does not match is not taken (it
// reads as missing) and the fault is logged.
void RegisterResourceFormat(uint32_t id, const char* signature);
// The conversions of a format text in that form, or false when it holds a
// directive that no caller may be given (%n, '*', positions, unknown).
bool FormatSignature(const char* format, std::string& signature);

// A tool-bar button whose picture comes from the language pack, so that it
// can be rebuilt with the other language's pictures.
class TLangButton : public wl::TButtonGadget {
 public:
  TLangButton(unsigned glyphResId, unsigned id, TType type = Command, bool enabled = false,
              TState state = Up, bool sharedGlyph = false);
  explicit TLangButton(unsigned id);
  std::unique_ptr<wl::TDib> GetGlyphDib() override;
};

// An indicator of the tool bar: one of `imageCount` pictures of equal
// width laid side by side in a strip of the language pack, the one shown
// chosen by the program.
class TLangImageGadget : public wl::TButtonGadget {
 public:
  TLangImageGadget(unsigned stripResId, unsigned id, int imageCount, int image = 0);
  std::unique_ptr<wl::TDib> GetGlyphDib() override;
  bool IsIndicator() const override { return true; }
  int GetImage() const { return image_; }
  int ImageCount() const { return imageCount_; }
  // Shows picture `image` (0..count - 1; others are ignored).
  void SelectImage(int image);

 private:
  int imageCount_;
  int image_;
};
