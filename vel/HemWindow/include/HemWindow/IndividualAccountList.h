#pragma once
// The list of the train paths marked for individual accounting
// (`TIndividualAccountList`, template 80): one row a path of the graph's
// executed paths whose flag word has bit 0x8000 or 0x80, in path order (the
// item data: the path's index), printable through the list-printing
// component (909).
#include <cstdint>
#include <string>
#include <vector>

#include "wl/rpcdialog.h"

class THemGlobal;
class Vect_thread;
namespace wl { class TListWindowEx; }

// The path flags that mark a path for individual accounting.
inline constexpr uint32_t kHemIndividualAccountFlags = 0x8000 | 0x80;

// The indexes of the marked paths, in path order.
std::vector<int32_t> IndividualAccountPaths(Vect_thread& paths);

class TIndividualAccountList : public TRpcDialog {
 public:
  static constexpr int kDialog = 80, kList = 102, kPrint = 909, kOther = 910, kClose = 902;
  // The dialog's end after Close.
  static constexpr int kClosed = 108;
  static constexpr int kColumns = 4;

  TIndividualAccountList(wl::TWindow* parent, THemGlobal& graph, int templateId = kDialog,
                         wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TIndividualAccountList)
 public:
  void SetupWindow() override;
  wl::TListWindowEx& List() const { return *list_; }

 private:
  void Fill();
  void CmPrint();
  void CmClose();
  void CmNothing() {}

  THemGlobal& graph_;
  wl::TListWindowEx* list_;
};
