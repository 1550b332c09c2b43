#pragma once
// Property sheets in wizard mode: one page shown at a time, with the Back,
// Next, Finish and Cancel buttons. Each page is a dialog from a template,
// created the first time it is shown.
#include <string>
#include <vector>

#include "wl/dialog.h"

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

  DECLARE_RESPONSE_TABLE(TPropertyPage)

 protected:
  void CreateScreenObject() override;

 private:
  friend class TPropertySheet;
  void CmPageOk();
  void CmPageCancel();
  TPropertySheet* sheet_ = nullptr;
};

class TPropertySheet : public TDialog {
 public:
  // The wizard's buttons.
  enum : int { ID_WIZBACK = 12323, ID_WIZNEXT = 12324, ID_WIZFINISH = 12325 };
  // SetWizardButtons flags. Finish takes the place of Next.
  enum : unsigned { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4 };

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

  // Runs the sheet modally: ID_WIZFINISH when it ended with Finish,
  // IDCANCEL otherwise, -1 when it could not be shown.
  int Execute() override;

  DECLARE_RESPONSE_TABLE(TPropertySheet)

 protected:
  void SetupWindow() override;

 private:
  bool Activate(int index);
  int IndexOfTemplate(unsigned id) const;
  void CmBack();
  void CmNext();
  void CmFinish();
  friend class TPropertyPage;
  void CmSheetCancel();

  std::vector<TPropertyPage*> pages_;
  int active_ = -1;
  bool wizard_ = false;
  unsigned buttons_ = 0;
  std::string captionUtf8_;
};

}  // namespace wl
