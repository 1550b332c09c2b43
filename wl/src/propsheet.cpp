// Property sheets, in wizard mode and as a tabbed form, and their pages.
#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

#include "impl.h"
#include "wl/propsheet.h"

namespace wl {

namespace {

// The sheet's own template: no controls (its buttons are made at set-up,
// once the pages' size is known), a caption and a frame.
TDialogTemplate SheetTemplate(const std::string& captionUtf8) {
  TDialogTemplate t;
  t.caption = captionUtf8;
  t.cx = 300;
  t.cy = 200;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  return t;
}

// The template lives to the end of the sheet's construction, which copies it.
const TDialogTemplate& Kept(const TDialogTemplate& t) { return t; }

constexpr int kMargin = 8;         // pixels around the page and the buttons
constexpr int kButtonWidth = 86;
constexpr int kButtonHeight = 26;
constexpr int kTabHeight = 26;

}  // namespace

// ---------------------------------------------------------------------------
// TPropertyPage

TPropertyPage::TPropertyPage(TResId resId, TModule* module)
    : TPropertyPage(module && module->Pack() ? module->Pack()->FindDialog(resId) : nullptr, module) {}

TPropertyPage::TPropertyPage(const TDialogTemplate* tpl, TModule* module) : TDialog(nullptr, tpl, module) {
  // Shown inside the sheet, never as a window of its own.
  Attr.Style = (Attr.Style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
}

// A page that goes before its sheet leaves the sheet's list, so that the
// sheet's end does not touch it.
TPropertyPage::~TPropertyPage() {
  if (!sheet_) return;
  std::vector<TPropertyPage*>& pages = sheet_->pages_;
  pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
  sheet_->active_ = -1;
}

DEFINE_RESPONSE_TABLE1(TPropertyPage, TDialog,
  wl::EvCommand(IDOK, &TPropertyPage::CmPageOk),
  wl::EvCommand(IDCANCEL, &TPropertyPage::CmPageCancel))

void TPropertyPage::CreateScreenObject() {
  TDialog::CreateScreenObject();
  // A plain child of the sheet's client area at the page's place.
  if (QWidget* w = Impl()->widget) w->setWindowFlags(Qt::Widget);
  Attr.X = kMargin;
  Attr.Y = sheet_ ? sheet_->pageTop_ : kMargin;
}

// Enter and Escape inside a page are the sheet's.
void TPropertyPage::CmPageOk() {
  if (!sheet_) return;
  if (sheet_->wizard_) sheet_->CmNext();
  else sheet_->CmSheetOk();
}
void TPropertyPage::CmPageCancel() {
  if (sheet_) sheet_->CmSheetCancel();
}

// ---------------------------------------------------------------------------
// TPropertySheet

TPropertySheet::TPropertySheet(TWindow* parent, const std::string& captionUtf8)
    : TDialog(parent, &Kept(SheetTemplate(captionUtf8))),
      captionUtf8_(captionUtf8) {}

TPropertySheet::~TPropertySheet() {
  DestroyScreenObject();
  // The pages belong to whoever made them.
  for (TPropertyPage* p : pages_) {
    p->SetParent(nullptr);
    p->sheet_ = nullptr;
  }
}

DEFINE_RESPONSE_TABLE1(TPropertySheet, TDialog,
  wl::EvCommand(IDCANCEL, &TPropertySheet::CmSheetCancel),
  wl::EvCommand(ID_WIZBACK, &TPropertySheet::CmBack),
  wl::EvCommand(ID_WIZNEXT, &TPropertySheet::CmNext),
  wl::EvCommand(ID_WIZFINISH, &TPropertySheet::CmFinish),
  wl::EvCommand(IDOK, &TPropertySheet::CmSheetOk),
  wl::EvCommand(ID_APPLY_NOW, &TPropertySheet::CmApplyNow),
  wl::EvMessage(PSM_CHANGED, &TPropertySheet::EvPageChanged),
  wl::EvMessage(PSM_UNCHANGED, &TPropertySheet::EvPageUnchanged))

void TPropertySheet::AddPage(TPropertyPage& page) {
  page.sheet_ = this;
  pages_.push_back(&page);
}

int TPropertySheet::Execute() {
  active_ = -1;
  changed_.clear();
  const int r = TDialog::Execute();
  if (r == -1) return -1;
  if (wizard_) return r == ID_WIZFINISH ? ID_WIZFINISH : IDCANCEL;
  return r == IDOK ? IDOK : IDCANCEL;
}

bool TPropertySheet::CreateButtons() {
  // Tabbed form: OK, Cancel and Apply; Apply is off until a page reports a
  // change.
  struct B { int id; const char* text; };
  const B buttons[] = {{IDOK, "OK"}, {IDCANCEL, "Отмена"}, {ID_APPLY_NOW, "&Применить"}};
  for (const B& b : buttons) {
    auto* button = new TButton(this, b.id, nullptr, 0, 0, kButtonWidth, kButtonHeight, b.id == IDOK);
    if (!button->Create()) return false;
    if (auto* q = qobject_cast<QPushButton*>(button->Impl()->widget.data())) q->setText(FromCp(b.text));
  }
  return true;
}

void TPropertySheet::LayoutButtons() {
  // Right-aligned below the pages, in the order OK, Cancel, Apply.
  const TRect client = GetClientRect();
  int at = client.Width() - 3 * (kButtonWidth + kMargin);
  const int top = client.Height() - kButtonHeight - kMargin;
  for (const int id : {int(IDOK), int(IDCANCEL), int(ID_APPLY_NOW)})
    if (TWindow* b = ChildWithId(id)) {
      b->MoveWindow(TRect(at, top, at + kButtonWidth, top + kButtonHeight));
      at += kButtonWidth + kMargin;
    }
}

void TPropertySheet::SetupWindow() {
  TDialog::SetupWindow();
  // The page area fits the largest page; the tabbed form's tabs lie above it.
  pageTop_ = wizard_ ? kMargin : kMargin + kTabHeight;
  int w = 0, h = 0;
  for (TPropertyPage* p : pages_) {
    const TRect r = MapDialogRect(TRect(0, 0, p->Template().cx, p->Template().cy));
    w = std::max(w, r.Width());
    h = std::max(h, r.Height());
  }
  const int width = std::max(w + 2 * kMargin, 4 * (kButtonWidth + kMargin) + kMargin);
  const int top = pageTop_ + h + kMargin;
  if (QWidget* sheet = Impl()->widget) sheet->setFixedSize(width, top + kButtonHeight + kMargin);
  struct B { int id; const char* text; };
  if (wizard_) {
    const B buttons[] = {{ID_WIZBACK, "< &Назад"}, {ID_WIZNEXT, "&Далее >"}, {ID_WIZFINISH, "Готово"}, {IDCANCEL, "Отмена"}};
    // Right-aligned: Back and Next side by side (Finish in Next's place),
    // then Cancel: their left edges lie 282, 196 and 94 pixels left of the
    // sheet's right edge.
    const int back = width - kMargin - 3 * kButtonWidth - 2 * kMargin;
    for (const B& b : buttons) {
      const int at = b.id == ID_WIZBACK ? back
                     : b.id == IDCANCEL ? back + 2 * kButtonWidth + kMargin + kMargin
                                        : back + kButtonWidth;
      auto* button = new TButton(this, b.id, nullptr, at, top, kButtonWidth, kButtonHeight);
      button->Create();
      if (auto* q = qobject_cast<QPushButton*>(button->Impl()->widget.data())) q->setText(FromCp(b.text));
    }
    if (!pages_.empty()) Activate(0);
    return;
  }
  if (!CreateButtons()) {
    Destroy(IDCANCEL);
    return;
  }
  LayoutButtons();
  UpdateApplyButton();
  if (QWidget* sheet = Impl()->widget) {
    tabs_ = new QTabBar(sheet);
    tabs_->setGeometry(kMargin, kMargin, width - 2 * kMargin, kTabHeight);
    for (TPropertyPage* p : pages_) {
      const int tab = tabs_->addTab(FromUtf8(p->Template().caption));
      if (!p->TabIconPath().empty()) {
        const QIcon icon(FromUtf8(p->TabIconPath()));
        if (!icon.isNull()) tabs_->setTabIcon(tab, icon);
      }
    }
    tabs_->show();
  }
  const int first = start_ >= 0 && start_ < static_cast<int>(pages_.size()) ? start_ : 0;
  if (!pages_.empty() && !Activate(first) && first != 0) Activate(0);
  if (tabs_) {
    if (active_ >= 0) tabs_->setCurrentIndex(active_);
    // A click on a tab asks the page shown whether it may be left; a
    // refusal puts the tab back.
    QObject::connect(tabs_, &QTabBar::tabBarClicked, tabs_, [this](int index) {
      if (index >= 0 && index != active_) SelectPage(index);
    });
  }
}

bool TPropertySheet::TabHasIcon(int index) const {
  return tabs_ && index >= 0 && index < tabs_->count() && !tabs_->tabIcon(index).isNull();
}

bool TPropertySheet::SelectPage(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
  if (index == active_) return true;
  if (TPropertyPage* page = ActivePage(); page && !page->OnKillActive()) {
    if (tabs_) QMetaObject::invokeMethod(tabs_, [t = QPointer<QTabBar>(tabs_), i = active_] { if (t) t->setCurrentIndex(i); }, Qt::QueuedConnection);
    return false;
  }
  const bool shown = Activate(index);
  if (tabs_) tabs_->setCurrentIndex(active_);
  return shown;
}

bool TPropertySheet::ApplyPages() {
  // The page shown is asked first whether it may be left, as a tab switch
  // does: its checks run before anything is written.
  if (TPropertyPage* page = ActivePage(); page && !page->OnKillActive()) return false;
  for (size_t i = 0; i < pages_.size(); ++i) {
    TPropertyPage* p = pages_[i];
    if (!p->IsWindow()) continue;
    if (p->Apply() == PSNRET_INVALID) {
      // The shown page was asked already: the refusing page comes up.
      if (static_cast<int>(i) != active_ && Activate(static_cast<int>(i)) && tabs_) tabs_->setCurrentIndex(active_);
      return false;
    }
  }
  return true;
}

void TPropertySheet::CmSheetOk() {
  if (wizard_) return;
  if (ApplyPages()) Destroy(IDOK);
}

void TPropertySheet::CmApplyNow() {
  if (wizard_ || !ApplyEnabled()) return;
  ApplyPages();
  UpdateApplyButton();
}

LRESULT TPropertySheet::EvPageChanged(WPARAM page, LPARAM) {
  const auto h = static_cast<THandle>(page);
  if (std::find(changed_.begin(), changed_.end(), h) == changed_.end()) changed_.push_back(h);
  UpdateApplyButton();
  return 0;
}

LRESULT TPropertySheet::EvPageUnchanged(WPARAM page, LPARAM) {
  changed_.erase(std::remove(changed_.begin(), changed_.end(), static_cast<THandle>(page)), changed_.end());
  UpdateApplyButton();
  return 0;
}

void TPropertySheet::UpdateApplyButton() {
  if (TWindow* b = ChildWithId(ID_APPLY_NOW); b && b->IsWindow()) b->EnableWindow(ApplyEnabled());
}

bool TPropertySheet::SetButtonText(int id, const std::string& utf8) {
  TWindow* b = ChildWithId(id);
  auto* q = b ? qobject_cast<QPushButton*>(b->Impl()->widget.data()) : nullptr;
  if (!q) return false;
  q->setText(FromUtf8(utf8));
  return true;
}

void TPropertySheet::SetWizardButtons(unsigned flags) {
  buttons_ = flags;
  auto set = [this](int id, bool visible, bool enabled) {
    if (TWindow* b = ChildWithId(id); b && b->IsWindow()) {
      b->Impl()->widget->setVisible(visible);
      b->EnableWindow(enabled);
    }
  };
  const bool finish = flags & PSWIZB_FINISH;
  set(ID_WIZBACK, true, flags & PSWIZB_BACK);
  set(ID_WIZNEXT, !finish, !finish && (flags & PSWIZB_NEXT));
  set(ID_WIZFINISH, finish, finish);
}

int TPropertySheet::IndexOfTemplate(unsigned id) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]->TemplateId() == id) return static_cast<int>(i);
  return -1;
}

// Shows page `index` when its OnSetActive agrees; the page shown before
// stays otherwise.
bool TPropertySheet::Activate(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
  TPropertyPage* page = pages_[static_cast<size_t>(index)];
  if (!page->IsWindow()) {
    page->SetParent(this);
    if (!page->Create()) return false;
  }
  if (!page->OnSetActive()) {
    if (page->IsWindow() && index != active_) page->Impl()->widget->hide();
    return false;
  }
  if (TPropertyPage* old = ActivePage(); old && old != page && old->IsWindow()) old->Impl()->widget->hide();
  active_ = index;
  if (QWidget* w = page->Impl()->widget) {
    w->move(kMargin, pageTop_);
    w->show();
  }
  const std::string& caption = page->Template().caption;
  if (QWidget* sheet = Impl()->widget) sheet->setWindowTitle(FromUtf8(caption.empty() ? captionUtf8_ : caption));
  return true;
}

void TPropertySheet::CmNext() {
  TPropertyPage* page = ActivePage();
  if (!page) return;
  if (wizard_ && !(buttons_ & PSWIZB_NEXT)) return;
  const int to = page->OnWizardNext();
  if (to == -1 || !page->OnKillActive()) return;
  Activate(to == 0 ? active_ + 1 : IndexOfTemplate(static_cast<unsigned>(to)));
}

void TPropertySheet::CmBack() {
  TPropertyPage* page = ActivePage();
  if (!page) return;
  const int to = page->OnWizardBack();
  if (to == -1 || !page->OnKillActive()) return;
  Activate(to == 0 ? active_ - 1 : IndexOfTemplate(static_cast<unsigned>(to)));
}

void TPropertySheet::CmFinish() {
  TPropertyPage* page = ActivePage();
  if (!page || !page->OnWizardFinish()) return;
  Destroy(ID_WIZFINISH);
}

void TPropertySheet::CmSheetCancel() {
  if (!wizard_) {
    for (TPropertyPage* p : pages_)
      if (p->IsWindow() && !p->QueryCancel()) return;
  }
  for (TPropertyPage* p : pages_)
    if (p->IsWindow()) p->OnCancel();
  Destroy(IDCANCEL);
}

}  // namespace wl
