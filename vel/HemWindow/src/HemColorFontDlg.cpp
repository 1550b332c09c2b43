// The train graph's colour and font dialog.
#include "HemWindow/HemColorFontDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/error.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/colorbutton.h"
#include "wl/colordialog.h"
#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/updown.h"

// Lets the user edit the colours, fonts, sizes and named themes of one profile, screen or printer,
// on a private copy of the style table, work_. Edits in the controls go into work_ and set
// modified_, while picking a theme loads it there and sets themeChosen_. RecordChoice turns these
// flags into the profile's current theme, and ApplyChoice then copies work_ into the styles in
// use, tells the windows and clears the flags, so the two must run in that order. While loaded_ is
// 0, edit notifications raised by filling the controls are ignored.
int32_t HemStyleLastItem = 0;

namespace {

enum : int {
  kItems = 101, kColour = 102, kFaces = 103, kSize = 104, kSizeSpin = 105, kBold = 106, kItalic = 107,
  kApply = 108, kThemes = 109, kSaveTheme = 110, kDeleteTheme = 111,
};
constexpr unsigned kThemeNameLimit = 257;  // 256 characters and the end
constexpr unsigned kSizeLimit = 10;        // 9 characters and the end

// An item is listed when the profile gives it at least one of a font, a colour or a number; for
// the others the dialog would have nothing to edit.
bool HasAny(int item, HemColorFontTable::Variant v, const HemColorFontTable& t) {
  return t.Font(item, v) || t.Color(item, v) || t.Number(item, v).has_value();
}

int Box(wl::TWindow* owner, uint32_t text, uint32_t caption, unsigned type) {
  return wl::MessageBox(owner ? owner->GetHandle() : wl::kNoHandle, ResourceText(text).narrow,
                        ResourceText(caption).narrow, type);
}

}  // namespace

// Only OK goes through the table. The other controls are handled in EvCommand, which passes an id
// it does not know to the base class.
DEFINE_RESPONSE_TABLE1(HemColorFontDlg, TRpcDialog,
  wl::EvCommand(wl::IDOK, &HemColorFontDlg::CmOkApply))

void HemColorFontDlg::CmOkApply() {
  // RecordChoice reads modified_ and themeChosen_, which ApplyChoice clears, so it has to come
  // first.
  RecordChoice();
  ApplyChoice();
  Destroy(wl::IDOK);
}

void HemColorFontDlg::EnableId(int id, bool on) {
  if (wl::TWindow* w = ChildWithId(id)) w->EnableWindow(on);
}

// work_ starts from defaults and then takes the styles in use; edits stay in it until ApplyChoice
// copies them back, so closing without applying changes nothing on screen.
HemColorFontDlg::HemColorFontDlg(wl::TWindow* parent, THemGlobal& graph, bool printer, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kTemplate), module),
      g_(graph),
      profile_(printer ? HemColorFontTable::Printer : HemColorFontTable::Screen),
      work_(HemColorFontTable::DefaultsOnly{}) {
  themes_ = new wl::TComboBox(this, kThemes, kThemeNameLimit);
  new wl::TButton(this, kSaveTheme);
  new wl::TButton(this, kDeleteTheme);
  items_ = new wl::TComboBox(this, kItems);
  colour_ = new wl::ColorButton(this, kColour);
  faces_ = new wl::TComboBox(this, kFaces);
  size_ = new wl::TEdit(this, kSize, kSizeLimit);
  sizeSpin_ = new wl::TUpDown(this, kSizeSpin);
  sizeSpin_->SetBuddy(size_);
  bold_ = new wl::TCheckBox(this, kBold);
  italic_ = new wl::TCheckBox(this, kItalic);
  new wl::TButton(this, kApply);
  work_.CopyFrom(HemColors());
}

// Screen and printer themes lie under separate subkeys, so one theme name can exist in both
// profiles independently.
std::string HemColorFontDlg::ProfileKey() const {
  return std::string(HemColorFontTable::kThemesKey) + "\\" + (profile_ == HemColorFontTable::Printer ? "Printer" : "Screen");
}

// An empty result means that no list entry is selected, which is also the state after an edit;
// callers test for it.
std::string HemColorFontDlg::SelectedTheme() const {
  const int i = themes_->GetSelIndex();
  return i < 0 ? std::string() : themes_->GetString(i);
}

// The comparison is exact, and a name that is not in the list clears the selection.
void HemColorFontDlg::SelectTheme(const std::string& name) {
  for (int i = 0; i < themes_->GetCount(); ++i)
    if (themes_->GetString(i) == name) {
      themes_->SetSelIndex(i);
      return;
    }
  themes_->SetSelIndex(-1);
}

// Fills the themes from the registry, settles which one is current, then fills the items. loaded_
// becomes 1 only at the end, so notifications raised on the way change nothing in work_.
void HemColorFontDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  loaded_ = 0;
  plat::RegKey key;
  std::string current;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, ProfileKey(), key) == plat::RegOk) {
    std::string name;
    // The unnamed theme holds styles applied without a name of their own, so it is kept out of the
    // list the user picks from.
    for (uint32_t i = 0; key.EnumKey(i, name) == plat::RegOk; ++i)
      if (!name.empty() && name != kUnnamedTheme) themes_->AddString(name.c_str());
    // The key's default value names the current theme. One that cannot be read counts as none, and
    // a longer one is cut to 256 characters, the limit of the theme box.
    if (key.GetString("", current) != plat::RegOk) current.clear();
    if (current.size() > kThemeNameLimit - 1) current.resize(kThemeNameLimit - 1);
  }
  if (current == kUnnamedTheme) {
    // No list entry stands for the unnamed theme, so nothing is selected and work_ keeps the
    // styles copied from those in use.
    themes_->SetSelIndex(-1);
  } else if (!current.empty()) {
    SelectTheme(current);
  } else if (themes_->GetCount() > 0) {
    const std::string first = themes_->GetString(0);
    work_.LoadTheme(first, profile_);
    work_.SetCurrentTheme(first, profile_);
    themes_->SetSelIndex(0);
  } else {
    // A profile without themes gets the standard one, from the styles in use.
    if (const long failed = work_.SaveTheme(HemColorFontTable::kStandardTheme, profile_))
      LogError("Тема \"%s\" не записана: %ld", HemColorFontTable::kStandardTheme, failed);
    work_.SetCurrentTheme(HemColorFontTable::kStandardTheme, profile_);
    themes_->SetSelIndex(themes_->AddString(HemColorFontTable::kStandardTheme));
  }
  sizeSpin_->SetRange(1, 10000);
  items_->ClearList();
  listed_.clear();
  for (int i = 0; i < HemColorFontTable::kItemCount; ++i) {
    if (!HasAny(i, profile_, work_)) continue;
    if (items_->AddString(HemColorFontTable::ItemAt(i).name) < 0) {
      // The list goes on without the item; the dialog stays usable.
      LogError("HmClrFnt: элемент \"%s\" не добавлен в список", HemColorFontTable::ItemAt(i).name);
      continue;
    }
    // listed_ grows only after the name went into the box, so both have the same length;
    // CurrentItem relies on this when it checks the selected position.
    listed_.push_back(i);
  }
  const int count = items_->GetCount();
  // The remembered position may come from the other profile with a longer list: position 7 with 5
  // entries becomes 4. An empty list gets no selection.
  items_->SetSelIndex(count == 0 ? -1 : std::clamp<int>(HemStyleLastItem, 0, count - 1));
  EnableId(kApply, false);
  EnableId(kDeleteTheme, themes_->GetSelIndex() >= 0);
  ShowItem();
  KeepOnScreen();
  loaded_ = 1;
}

// Returns the item's index in the style table, not its position in the list; the two differ once
// an item without styles was left out, so the name leads to the item. It also selects the first
// entry when none is selected and remembers the position for the next opening. An empty list gives
// -1.
int HemColorFontDlg::CurrentItem() {
  int index = items_->GetSelIndex();
  if (index < 0) {
    if (items_->GetCount() == 0) return -1;
    items_->SetSelIndex(0);
    index = 0;
  }
  HemStyleLastItem = index;
  // An index or a name that does not lead to an item is logged and the
  // first item stands in for it.
  if (index >= static_cast<int>(listed_.size())) {
    LogError("HmClrFnt: индекс элемента %d вне таблицы", index);
    return listed_.empty() ? -1 : listed_.front();
  }
  const int item = HemColorFontTable::FindItem(items_->GetString(index));
  if (item < 0) {
    LogError("HmClrFnt: элемент \"%s\" не найден", items_->GetString(index).c_str());
    // listed_ cannot be empty here, because index has just been found to lie inside it.
    return listed_.front();
  }
  return item;
}

// Loads the controls from work_ and disables those for which the item has no value. loaded_ is 0
// meanwhile, so that the changed text does not come back through EvCommand as an edit. It is then
// restored instead of set to 1, because SetupWindow calls this before it has finished.
void HemColorFontDlg::ShowItem() {
  const int32_t was = loaded_;
  loaded_ = 0;
  const int item = CurrentItem();
  const uint32_t* colour = item >= 0 ? work_.Color(item, profile_) : nullptr;
  if (colour) {
    colour_->EnableWindow(true);
    colour_->SetColors(*colour, wl::GetSysColor(wl::COLOR_BTNTEXT));
  } else {
    colour_->ClearColor();
    colour_->EnableWindow(false);
  }
  const HemFontSpec* font = item >= 0 ? work_.Font(item, profile_) : nullptr;
  if (font) {
    faces_->EnableWindow(true);
    // The families are listed once, when the first item with a font is shown, and kept for later
    // items.
    if (!facesFilled_) {
      faces_->ClearList();
      for (const std::string& family : wl::ScalableFontFamilies()) {
        const std::string narrow = plat::FromUtf8(family);
        // A family whose name does not survive the trip to the narrow code page and back is left
        // out, since the stored narrow name would not lead back to it.
        if (plat::ToUtf8(narrow) == family) faces_->AddString(narrow.c_str());
      }
      facesFilled_ = true;
    }
    // The first face that begins with the item's face, shortened by one
    // character at a time; else the first face.
    int chosen = -1;
    // The loop shortens a copy, so the item keeps its face. With "Arial Cyr" stored and "Arial"
    // the only entry beginning alike, the fifth try, "Arial", finds it.
    for (std::string face = font->face; chosen < 0 && !face.empty(); face.pop_back())
      for (int i = 0; i < faces_->GetCount() && chosen < 0; ++i)
        if (faces_->GetString(i).compare(0, face.size(), face) == 0) chosen = i;
    faces_->SetSelIndex(chosen < 0 ? 0 : chosen);
  } else {
    faces_->SetSelIndex(-1);
    faces_->EnableWindow(false);
  }
  const std::optional<int32_t> number = item >= 0 ? work_.Number(item, profile_) : std::nullopt;
  // The size box serves both a font's size and, for an item without a font, its plain number; the
  // font comes first when both exist.
  const bool hasSize = font || number.has_value();
  size_->EnableWindow(hasSize);
  sizeSpin_->EnableWindow(hasSize);
  if (hasSize) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", long(font ? font->size : *number));
    size_->SetText(text);
  } else {
    size_->SetText("");
  }
  for (wl::TCheckBox* box : {bold_, italic_}) {
    box->EnableWindow(font != nullptr);
    const bool on = font && (box == bold_ ? font->bold : font->italic);
    box->SetCheck(on ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
  }
  loaded_ = was;
}

// An edited theme is no longer the one it was loaded from, so its selection and themeChosen_ are
// dropped. RecordChoice then saves the styles as the unnamed theme.
void HemColorFontDlg::MarkModified() {
  modified_ = true;
  themeChosen_ = false;
  EnableId(kApply, true);
  themes_->SetSelIndex(-1);
  EnableId(kDeleteTheme, false);
}

void HemColorFontDlg::ChooseColour() {
  const int item = CurrentItem();
  if (item < 0) return;
  std::array<wl::TColor, 16> custom{};
  // The graph's own 16 palette colours are offered as the custom colours. The array is local, so
  // changes the user makes to them there are not kept.
  for (int i = 0; i < 16; ++i) custom[size_t(i)] = PaletteColor(static_cast<ColorValue>(i));
  wl::TColor colour = colour_->GetBkColor();
  if (!wl::ChooseColorDialog(GetHandle(), colour, custom, wl::CC_RGBINIT | wl::CC_FULLOPEN)) return;
  colour_->SetColors(colour, wl::GetSysColor(wl::COLOR_BTNTEXT));
  if (uint32_t* c = work_.EditColor(item, profile_)) *c = colour;
  MarkModified();
}

// Loads the theme into work_ and the controls only; the styles in use follow on Apply or OK.
void HemColorFontDlg::ThemeChosen() {
  const std::string name = SelectedTheme();
  if (name.empty()) {
    themes_->SetSelIndex(-1);
    EnableId(kDeleteTheme, false);
    return;
  }
  work_.LoadTheme(name, profile_);
  ShowItem();
  themeChosen_ = true;
  EnableId(kApply, true);
  EnableId(kDeleteTheme, true);
}

void HemColorFontDlg::SaveAsTheme() {
  // The name comes from the box's text and not from its selection, so a new name can be typed.
  std::string name = themes_->GetText();
  if (name.size() > kThemeNameLimit - 1) name.resize(kThemeNameLimit - 1);
  if (name.empty()) return;
  bool listed = false;
  for (int i = 0; i < themes_->GetCount(); ++i) listed = listed || themes_->GetString(i) == name;
  if (listed) {
    if (Box(this, kTextHemThemeReplace, kTextHemThemeCaption, wl::MB_YESNO | wl::MB_TOPMOST) != wl::IDYES) return;
  } else {
    themes_->AddString(name.c_str());
  }
  if (const long failed = work_.SaveTheme(name, profile_)) LogError("Тема \"%s\" не записана: %ld", name.c_str(), failed);
  work_.SetCurrentTheme(name, profile_);
  SelectTheme(name);
  // RecordChoice is left out on purpose: with modified_ set it would make the unnamed theme
  // current in place of the one just saved.
  ApplyChoice();
}

void HemColorFontDlg::DeleteTheme() {
  const std::string name = SelectedTheme();
  // The standard theme is what the dialog falls back on when the current theme is deleted, so it
  // has to stay.
  if (name == HemColorFontTable::kStandardTheme) {
    Box(this, kTextHemThemeStandardKept, kTextHemThemeStandardCaption, wl::MB_OK | wl::MB_ICONINFORMATION);
    return;
  }
  if (Box(this, kTextHemThemeDeleteAsk, kTextHemThemeCaption, wl::MB_YESNO) != wl::IDYES) return;
  if (name.empty()) {
    Box(this, kTextHemThemeNoName, kTextHemThemeNoNameCaption, wl::MB_OK);
    return;
  }
  plat::RegKey key;
  bool deleted = false;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, ProfileKey(), key) == plat::RegOk) {
    std::string current;
    // If the current theme is the one to go, the standard theme is named as current before the
    // deletion, so the stored name does not point at a removed key.
    if (key.GetString("", current) == plat::RegOk && current == name)
      if (key.SetString("", HemColorFontTable::kStandardTheme) != plat::RegOk)
        LogError("Текущая тема не записана: %s", HemColorFontTable::kStandardTheme);
    deleted = key.DeleteTree(name) == plat::RegOk;
  }
  if (!deleted) {
    Box(this, kTextHemThemeDeleteFailed, kTextHemThemeDeleteFailedCaption, wl::MB_OK | wl::MB_ICONERROR);
    return;
  }
  for (int i = 0; i < themes_->GetCount(); ++i)
    if (themes_->GetString(i) == name) {
      themes_->DeleteString(i);
      break;
    }
  if (themes_->GetCount() > 0) SelectTheme(HemColorFontTable::kStandardTheme);
  const std::string next = SelectedTheme();
  if (themes_->GetCount() > 0 && !next.empty()) {
    work_.LoadTheme(next, profile_);
    ShowItem();
    themeChosen_ = true;
    ApplyChoice();
  } else {
    themes_->SetSelIndex(-1);
    if (key.IsOpen() && key.SetString("", "") != plat::RegOk) LogError("Текущая тема не очищена");
  }
  // This must follow ApplyChoice, which enables Cancel again. The deletion is already done and
  // Cancel could not take it back.
  EnableId(wl::IDCANCEL, false);
}

// With neither flag set nothing is written. An edit after a theme was picked clears themeChosen_,
// so the styles are then recorded only as the unnamed theme.
void HemColorFontDlg::RecordChoice() {
  if (themeChosen_) {
    const std::string name = SelectedTheme();
    if (!name.empty()) {
      work_.SetCurrentTheme(name, profile_);
    } else {
      work_.SetCurrentTheme(kUnnamedTheme, profile_);
      if (const long failed = work_.SaveTheme(kUnnamedTheme, profile_)) LogError("Тема $$ не записана: %ld", failed);
    }
  }
  if (modified_) {
    work_.SetCurrentTheme(kUnnamedTheme, profile_);
    if (const long failed = work_.SaveTheme(kUnnamedTheme, profile_)) LogError("Тема $$ не записана: %ld", failed);
  }
}

void HemColorFontDlg::ApplyChoice() {
  HemColors().CopyFrom(work_);
  // Every window of the program hears that the styles changed.
  std::function<void(wl::TWindow&)> tell = [&tell](wl::TWindow& w) {
    w.SendMessage(kHemMsgColorsChanged);
    // Each window hears the message before its children do; a child without a live window is
    // skipped with everything below it.
    for (wl::TWindow* child : w.Children())
      if (child && child->IsWindow()) tell(*child);
  };
  for (wl::TWindow* top : wl::TopLevelWindows())
    if (top && top->IsWindow()) tell(*top);
  if (g_.layoutWindow && g_.layoutWindow->IsWindow()) g_.layoutWindow->Invalidate();
  // work_ and the styles in use agree again, so Apply has nothing to do until the next change.
  modified_ = false;
  themeChosen_ = false;
  EnableId(kApply, false);
  EnableId(wl::IDCANCEL, true);
}

wl::LRESULT HemColorFontDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  const int c = static_cast<int>(id);
  if (control != wl::kNoHandle) {
    // CurrentItem can select an entry and overwrite HemStyleLastItem, so it must not run while the
    // lists are being filled: the remembered position would be lost before SetupWindow uses it.
    const int item = loaded_ ? CurrentItem() : -1;
    HemFontSpec* font = item >= 0 ? work_.EditFont(item, profile_) : nullptr;
    switch (c) {
      case kItems:
        if (notifyCode == wl::CBN_SELCHANGE && loaded_) ShowItem();
        return 0;
      case kFaces:
        if (notifyCode == wl::CBN_SELCHANGE && loaded_ && font && faces_->GetSelIndex() >= 0) {
          // A longer family name is cut to 31 characters; ShowItem still finds it, because it
          // compares beginnings.
          font->face = faces_->GetString(faces_->GetSelIndex()).substr(0, 31);
          MarkModified();
        }
        return 0;
      case kSize:
        if (notifyCode == wl::EN_CHANGE && loaded_ && item >= 0) {
          // Text without a leading number gives 0, for example while the box is empty between two
          // sizes.
          const int32_t value = std::atoi(size_->GetText().c_str());
          if (font) {
            font->size = value;
            MarkModified();
          } else if (uint32_t* n = work_.EditNumber(item, profile_)) {
            *n = static_cast<uint32_t>(value);
            MarkModified();
          }
        }
        return 0;
      case kBold:
      case kItalic:
        if (notifyCode == wl::BN_CLICKED && loaded_ && font) {
          wl::TCheckBox* box = c == kBold ? bold_ : italic_;
          (c == kBold ? font->bold : font->italic) = box->GetCheck() == wl::TCheckBox::BF_CHECKED;
          MarkModified();
        }
        return 0;
      case kColour:
        if (notifyCode == wl::BN_CLICKED && loaded_) ChooseColour();
        return 0;
      case kThemes:
        if (notifyCode == wl::CBN_SELCHANGE && loaded_) ThemeChosen();
        return 0;
      case kSaveTheme:
        if (notifyCode == wl::BN_CLICKED) SaveAsTheme();
        return 0;
      case kDeleteTheme:
        if (notifyCode == wl::BN_CLICKED) DeleteTheme();
        return 0;
      case kApply:
        if (notifyCode == wl::BN_CLICKED) {
          RecordChoice();
          ApplyChoice();
        }
        return 0;
      default: break;
    }
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}
