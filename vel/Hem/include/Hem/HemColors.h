#pragma once
// The colours, fonts and line thicknesses the train graph, its panes and its
// printouts are drawn with: 42 named items, each with a "Screen" and a
// "Printer" variant, kept in the registry as named themes (one current
// theme per variant).
//
// Registry: machine key "SoftWare\Ambrin\Vel\Profiles\Themes"; sub-keys
// "Screen" and "Printer" whose default value names the current theme; one
// sub-key per theme below them, with one text value per item, named by the
// item, holding "\"face\",size,r g b": the face followed by " Жирный" when
// bold and " Курсив" when italic; each part empty when the variant has no
// such setting. Values are outside input: a malformed one changes nothing.
#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

struct HemFontSpec {
  std::string face;  // at most 31 characters
  bool bold = false;
  bool italic = false;
  int32_t size = 0;
};

// Colours are 0x00BBGGRR values.
constexpr uint32_t HemRgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

class HemColorFontTable {
 public:
  static constexpr int kItemCount = 42;
  static constexpr int kFontCount = 26;
  static constexpr int kValueCount = 54;
  enum Variant { Screen = 0, Printer = 1 };

  // What one variant of an item sets: a font record (face, flags and size),
  // a colour value, or a plain number (a thickness, a spacing) as its size;
  // -1 where it has none.
  struct Setting {
    int8_t font = -1;
    int8_t color = -1;
    int8_t number = -1;
  };
  struct Item {
    const char* name;
    Setting variant[2];
  };

  // The built-in defaults, then the current themes of the registry.
  HemColorFontTable();
  // Only the defaults: no registry is read.
  struct DefaultsOnly {};
  explicit HemColorFontTable(DefaultsOnly);

  // The fonts and values of another table (the items are the same list).
  void CopyFrom(const HemColorFontTable& other);
  // A copy whose "Screen" variant takes the "Printer" variant's fonts and
  // numbers wherever an item has them, and with `colours` its colours too,
  // so that drawing code that reads the screen variant draws for print.
  HemColorFontTable ForPrinting(bool colours) const;

  static const Item& ItemAt(int index);
  // The item of that name (case not regarded), or -1.
  static int FindItem(std::string_view name);

  // The item's font, colour or number in a variant; null where it has none.
  const HemFontSpec* Font(int item, Variant v) const;
  const uint32_t* Color(int item, Variant v) const;
  std::optional<int32_t> Number(int item, Variant v) const;
  // The same to change in place (the colour and font dialog's edits).
  HemFontSpec* EditFont(int item, Variant v) { return FontRef(item, v); }
  uint32_t* EditColor(int item, Variant v) { return ColorRef(item, v); }
  uint32_t* EditNumber(int item, Variant v) { return NumberRef(item, v); }
  // The colour of an item by name (Screen first, then Printer), or `fallback`.
  uint32_t ColorOf(std::string_view name, uint32_t fallback = 0) const;

  // Applies one stored value to an item's variant; a malformed value
  // changes nothing.
  void ParseValue(int item, std::string_view value, Variant v);
  // The stored form of an item's variant.
  std::string FormatValue(int item, Variant v) const;

  // Registry themes; SaveTheme returns 0 or the first failing write's code.
  void SetCurrentTheme(std::string_view name, Variant v) const;
  long SaveTheme(std::string_view name, Variant v) const;
  void LoadTheme(std::string_view name, Variant v);
  void LoadCurrentThemes();

  static constexpr const char* kThemesKey = "SoftWare\\Ambrin\\Vel\\Profiles\\Themes";
  static constexpr const char* kStandardTheme = "Стандартная";

 private:
  HemFontSpec* FontRef(int item, Variant v);
  uint32_t* ColorRef(int item, Variant v);
  uint32_t* NumberRef(int item, Variant v);

  std::array<HemFontSpec, kFontCount> fonts_{};
  // Colours and plain numbers; a number is kept as its 32 bits.
  std::array<uint32_t, kValueCount> values_{};
};

// The train graph's colour and font table of the game in hand (the themes
// are read on its first use).
HemColorFontTable& HemColors();
