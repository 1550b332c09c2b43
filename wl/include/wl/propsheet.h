#pragma once
// Property sheets: in wizard mode one page shown at a time, with the Back,
// Next, Finish and Cancel buttons; otherwise a tabbed form with a tab per
// page (the page's caption), OK, Cancel and Apply. Each page is a dialog
// from a template, created the first time it is shown.
#include <cstdint>
#include <string>
#include <vector>

#include "wl/dialog.h"

class QTabBar;

namespace wl {

class TPropertySheet;

class TPropertyPage : public TDialog {
 public:
  // Over the template `resId` of `module`'s pack; the page joins the sheet
  // with TPropertySheet::AddPage. The page is not owned by the sheet.
  TPropertyPage(TResId resId, TModule* module);
  // Over a template already found (copied; none makes a page that cannot
  // be shown).
  TPropertyPage(const TDialogTemplate* tpl, TModule* module);
  ~TPropertyPage() override;

  // The identifier of the page's template: the page a Next or Back handler
  // names.
  unsigned TemplateId() const { return Template().id; }
  TPropertySheet* Sheet() const { return sheet_; }
  // The picture its tab shows beside the caption (a file; empty: none).
  void SetTabIconPath(const std::string& pathUtf8) { tabIcon_ = pathUtf8; }
  const std::string& TabIconPath() const { return tabIcon_; }

  // The page is about to be shown; false keeps the sheet where it was.
  virtual bool OnSetActive() { return true; }
  // The page is left by Next or Back; false keeps it.
  virtual bool OnKillActive() { return true; }
  // What Next and Back lead to: 0 the page next in order (Back: before),
  // -1 this page, otherwise the template id of the page to show.
  virtual int OnWizardNext() { return 0; }
  virtual int OnWizardBack() { return 0; }
  // Finish ends the sheet when this returns true.
  virtual bool OnWizardFinish() { return true; }
  // Cancel of the sheet: called on every page that has been created.
  virtual void OnCancel() {}
  // Tabbed form: OK or Apply asks every created page to write its settings;
  // PSNRET_INVALID keeps the sheet open on that page.
  virtual int Apply() { return 0; }
  // Tabbed form: Cancel asks every created page first (the pages' cancel);
  // false keeps the sheet open.
  virtual bool QueryCancel() { return true; }

  DECLARE_RESPONSE_TABLE(TPropertyPage)

 protected:
  void CreateScreenObject() override;

 private:
  friend class TPropertySheet;
  void CmPageOk();
  void CmPageCancel();
  TPropertySheet* sheet_ = nullptr;
  std::string tabIcon_;
};

class TPropertySheet : public TDialog {
 public:
  // The wizard's buttons.
  enum : int { ID_WIZBACK = 12323, ID_WIZNEXT = 12324, ID_WIZFINISH = 12325 };
  // SetWizardButtons flags. Finish takes the place of Next.
  enum : unsigned { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4 };
  // The tabbed form's Apply button, the messages a page sends to its sheet
  // (wParam: the page's handle) and the answers of a page's Apply.
  enum : int { ID_APPLY_NOW = 0x3021 };
  enum : uint32_t { PSM_CHANGED = 0x468, PSM_UNCHANGED = 0x46D };
  enum : int { PSNRET_NOERROR = 0, PSNRET_INVALID = 1 };

  // `captionUtf8`: the sheet's own caption, shown while a page has none.
  TPropertySheet(TWindow* parent, const std::string& captionUtf8);
  ~TPropertySheet() override;

  // In order; the first page added is the first shown.
  void AddPage(TPropertyPage& page);
  const std::vector<TPropertyPage*>& Pages() const { return pages_; }
  TPropertyPage* ActivePage() const { return active_ < 0 ? nullptr : pages_[static_cast<size_t>(active_)]; }
  void SetWizardMode() { wizard_ = true; }
  bool IsWizardMode() const { return wizard_; }
  void SetWizardButtons(unsigned flags);
  unsigned WizardButtons() const { return buttons_; }
  // Replaces the text of a sheet button (IDCANCEL or a wizard button);
  // false when the sheet has no such button.
  bool SetButtonText(int id, const std::string& utf8);

  // Tabbed form: the page shown first (an index beyond the pages: the
  // first).
  void SetStartPage(int index) { start_ = index; }
  // Shows page `index` as a click on its tab does: the page shown leaves
  // only when its OnKillActive agrees. False when the page stays.
  bool SelectPage(int index);
  // Tabbed form: every created page's Apply, in order; true when all
  // answered PSNRET_NOERROR (else the refusing page is shown).
  bool ApplyPages();
  // The pages that said PSM_CHANGED and not yet PSM_UNCHANGED enable Apply.
  bool ApplyEnabled() const { return !changed_.empty(); }
  // Tabbed form, once shown: the tab of page `index` shows a picture.
  bool TabHasIcon(int index) const;

  // Runs the sheet modally: ID_WIZFINISH when a wizard ended with Finish,
  // IDOK when a tabbed form ended with OK, IDCANCEL otherwise, -1 when it
  // could not be shown.
  int Execute() override;

  DECLARE_RESPONSE_TABLE(TPropertySheet)

 protected:
  void SetupWindow() override;
  // The tabbed form's buttons, made and then placed by the set-up once the
  // sheet has its size: the base makes OK, Cancel and Apply and puts them
  // right-aligned at the bottom. A sheet of its own buttons overrides both;
  // false from CreateButtons (a button not made) ends the sheet as Cancel.
  virtual bool CreateButtons();
  virtual void LayoutButtons();

 private:
  bool Activate(int index);
  int IndexOfTemplate(unsigned id) const;
  void CmBack();
  void CmNext();
  void CmFinish();
  void CmSheetOk();
  void CmApplyNow();
  LRESULT EvPageChanged(WPARAM page, LPARAM);
  LRESULT EvPageUnchanged(WPARAM page, LPARAM);
  void UpdateApplyButton();
  friend class TPropertyPage;
  void CmSheetCancel();

  std::vector<TPropertyPage*> pages_;
  int active_ = -1;
  bool wizard_ = false;
  unsigned buttons_ = 0;
  std::string captionUtf8_;
  int start_ = 0;
  int pageTop_ = 8;
  std::vector<THandle> changed_;
  ::QTabBar* tabs_ = nullptr;  // the tabbed form's, owned by the sheet's widget
};

}  // namespace wl
