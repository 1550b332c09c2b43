#pragma once
// Icon files (the 8x8 bitmap icons of a station's cell grid) and font files
// (the bitmap glyphs of station texts). The layouts are in
// Se/composition/README.md.
#include <cstdint>
#include <string>
#include <vector>

#include "Se/composition/VectorIcon.h"

class CompositionStream;

inline constexpr int kIconFileHeader = 348;
inline constexpr int kIconBytes = 32;  // four bit planes of 8 rows
inline constexpr int kFontFileHeader = 95;
inline constexpr int kFontGlyphs = 94;
inline constexpr int kGlyphCacheBytes = 10240;

// The icons of one station: the file name as the station gave it, the
// attribute byte (palette index of the background), and one block of the
// 256-byte character list followed by the icons ((count + 9) x 32 bytes).
struct IconSet {
  std::string Name;
  uint8_t Attribute = 0;
  std::vector<uint8_t> Block;
  int32_t Count = 0;
  int32_t UseCount = 0;  // station windows drawing with the set

  // The 32 bytes of the icon of a character code, or none.
  const uint8_t* IconOf(uint8_t code) const;

  // The icons as polygons, built when the file is loaded.
  VectorIconSet Vectors;
};

// The table of icon sets, one per station that holds icons; built by the
// loading of the composition.
std::vector<IconSet>& IconSetTable();

// The icon and font folders: HKLM "Software\Ambrin\Vel\Paths" values "Иконы"
// and "Шрифты" with a trailing separator; empty (the working folder) when
// the value is missing.
std::string IconFolder();
std::string FontFolder();

// Loads the station's icon file into its icon set.
void LoadIconFile(IconSet& icons, const std::string& name);

// The 94 characters that have glyphs, in the order of the glyphs in a font
// file; a glyph's position is its character's position here.
extern const char kFontCharacters[kFontGlyphs + 1];
int GlyphPosition(char character);

struct FontEntry {
  char Name[15];
  int16_t Width;
  int16_t Height;
};

struct CurrentFont {
  int16_t Index;
  int16_t Width;
  int16_t Height;
  uint8_t Flags;
};

// The font set of the program: the list of fonts, the current one and the
// glyph cache.
class FontSet {
 public:
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // Reads the composition's font list and completes it from the fonts folder.
  void ReadFontList(CompositionStream& stream);
  void Select(int index);
  CurrentFont Info() const;
  // The glyph's rows ((width + 7) / 8 bytes each, height rows), or none.
  const uint8_t* FindGlyph(char character);

  const std::vector<FontEntry>& List() const { return list_; }
  int16_t MaxWidth() const { return maxWidth_; }
  int16_t MaxHeight() const { return maxHeight_; }
  uint8_t& Flags() { return flags_; }
  void SetFolder(const std::string& folder) { folder_ = folder; }

 private:
  struct CachedGlyph {
    uint8_t font;
    uint8_t character;
    uint32_t offset;
  };
  bool LoadGlyph(int position, char character);
  void CloseFile();
  bool AddFromFile(const std::string& name, bool listed);

  std::string folder_;
  std::vector<FontEntry> list_;
  int16_t current_ = 0;
  int16_t maxWidth_ = 0, maxHeight_ = 0;
  int file_ = -1;
  int fileFont_ = -1;
  uint8_t flags_ = 0;
  std::vector<uint8_t> region_;
  std::vector<CachedGlyph> directory_;  // newest first
};

// The program's font set.
FontSet& TheFontSet();
void ReadFontList(CompositionStream& stream);
void SelectFont(int index);
CurrentFont CurrentFontInfo();
const uint8_t* FindGlyph(char character);

// ---- The write side ----

// An icon file: the attribute byte, the character codes and their icons.
struct IconFileContent {
  uint8_t Attribute = 0;
  std::vector<uint8_t> Codes;               // at most 255
  std::vector<std::vector<uint8_t>> Icons;  // 32 bytes each, one per code
};
std::string BuildIconFileBytes(const IconFileContent& content);

// A font file: the glyph size and the 94 glyphs in character-table order.
struct FontFileContent {
  int16_t Width = 0;
  int16_t Height = 0;
  std::vector<std::vector<uint8_t>> Glyphs;  // height x ((width + 7) / 8) bytes each
};
std::string BuildFontFileBytes(const FontFileContent& content);
