#pragma once
// The protocol of every fault of the game as one list, and its list view
// `TListViewMess` in nine columns filtered by journal, which the fault
// protocol dialog hosts. The list is read from the fault manager through
// the model interface, locally or from the server, and kept in the game's
// state; every refresh of any view rebuilds it, and every view reads it.
#include <cstdint>
#include <string>
#include <vector>

#include "Lgk/FaultEvent.h"
#include "Net/FaultListRenewal.h"
#include "wl/listview.h"

struct FaultListTransferRecord;

struct FaultEventListItem {
  std::string faultName;
  FaultEvent event;
  int32_t faultKey = 0;
};

class FaultEventList {
 public:
  // The list of the game in hand.
  static FaultEventList& Instance();

  // Rebuilds the list from the fault manager's protocol (every entry, in
  // the order delivered), keeping only the entries whose place is in the
  // station pair table. A failed call leaves the list empty.
  void Reload();
  // Rebuilds the list from received records: at most `count` of them, each
  // read within its fields.
  void Assign(const FaultListTransferRecord* records, size_t count);
  const std::vector<FaultEventListItem>& Items() const { return items_; }
  // The first item of that entry number; none when absent.
  const FaultEventListItem* FindByNumber(int32_t number) const;

 private:
  std::vector<FaultEventListItem> items_;
};

// The column texts of an entry (1251), each cut to 250 letters: time
// stamp, game time, journals, source, fault name, message, author's post,
// author's surname, signer.
std::vector<std::string> FaultEventColumns(const FaultEventListItem& item);

class TListViewMess : public wl::TListViewSpec, public TRenewListMess {
 public:
  // Takes over the dialog's control `resourceId`; its column widths are
  // kept under `registryName`. The filter starts at 0: no row shows until
  // the owner sets it.
  TListViewMess(wl::TWindow* parent, int resourceId, const std::string& registryName);

  // Rebuilds the list from the fault manager.
  void Reload();
  // Rebuilds the rows from the list: the entries sharing a journal bit
  // with the filter, each row's item data its entry number.
  void Fill();
  // Reload and fill, the selected rows staying selected.
  void Refresh();
  // Sets the filter (1 ДУ-46, 2 ВТ-100, 4 screen) and refreshes when it
  // changed.
  void SetJournalFilter(int32_t mask);
  int32_t JournalFilter() const { return filter_; }
  // A fault's protocol changed: refresh, whichever fault it was.
  void Renew() { Refresh(); }
  void Renewal(int32_t faultKey) override;
  // The entry number of the row, 0 for none.
  int32_t EntryOfRow(int row) const;

  static constexpr int kColumnCount = 9;

 protected:
  void SetupWindow() override;

 private:
  int32_t filter_ = 0;
};
