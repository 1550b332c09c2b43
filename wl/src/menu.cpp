// Menus loaded from the packs and changed by the program.
#include "wl/menu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

#include <functional>

#include "impl.h"
#include "menu_qt.h"
#include "wl/testing.h"

namespace wl {

namespace {

// Keeps menus as trees of plain item records that can be searched and edited, and builds Qt menus
// from them when needed. Edits made through TMenu raise a change count, which the frame stores
// when it draws its menu bar. FillQtMenu turns records into actions that post WM_COMMAND to an
// owner's handle, and ApplyEnablers then asks a window for the state of each command.
// TrackPopupMenu uses both and remembers the latest pop-up by number, so that it can be queried
// and closed later.
TMenuItem* FindCommandIn(std::vector<TMenuItem>& items, unsigned id) {
  for (TMenuItem& it : items) {
    if (it.IsPopup()) {
      if (TMenuItem* found = FindCommandIn(it.popup, id)) return found;
    } else if (!it.separator && it.id == id) {
      return &it;
    }
  }
  return nullptr;
}

// Returns the vector that directly holds the command, so the caller can erase from it. The
// position is written only on success, and index may be null.
std::vector<TMenuItem>* ListHoldingIn(std::vector<TMenuItem>& items, unsigned id, size_t* index) {
  for (size_t i = 0; i < items.size(); ++i) {
    TMenuItem& it = items[i];
    if (it.IsPopup()) {
      if (auto* found = ListHoldingIn(it.popup, id, index)) return found;
    } else if (!it.separator && it.id == id) {
      if (index) *index = i;
      return &items;
    }
  }
  return nullptr;
}

// Finds the innermost pop-up around the command. A command at the top level has none and gives
// null.
TMenuItem* PopupHoldingIn(std::vector<TMenuItem>& items, unsigned id) {
  for (TMenuItem& it : items) {
    if (!it.IsPopup()) continue;
    if (TMenuItem* inner = PopupHoldingIn(it.popup, id)) return inner;
    for (const TMenuItem& sub : it.popup)
      if (!sub.IsPopup() && !sub.separator && sub.id == id) return &it;
  }
  return nullptr;
}

// Pop-up titles compare as UTF-8 texts.
TMenuItem* FindPopupIn(std::vector<TMenuItem>& items, const std::string& utf8, bool deep) {
  // This level is compared before any deeper one, so an outer pop-up wins over a nested one with
  // the same title.
  for (TMenuItem& it : items)
    if (it.IsPopup() && it.text == utf8) return &it;
  if (!deep) return nullptr;
  for (TMenuItem& it : items)
    if (it.IsPopup())
      if (TMenuItem* found = FindPopupIn(it.popup, utf8, true)) return found;
  return nullptr;
}

bool RemovePopupIn(std::vector<TMenuItem>& items, const std::string& utf8) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].IsPopup() && items[i].text == utf8) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      // Only the first match is removed, and the loop ends at once because the erase has shifted
      // the later items.
      return true;
    }
  }
  for (TMenuItem& it : items)
    if (it.IsPopup() && RemovePopupIn(it.popup, utf8)) {
      // Keeps the parent a pop-up even when the removed one was its last item.
      it.popupHolder = true;
      return true;
    }
  return false;
}

// A null text counts as empty.
std::string ToUtf8(const char* narrow) {
  QByteArray b = FromCp(narrow ? narrow : "").toUtf8();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace

std::unique_ptr<TMenu> TMenu::Load(const TModule* module, unsigned id) {
  if (!module || !module->Pack()) return nullptr;
  const TMenuTemplate* t = module->Pack()->FindMenu(id);
  if (!t) return nullptr;
  return std::make_unique<TMenu>(t->items);
}

TMenuItem* TMenu::FindCommand(unsigned id) { return FindCommandIn(items_, id); }

std::vector<TMenuItem>* TMenu::ListHolding(unsigned id, size_t* index) { return ListHoldingIn(items_, id, index); }

bool TMenu::RemoveCommand(unsigned id, bool alsoNext) {
  size_t i = 0;
  std::vector<TMenuItem>* list = ListHolding(id, &i);
  if (!list) return false;
  // With alsoNext the following item goes too, if there is one: in a list of 5, position 2 removes
  // two items and position 4 only itself.
  size_t n = alsoNext && i + 1 < list->size() ? 2 : 1;
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(i), list->begin() + static_cast<std::ptrdiff_t>(i + n));
  // A pop-up that lost its last item stays a pop-up (as an empty menu).
  std::function<void(std::vector<TMenuItem>&)> mark = [&](std::vector<TMenuItem>& items) {
    for (TMenuItem& it : items)
      if (it.IsPopup()) {
        // The pop-up is recognised by the address of its list, which the erase does not change.
        // The top-level list belongs to no pop-up and matches nothing.
        if (&it.popup == list) it.popupHolder = true;
        mark(it.popup);
      }
  };
  mark(items_);
  ++changes_;
  return true;
}

// Counts rounds, not items: a round with alsoNext may remove two items and still adds 1.
int TMenu::RemoveCommandEverywhere(unsigned id, bool alsoNext) {
  int n = 0;
  while (RemoveCommand(id, alsoNext)) ++n;
  return n;
}

TMenuItem* TMenu::FindPopup(const char* title) { return FindPopupIn(items_, ToUtf8(title), true); }

bool TMenu::RemovePopup(const char* title) {
  bool done = RemovePopupIn(items_, ToUtf8(title));
  if (done) ++changes_;
  return done;
}

TMenuItem* TMenu::PopupHolding(unsigned id) { return PopupHoldingIn(items_, id); }

// The result says whether the command exists. The change count rises only when the mark really
// changes.
bool TMenu::CheckCommand(unsigned id, bool checked) {
  TMenuItem* it = FindCommand(id);
  if (!it) return false;
  if (it->checked != checked) {
    it->checked = checked;
    ++changes_;
  }
  return true;
}

bool TMenu::IsChecked(unsigned id) {
  TMenuItem* it = FindCommand(id);
  return it && it->checked;
}

std::string TMenu::ItemText(const TMenuItem& item) { return ToCp(QString::fromUtf8(item.text.c_str())); }

TMenuItem TMenu::MakeCommand(unsigned id, const char* text) {
  TMenuItem it;
  it.id = id;
  it.text = ToUtf8(text);
  return it;
}

TMenuItem TMenu::MakePopup(const char* text, std::vector<TMenuItem> items) {
  TMenuItem it;
  it.text = ToUtf8(text);
  it.popup = std::move(items);
  // Makes it a pop-up even when the item list is empty.
  it.popupHolder = true;
  return it;
}

TMenuItem TMenu::MakeSeparator() {
  TMenuItem it;
  it.separator = true;
  return it;
}

void TMenu::SetCheckPicture(unsigned id, const TModule* module, unsigned resId) {
  // Without a pack the path is empty, which clears an earlier picture: FillQtMenu sets no icon for
  // an empty path.
  SetCheckPath(id, module && module->Pack() ? module->Pack()->PicturePath(resId) : std::string());
}

void TMenu::SetCheckBitmap(unsigned id, const TModule* module, unsigned resId) {
  SetCheckPath(id, module && module->Pack() ? module->Pack()->BitmapPath(resId) : std::string());
}

void TMenu::SetCheckPath(unsigned id, const std::string& path) {
  ++changes_;
  for (auto& p : checkPictures_)
    if (p.first == id) {
      p.second = path;
      return;
    }
  checkPictures_.emplace_back(id, path);
}

std::string TMenu::CheckPicturePath(unsigned id) const {
  for (const auto& p : checkPictures_)
    if (p.first == id) return p.second;
  return {};
}

// ---------------------------------------------------------------------------
// The toolkit's menus

void FillQtMenu(QMenu* menu, const std::vector<TMenuItem>& items, THandle owner, const TMenu* pictures) {
  for (const TMenuItem& it : items) {
    if (it.separator) {
      menu->addSeparator();
      continue;
    }
    QString text = QString::fromUtf8(it.text.c_str());
    if (it.IsPopup()) {
      QMenu* sub = menu->addMenu(text);
      sub->setProperty(WL_TAG("Owner"), QVariant::fromValue(owner));
      sub->menuAction()->setEnabled(!it.grayed);
      FillQtMenu(sub, it.popup, owner, pictures);
      continue;
    }
    QAction* a = menu->addAction(text);
    // The command id travels with the action; ApplyEnablers and ShownItems read it back from
    // there.
    a->setData(QVariant::fromValue(it.id));
    a->setEnabled(!it.grayed);
    if (pictures) {
      std::string pic = pictures->CheckPicturePath(it.id);
      if (!pic.empty()) a->setIcon(QIcon(QString::fromUtf8(pic.c_str())));
    }
    if (it.checked) {
      // Only items that start out checked become checkable here; ApplyEnablers can make others so
      // later.
      a->setCheckable(true);
      a->setChecked(true);
    }
    unsigned id = it.id;
    // Handle and id are captured by value, since the item records may be gone when the user
    // chooses.
    QObject::connect(a, &QAction::triggered, [owner, id] {
      wl::PostMessage(owner, WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), 0), 0);
    });
  }
}

void ApplyEnablers(QMenu* menu, TWindow& target) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) ApplyEnablers(a->menu(), target);
    if (a->isSeparator() || a->menu()) continue;
    TCommandEnabler ce(a->data().value<unsigned>());
    target.EvCommandEnable(ce);
    // A command nobody answers for keeps the state it was built with.
    if (!ce.WasHandled()) continue;
    a->setEnabled(ce.Enabled());
    if (ce.Check() >= 0) {
      // A plain item reported as unchecked stays plain, while one that is already checkable stays
      // so. A negative Check() leaves the mark alone.
      a->setCheckable(ce.Check() != TCommandEnabler::Unchecked || a->isCheckable());
      a->setChecked(ce.Check() == TCommandEnabler::Checked);
    }
    if (ce.HasText()) a->setText(FromCp(ce.Text()));
  }
}

namespace {

std::function<unsigned(const std::vector<TMenuItem>&)> g_popupHook;

// The pop-up shown last and its number; null once it closed.
QPointer<QMenu> g_lastPopup;
// Raised before each pop-up is shown, so the first is number 1 and 0 stands for none.
unsigned g_lastPopupNumber = 0;
THandle g_lastPopupOwner = kNoHandle;

// The items of a built pop-up as the toolkit holds them: the enablers'
// answers become the grayed and checked marks.
std::vector<TMenuItem> ShownItems(const QMenu* menu) {
  std::vector<TMenuItem> items;
  for (QAction* a : menu->actions()) {
    TMenuItem it;
    it.separator = a->isSeparator();
    it.text = a->text().toStdString();
    it.grayed = !a->isEnabled();
    it.checked = a->isChecked();
    it.isDefault = menu->defaultAction() == a;
    if (QMenu* sub = a->menu()) {
      it.popup = ShownItems(sub);
      it.popupHolder = true;
    } else {
      bool ok = false;
      const unsigned id = a->data().toUInt(&ok);
      // An action without a stored number, such as a separator, keeps the record's default id.
      if (ok) it.id = id;
    }
    items.push_back(std::move(it));
  }
  return items;
}

}  // namespace

namespace testing {
void SetPopupMenuHook(std::function<unsigned(const std::vector<TMenuItem>&)> hook) { g_popupHook = std::move(hook); }
}  // namespace testing

// Returns a command id only when the hook chooses one. An ordinary pop-up returns 0 at once, and
// the choice arrives later as a posted WM_COMMAND.
unsigned TrackPopupMenu(const std::vector<TMenuItem>& items, TWindow& owner, TPoint screen, unsigned defaultId) {
  if (!owner.IsWindow()) return 0;
  auto* menu = new QMenu(owner.Impl()->widget);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  FillQtMenu(menu, items, owner.GetHandle(), nullptr);
  if (defaultId != 0)
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && !a->menu() && a->data().toUInt() == defaultId) menu->setDefaultAction(a);
  ApplyEnablers(menu, owner);
  ++g_lastPopupNumber;
  g_lastPopup = menu;
  g_lastPopupOwner = owner.GetHandle();
  // A chosen command or a click elsewhere hides the pop-up: it counts as
  // closed from then on.
  QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
    // The comparison keeps an older pop-up that hides late from clearing the record of a newer
    // one.
    if (g_lastPopup == menu) g_lastPopup = nullptr;
  });
  if (g_popupHook) {
    // Taken after ApplyEnablers, so the hook sees the grayed and checked marks a user would see.
    const std::vector<TMenuItem> shown = ShownItems(menu);
    const unsigned chosen = g_popupHook(shown);
    // The menu is neither closed nor forgotten here, so PopupMenuOpen goes on reporting it as
    // open.
    if (chosen == testing::kPopupLeftOpen) return 0;
    if (g_lastPopup == menu) g_lastPopup = nullptr;
    menu->close();
    if (chosen != 0) owner.PostMessage(WM_COMMAND, chosen);
    return chosen;
  }
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    // No one can choose anything here; an open pop-up would only grab input.
    g_lastPopup = nullptr;
    menu->close();
    return 0;
  }
  menu->popup(QPoint(screen.x, screen.y));
  return 0;
}

unsigned LastPopupMenu() { return g_lastPopupNumber; }

bool PopupMenuOpen(unsigned popup) {
  // Only the latest pop-up can count as open: once number 4 exists, asking for 3 gives false. The
  // owner's window must still exist too.
  return popup != 0 && popup == g_lastPopupNumber && !g_lastPopup.isNull() && IsWindow(g_lastPopupOwner);
}

void ClosePopupMenu(unsigned popup) {
  if (!PopupMenuOpen(popup)) return;
  // The pointer is fetched before the record is cleared, and the record is cleared before closing,
  // so the pop-up already counts as closed while close() runs.
  QMenu* menu = g_lastPopup.data();
  g_lastPopup = nullptr;
  menu->close();
}

}  // namespace wl
