// The files page of the train graph's property sheet.
#include <cstdio>
#include <cstring>
#include <string>

#include "Hem/HemProperties.h"
#include "Hem/HemRunTimes.h"
#include "Hem/TrainCategories.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/filedialog.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/timedbox.h"

namespace {

constexpr unsigned kFilesTemplate = 52;
constexpr unsigned kFilesIcon = 122;  // the tab icon (a picture of the language pack)

// One row of the page ties an edit and its browse button to the place where the path is kept. With
// registry set, key names a value under kHemPathsKey of the local machine hive; otherwise it names
// a key of the settings section kFilesSection.
struct FileRow {
  int edit, browse;
  const char* key;  // of section "Файлы", or the registry value
  bool registry;
  uint32_t filter;
};
// In the order of THemFilesProperties::Row.
constexpr FileRow kFileRows[] = {
    {102, 103, "РасписаниеНормГрафик", false, kTextHemFilterTimetable},
    {109, 110, "НормГрафик", false, kTextHemFilterNorm},
    {111, 112, "файл_ПВХ", false, kTextHemFilterRunTimes},
    {113, 114, "Relief", false, kTextHemFilterRelief},
    {115, 116, "КатегорииПоездов", true, kTextHemFilterCategories},
    {117, 118, "Топология", true, kTextHemFilterTopology},
};
constexpr const char* kFilesSection = "Файлы";
// One less than the limit, which leaves room for the terminating zero in the char buffers of
// kPathLimit bytes.
constexpr size_t kPathChars = THemFilesProperties::kPathLimit - 1;

// A missing key or value gives an empty path, the same as a path that was never set. Longer values
// are cut to the length PathOf also cuts to, so an overlong value that was not edited does not
// look changed to Apply.
std::string RegistryPath(const char* value) {
  plat::RegKey key;
  std::string path;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kHemPathsKey, key) != plat::RegOk) return {};
  if (key.GetString(value, path) != plat::RegOk) return {};
  if (path.size() > kPathChars) path.resize(kPathChars);
  return path;
}

// Apply and QueryCancel compare the form without addSlash; the form with it serves only as a start
// folder in Browse.
std::string SettingsPath(const char* key, bool addSlash = false) {
  char path[THemFilesProperties::kPathLimit] = {};
  ProfileReadPath(kFilesSection, key, "", path, sizeof path, addSlash);
  return path;
}

// Writes or (empty) deletes the row's setting; a failure is logged.
bool StorePath(const FileRow& row, const std::string& path) {
  bool ok = false;
  if (row.registry) {
    plat::RegKey key;
    if (path.empty()) {
      // Clearing opens the key and does not create it. An absent key or value counts as success,
      // since nothing is stored then either: for an absent value the first DeleteValue does not
      // give RegOk and the second confirms RegFileNotFound.
      const plat::RegStatus s = plat::RegKey::Open(plat::RegHive::LocalMachine, kHemPathsKey, key);
      ok = s == plat::RegFileNotFound || (s == plat::RegOk && (key.DeleteValue(row.key) == plat::RegOk ||
                                                               key.DeleteValue(row.key) == plat::RegFileNotFound));
    } else {
      ok = plat::RegKey::Create(plat::RegHive::LocalMachine, kHemPathsKey, key) == plat::RegOk &&
           key.SetString(row.key, path) == plat::RegOk;
    }
  } else {
    ok = path.empty() ? ProfileDeleteKey(kFilesSection, row.key)
                      : ProfileWriteString(kFilesSection, row.key, path.c_str());
  }
  if (!ok) LogError("Не удалось записать путь %s=%s", row.key, path.c_str());
  return ok;
}

// The machine key takes new sub-keys and values.
bool MachineKeyWritable() {
  // Asking for the Software key, which Windows always has, tests the access without adding a key.
  // SetupWindow enables the registry rows by the answer.
  plat::RegKey key;
  return plat::RegKey::Create(plat::RegHive::LocalMachine, "Software", key) == plat::RegOk;
}

}  // namespace

// ---------------------------------------------------------------------------
// The browse buttons

namespace {
constexpr unsigned kFaceNormal = 1916, kFacePressed = 3916, kFaceFocused = 5916, kFaceDisabled = 9916;
// The order here is the index order of faces_: SetupWindow loads slot i from kFaces[i], and
// DrawItem finds the slot again by the picture number.
constexpr unsigned kFaces[4] = {kFaceNormal, kFacePressed, kFaceFocused, kFaceDisabled};
}  // namespace

// Disabled wins over the action. Focus turns the answer for both Select and Focus into 5916, so
// the pressed picture 3916 comes only from a selection change without focus. A full redraw of an
// enabled button gives 1916 whatever the focus.
unsigned HemBrowseFace(HemDrawAction action, unsigned state) {
  const bool focused = (state & wl::TButton::ODS_FOCUS) != 0;
  if (state & wl::TButton::ODS_DISABLED) return kFaceDisabled;
  switch (action) {
    case HemDrawAction::Select: return focused ? kFaceFocused : kFacePressed;
    case HemDrawAction::Focus: return focused ? kFaceFocused : kFaceNormal;
    case HemDrawAction::Entire: break;
  }
  return kFaceNormal;
}

HemBrowseButton::HemBrowseButton(wl::TWindow* parent, int resourceId) : wl::TButton(parent, resourceId) {}

HemBrowseButton::~HemBrowseButton() = default;

void HemBrowseButton::SetupWindow() {
  wl::TButton::SetupWindow();
  // Without a language module or pack every path is empty, so the loop returns at the first
  // picture and the button keeps the size and place of the template.
  const wl::TModule* module = LanguageModule();
  const wl::TLangPack* pack = module ? module->Pack() : nullptr;
  // The pictures gather in a local array, so an early return discards those already loaded and
  // leaves faces_ untouched.
  std::unique_ptr<wl::TDib> loaded[4];
  for (int i = 0; i < 4; ++i) {
    const std::string path = pack ? pack->BitmapPath(kFaces[i]) : std::string();
    loaded[i] = std::make_unique<wl::TDib>();
    // All four or none: a half set would leave some states blank.
    if (path.empty() || !loaded[i]->LoadFile(path) || !loaded[i]->IsOk()) return;
  }
  for (int i = 0; i < 4; ++i) faces_[i] = std::move(loaded[i]);
  // An owner-drawn item is measured by its page: the size of the normal
  // picture (1916), at the place the template gives.
  if (wl::TWindow* page = GetParent()) {
    // The window rectangle is in screen coordinates while MoveWindow takes those of the parent's
    // client area, hence the conversion before the size is added.
    const wl::TPoint at = page->ScreenToClient(GetWindowRect().TopLeft());
    MoveWindow(wl::TRect(at.x, at.y, at.x + faces_[0]->Width(), at.y + faces_[0]->Height()));
  }
}

void HemBrowseButton::DrawItem(wl::TDC& dc, const wl::TRect& rect, unsigned state) {
  // The state that changed since the last drawing tells what the drawing
  // is for, as the system's owner-draw action does.
  HemDrawAction action = HemDrawAction::Entire;
  // Selection is tested before focus, so a click that changes both counts as Select: from state 0
  // to ODS_SELECTED with ODS_FOCUS the face is 5916. The first drawing has no earlier state to
  // compare with and stays Entire.
  if (drawn_ && ((state ^ lastState_) & ODS_SELECTED)) action = HemDrawAction::Select;
  else if (drawn_ && ((state ^ lastState_) & ODS_FOCUS)) action = HemDrawAction::Focus;
  // The state is recorded even when there are no pictures to draw, so that the next call compares
  // with this drawing and not with an older one.
  drawn_ = true;
  lastState_ = state;
  lastFace_ = HemBrowseFace(action, state);
  if (!HasFaces()) return;
  for (int i = 0; i < 4; ++i)
    if (kFaces[i] == lastFace_) dc.StretchDib(rect, *faces_[i]);
}

// ---------------------------------------------------------------------------

THemFilesProperties::THemFilesProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts)
    : HemSheetPage(sheet, graph, facts, kFilesTemplate, kFilesIcon) {
  for (const FileRow& r : kFileRows) {
    new wl::TEdit(this, r.edit, kPathLimit);
    new HemBrowseButton(this, r.browse);
  }
}

void THemFilesProperties::SetupWindow() {
  HemSheetPage::SetupWindow();
  for (int i = 0; i < kRows; ++i) {
    const FileRow& r = kFileRows[i];
    // found_ is the snapshot of the stored paths at set-up. Refuse puts it back into the edit, and
    // QueryCancel writes it back to the store.
    found_[i] = r.registry ? RegistryPath(r.key) : SettingsPath(r.key);
    SetEditText(r.edit, found_[i]);
  }
  // Registry rows need both the user's right and a writable machine key, settings rows only the
  // right. Without the right the registry is not probed at all.
  const bool machine = facts_.filesRight && MachineKeyWritable();
  for (int i = 0; i < kRows; ++i) {
    const FileRow& r = kFileRows[i];
    const bool on = r.registry ? machine : facts_.filesRight;
    EnableControl(r.edit, on);
    EnableControl(r.browse, on);
  }
  SetReady();
}

wl::LRESULT THemFilesProperties::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // Commands from menus and accelerators carry no control handle, so an id that happens to equal
  // one of the page's controls is not taken for a row.
  if (control != wl::kNoHandle) {
    for (int i = 0; i < kRows; ++i) {
      if (static_cast<int>(id) == kFileRows[i].edit && notifyCode == wl::EN_CHANGE) MarkModified();
      // Code 0 is a button click. It is finished here, while an edit change only marks the page
      // and still goes on to the base class.
      if (static_cast<int>(id) == kFileRows[i].browse && notifyCode == 0) {
        Browse(static_cast<Row>(i));
        return 0;
      }
    }
  }
  return HemSheetPage::EvCommand(id, control, notifyCode);
}

// Only the edit changes here; nothing is stored or loaded until Apply. The registry rows start
// from the text in the edit, even if not applied yet, the timetable and the normative graph from
// the stored path, and the other two from the program folder.
void THemFilesProperties::Browse(Row row) {
  const FileRow& r = kFileRows[row];
  std::string start;
  switch (row) {
    case kTimetable: start = SettingsPath(r.key, true); break;
    case kNorm: {
      char path[kPathLimit] = {};
      // Read directly because SettingsPath passes an empty default, while this row needs
      // "<inipath>" as its default.
      ProfileReadPath(kFilesSection, r.key, "<inipath>", path, sizeof path, false);
      start = path;
      break;
    }
    case kRunTimes:
    case kRelief: start = ProgramFolder(true); break;
    default: start = EditText(r.edit); break;
  }
  // The folder of the start path; a path that ends in a separator is one.
  std::string folder = start;
  // Everything behind the last separator goes: "D:\gid\norm.01" becomes "D:\gid\", a path that
  // ends in a separator stays whole, and a bare file name leaves an empty folder.
  const size_t cut = folder.find_last_of("\\/");
  if (cut == std::string::npos) folder.clear();
  else folder.resize(cut + 1);
  uint32_t filter = r.filter;
  // The size test comes first because start.size() - 3 would wrap around for a shorter path. The
  // stored path decides the filter, not the text in the edit.
  if (row == kNorm && start.size() >= 3 && start.compare(start.size() - 3, 3, ".01") == 0) filter = kTextHemFilterNormBlocks;
  unsigned flags = wl::OFN_HIDEREADONLY | wl::OFN_PATHMUSTEXIST | wl::OFN_EXPLORER;
  // A duty-shift file may be named before it exists.
  if (row != kRelief) flags |= wl::OFN_FILEMUSTEXIST;
  const std::string chosen = wl::OpenFileDialog(GetHandle(), folder, "*", ResourceText(filter).narrow, flags);
  if (chosen.empty()) return;
  SetEditText(r.edit, chosen.size() > kPathChars ? chosen.substr(0, kPathChars) : chosen);
  MarkModified();
}

// The edit holds Unicode while the settings hold a code page, so the text is converted there and
// back and must come out equal. A character the code page lacks fails the test, and the caller
// must then store nothing. A missing edit control reads as an empty path.
bool THemFilesProperties::PathOf(Row row, std::string& path) {
  const int edit = kFileRows[row].edit;
  auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(edit));
  const std::string utf8 = e ? e->GetTextUtf8() : std::string();
  path = plat::FromUtf8(utf8);
  if (plat::ToUtf8(path) == utf8) {
    if (path.size() > kPathChars) path.resize(kPathChars);
    return true;
  }
  // Written in the settings' code page the path would name another file.
  char text[600];
  std::snprintf(text, sizeof text, ResourceText(kTextHemPathCodePage).narrow, path.c_str());
  TimedMessageBox(GetHandle(), text, ResourceText(kTextHemFilesCaption).narrow, wl::MB_ICONERROR | wl::MB_TOPMOST,
                  15, wl::IDOK, wl::IDOK);
  return false;
}

bool THemFilesProperties::Store(Row row, const std::string& path) { return StorePath(kFileRows[row], path); }

void THemFilesProperties::Refuse(Row row, uint32_t text, const std::string& path, bool restoreEdit) {
  char message[600];
  // The resource text is the format and takes the path as its argument; snprintf cuts a long
  // result to the buffer.
  std::snprintf(message, sizeof message, ResourceText(text).narrow, path.c_str());
  TimedMessageBox(GetHandle(), message, ResourceText(kTextHemFilesCaption).narrow, wl::MB_ICONERROR | wl::MB_TOPMOST,
                  15, wl::IDOK, wl::IDOK);
  if (restoreEdit) SetEditText(kFileRows[row].edit, found_[row]);
}

void THemFilesProperties::RefreshVisibleNorm() {
  if (((g_.options2 & NORM_SHOW) || (g_.options & PREDICT)) && facts_.normReloaded) facts_.normReloaded();
}

// LoadNormativeGraph gets no path, so the caller has to Store the path before this call; the
// argument serves the log and the result. An empty path succeeds with no threads, but a named file
// must yield at least one.
bool THemFilesProperties::LoadNorm(const std::string& path) {
  // The reader of a damaged file reports it and stops; the page refuses it.
  try {
    g_.LoadNormativeGraph();
  } catch (const ParseError&) {
    LogError("Нормативный график \"%s\" не прочитан", path.c_str());
    return false;
  }
  return path.empty() || g_.vNorm.Count() > 0;
}

bool THemFilesProperties::LoadCategoriesFrom(const std::string& path) {
  // New tables are read beside the ones in use and replace them only
  // when the whole file was read.
  TrainCategoryTables fresh;
  // The names are read first because the other three readers take them, and the first failure
  // skips the rest.
  if (!g_.categoryFile.ReadNames(path, fresh.names) || !g_.categoryFile.ReadDisplay(path, fresh.names, fresh.display) ||
      !g_.categoryFile.ReadIndicators(path, fresh.names, fresh.indicators) ||
      !g_.categoryFile.ReadForecast(path, fresh.names, fresh.forecast))
    return false;
  // Each table is replaced only if the file filled it, so a file without, say, a forecast part
  // leaves the forecast table in use.
  if (!fresh.names.Empty()) g_.categories.names = fresh.names;
  if (!fresh.display.Empty()) g_.categories.display = fresh.display;
  if (!fresh.forecast.Empty()) g_.categories.forecast = fresh.forecast;
  if (!fresh.indicators.Empty()) {
    g_.categories.indicators = fresh.indicators;
    // The accounting is refreshed after the new indicators are in place, and only when they
    // changed.
    g_.RefreshAccounting(GameClock::Instance().CurrentGameTime());
  }
  return true;
}

// Each changed row is stored first and loaded after. A refusal puts back its own row and ends the
// call, so rows handled before it stay applied; the next Apply skips them because their paths now
// equal the stored ones.
int THemFilesProperties::Apply() {
  if (!Modified()) {
    MarkApplied();
    return wl::TPropertySheet::PSNRET_NOERROR;
  }
  // All paths are read and checked before the first one is stored, so a path the code page cannot
  // hold leaves the settings and data as they were.
  std::string paths[kRows];
  for (int i = 0; i < kRows; ++i)
    if (!PathOf(static_cast<Row>(i), paths[i])) return wl::TPropertySheet::PSNRET_INVALID;
  // True when the edit differs from the store, which is read anew at each call. Unchanged rows are
  // thus neither written nor loaded again.
  auto stored = [&](Row row) { return paths[row] != (kFileRows[row].registry ? RegistryPath(kFileRows[row].key) : SettingsPath(kFileRows[row].key)); };

  // The normative graph.
  if (stored(kNorm)) {
    const std::string before = SettingsPath(kFileRows[kNorm].key);
    Store(kNorm, paths[kNorm]);
    if (!LoadNorm(paths[kNorm])) {
      Store(kNorm, before);
      // The failed load has already worked on the graph's own data, so restoring the setting is
      // not enough: the former file is read again.
      LoadNorm(before);
      Refuse(kNorm, kTextHemNormRefused, paths[kNorm], true);
      return wl::TPropertySheet::PSNRET_INVALID;
    }
    RefreshVisibleNorm();
  }
  // Its timetable.
  if (stored(kTimetable)) {
    const std::string before = SettingsPath(kFileRows[kTimetable].key);
    Store(kTimetable, paths[kTimetable]);
    // A failure counts only for a named file; clearing the path is accepted whatever the calendars
    // return.
    if (!g_.ReapplyNormCalendars() && !paths[kTimetable].empty()) {
      Store(kTimetable, before);
      g_.ReapplyNormCalendars();
      Refuse(kTimetable, kTextHemTimetableRefused, paths[kTimetable], true);
      return wl::TPropertySheet::PSNRET_INVALID;
    }
  }
  // The running times: pairs and interval norms.
  if (stored(kRunTimes)) {
    const std::string before = SettingsPath(kFileRows[kRunTimes].key);
    // Copies of both tables let a refusal restore them without reading the former file again.
    const auto pairs = g_.runTimes;
    const auto intervals = g_.intervalNorms;
    Store(kRunTimes, paths[kRunTimes]);
    // Emptied before loading, so that interval norms found afterwards cannot be left over from the
    // former file.
    g_.intervalNorms.clear();
    LoadForecastInputs(g_);
    if (!paths[kRunTimes].empty()) {
      const bool havePairs = !g_.runTimes.empty(), haveIntervals = !g_.intervalNorms.empty();
      if (!havePairs && !haveIntervals) {
        Store(kRunTimes, before);
        g_.runTimes = pairs;
        g_.intervalNorms = intervals;
        Refuse(kRunTimes, kTextHemRunTimesRefused, paths[kRunTimes], true);
        return wl::TPropertySheet::PSNRET_INVALID;
      }
      // One kind of data is enough to accept the file. The message only warns, and the edit keeps
      // the new path.
      if (!havePairs || !haveIntervals) Refuse(kRunTimes, kTextHemRunTimesHalf, paths[kRunTimes], false);
    }
    if (facts_.refreshWindows && g_.layoutWindow) facts_.refreshWindows();
  }
  // The duty shifts.
  if (stored(kRelief)) {
    Store(kRelief, paths[kRelief]);
    if (facts_.refreshWindows && g_.layoutWindow) facts_.refreshWindows();
  }
  // The train categories: an empty path keeps the tables in use.
  if (stored(kCategories)) {
    const std::string before = RegistryPath(kFileRows[kCategories].key);
    Store(kCategories, paths[kCategories]);
    // A refusal needs no second load here, unlike the normative graph, because LoadCategoriesFrom
    // leaves the tables in use alone when it fails.
    if (!paths[kCategories].empty() && !LoadCategoriesFrom(paths[kCategories])) {
      Store(kCategories, before);
      Refuse(kCategories, kTextHemCategoriesRefused, paths[kCategories], true);
      return wl::TPropertySheet::PSNRET_INVALID;
    }
  }
  // The topology.
  if (stored(kTopology)) {
    Store(kTopology, paths[kTopology]);
    if (facts_.reloadTopology) facts_.reloadTopology(!paths[kTopology].empty());
  }
  MarkApplied();
  return wl::TPropertySheet::PSNRET_NOERROR;
}

bool THemFilesProperties::QueryCancel() {
  // Every path found at set-up goes back, the timetable's too, and the data
  // are read from them again.
  bool changed = false;
  for (int i = 0; i < kRows; ++i) {
    const FileRow& r = kFileRows[i];
    // The store is compared, not the edits: only paths written by an earlier Apply need undoing,
    // and text typed but not applied is simply dropped.
    const std::string now = r.registry ? RegistryPath(r.key) : SettingsPath(r.key);
    if (now == found_[i]) continue;
    changed = true;
    StorePath(r, found_[i]);
    switch (static_cast<Row>(i)) {
      case kCategories:
        if (!found_[i].empty()) LoadCategoriesFrom(found_[i]);
        break;
      case kTopology:
        if (facts_.reloadTopology) facts_.reloadTopology(!found_[i].empty());
        break;
      default: break;
    }
  }
  if (changed) {
    // These loads wait until the loop has put back all the settings, since they read data of
    // several rows. The calendars are reapplied after the normative graph is loaded again.
    LoadForecastInputs(g_);
    LoadNorm(found_[kNorm]);
    g_.ReapplyNormCalendars();
    RefreshVisibleNorm();
  }
  return true;
}
