#pragma once
// A language pack: the string tables, dialog templates, menus, accelerators
// and pictures of one interface language, read from a UTF-8 XML file (the
// layout is described in langpacks/README.md). Texts are kept as UTF-8 or
// UTF-16; the dictionary converts them to the interface code page.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wl/window.h"

namespace wl {

struct TDialogItem {
  unsigned id = 0;
  std::string cls;  // "button", "static", "edit", "listbox", "combobox", "SysDateTimePick32"
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string text;  // UTF-8
  uint32_t style = 0;
  uint32_t exStyle = 0;
};

struct TDialogTemplate {
  unsigned id = 0;
  std::string name;          // for templates named by text
  uint16_t language = 0;     // 0: the pack's own
  std::string caption;       // UTF-8
  std::string fontFace;
  int fontSize = 8;          // points
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; cx, cy: the client area
  uint32_t style = 0;
  uint32_t exStyle = 0;
  std::vector<TDialogItem> items;
  size_t byteSize = 0;       // size of the template's text in the pack
  std::string source;        // that text (byteSize bytes)
};

struct TMenuItem {
  unsigned id = 0;
  std::string text;  // UTF-8; '&' marks the mnemonic
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  bool isDefault = false;  // drawn as the menu's default item (bold)
  std::vector<TMenuItem> popup;  // not empty for a pop-up item
  // Set for a pop-up that the program made or emptied: it stays a pop-up.
  bool popupHolder = false;
  bool IsPopup() const { return popupHolder || !popup.empty(); }
};

struct TMenuTemplate {
  unsigned id = 0;
  std::vector<TMenuItem> items;
};

struct TAccelEntry {
  unsigned key = 0;     // virtual-key code, or the character when !virtKey
  bool virtKey = true;
  bool ctrl = false, shift = false, alt = false;
  unsigned id = 0;      // command
};

struct TAccelTable {
  unsigned id = 0;
  std::vector<TAccelEntry> entries;
};

class TLangPack {
 public:
  // Reads a pack; none with the reason in `error` when the file is missing
  // or not a pack. Single malformed entries are skipped (and logged).
  static std::unique_ptr<TLangPack> Load(const std::string& path, std::string* error);

  uint16_t Language() const { return language_; }
  // The text of an id in a string table of `lang` (0: any table, the pack's
  // own language first); none when absent.
  const std::u16string* FindString(uint32_t id, uint16_t lang = 0) const;
  // Numbers n of the string-table blocks of `lang`: block n holds the ids
  // 16*(n-1) .. 16*n-1.
  std::vector<uint32_t> StringBlocks(uint16_t lang) const;
  // A template of the pack's own language (or without one); with `lang`
  // not 0, a template of that language.
  const TDialogTemplate* FindDialog(const TResId& id, uint16_t lang = 0) const;
  const TMenuTemplate* FindMenu(unsigned id) const;
  const TAccelTable* FindAccelerators(unsigned id) const;
  // Full path of a picture file; empty when the pack names none.
  std::string PicturePath(unsigned id) const;
  // Full path of a bitmap (a tool-bar button's glyph): bitmaps have ids of
  // their own, apart from the icons and pictures; empty when none.
  std::string BitmapPath(unsigned id) const;
  // Full path of an icon (the small pictures of tree and list items):
  // icons have ids of their own too, apart from the pictures (which hold
  // the cursors) and the bitmaps; empty when none.
  std::string IconPath(unsigned id) const;

 private:
  uint16_t language_ = 0;
  std::string folder_;
  std::map<uint16_t, std::map<uint32_t, std::u16string>> strings_;
  std::vector<TDialogTemplate> dialogs_;
  std::map<unsigned, TMenuTemplate> menus_;
  std::map<unsigned, TAccelTable> accels_;
  std::map<unsigned, std::string> pictures_;
  std::map<unsigned, std::string> bitmaps_;
  std::map<unsigned, std::string> icons_;
};

// Style words of the pack files ("caption sysmenu", "defpush tabstop", or a
// number) for a dialog or for a control of class `cls`.
uint32_t ParseStyleWords(const std::string& words, const std::string& cls, uint32_t* exStyle);

}  // namespace wl
