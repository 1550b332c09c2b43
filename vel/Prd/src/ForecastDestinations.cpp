// The stations a train may still be forecast to, for the destination
// lists of the forecast's dialogs and of the graph window's pop-up menu,
// and whether a predicted event may be moved from this workstation.
#include <algorithm>

#include "Hem/HemGlobal.h"
#include "Net/HemNetState.h"
#include "Prd/ForecastServices.h"
#include "Se/StationIdentity.h"
#include "qzlib/GameSlots.h"
#include "wl/dialog.h"

namespace {

const GameSlot<ForecastPopupDestinations> kPopupDestinations("forecast pop-up destinations");

int32_t SecondPlace(const HemEvent& e) { return e.IsStationEvent() ? 0 : e.Park; }

int IndexOfStation(const std::vector<ForecastStationEntry>& list, int32_t station) {
  if (station == 0) return -1;
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k].station == station) return static_cast<int>(k);
  return -1;
}

// What a fill puts into its list: the items, the default item and the item
// the pop-up remembers (-1 none). `cleared` false: the list is left alone.
struct DestinationFill {
  bool cleared = false;
  bool filled = false;
  std::vector<ForecastStationEntry> items;
  int defaultItem = -1;
  int rememberedItem = -1;
};

DestinationFill BuildDestinations(const THemGlobal& g, const HemThread* t, bool popup) {
  DestinationFill out;
  if (g.runTimes.empty()) return out;
  out.cleared = true;
  const std::vector<ForecastStationEntry> full = ForecastStationList();
  std::vector<ForecastStationEntry> left = full;

  // The first and the last station rows that name a station.
  int32_t firstRow = 0, lastRow = 0;
  for (const HemStationRow& row : g.stationRows) {
    if (row.SecondESR != 0 || row.FirstESR == 0 || row.y < 0 || StationDisplayName(row.FirstESR).empty()) continue;
    if (firstRow == 0) firstRow = row.FirstESR;
    lastRow = row.FirstESR;
  }
  int32_t next = firstRow, end = lastRow;

  if (!t) {
    out.filled = true;
    out.items = std::move(left);
    // For the pop-up the first and the last row's items both become the
    // default; the last one stays. A list of its own has none.
    if (popup) {
      const int first = IndexOfStation(out.items, firstRow), last = IndexOfStation(out.items, lastRow);
      out.defaultItem = last >= 0 ? last : first;
      out.rememberedItem = out.defaultItem;
    }
    return out;
  }

  const bool virtualPath = (t->flags_data & TF_PREDICT) != 0;
  const int32_t counted = virtualPath ? t->UsedEvents() : t->fact;
  if (counted < 2 || !t->ArrayBody) return out;

  // The stations passed are no destinations; e is the last of them, f the
  // one the train came from before it.
  const int32_t walked = std::min<int32_t>(t->UsedEvents(), virtualPath ? t->fact + 1 : t->fact);
  int32_t previous = 0, e = 0, f = 0;
  for (int32_t i = 0; i < walked; ++i) {
    const HemEvent& ev = t->ArrayBody[i];
    if (!ev.IsStationEvent()) continue;
    if (ev.ESR != previous) {
      left.erase(std::remove_if(left.begin(), left.end(),
                                [&](const ForecastStationEntry& s) { return s.station == ev.ESR; }),
                 left.end());
      if (e != 0 && e != ev.ESR) f = e;
      e = ev.ESR;
    }
    previous = ev.ESR;
  }
  if (f == 0) {
    // A train seen at one station only: the span it runs on tells where
    // it came from.
    const int32_t last = ForecastLastEvent(*t, true);
    if (last >= 0 && !t->ArrayBody[last].IsStationEvent()) {
      const HemEvent& span = t->ArrayBody[last];
      f = span.ESR == e ? SecondPlace(span) : span.ESR;
    }
  }
  if (e != 0 && f != 0) {
    const int ie = IndexOfStation(full, e), jf = IndexOfStation(full, f);
    if (ie >= 0) {
      if (jf < 0 || ie < jf) {
        // Towards the first row.
        end = firstRow;
        next = ie > 0 ? full[static_cast<size_t>(ie - 1)].station : lastRow;
      } else if (ie > jf) {
        next = ie + 1 < static_cast<int>(full.size()) ? full[static_cast<size_t>(ie + 1)].station : 0;
      }
    }
  }
  out.filled = true;
  out.items = std::move(left);
  out.defaultItem = IndexOfStation(out.items, next);
  out.rememberedItem = IndexOfStation(out.items, end);
  return out;
}

// The item selected: the default, or the last item when there is none or
// the default is the first.
int SelectedItem(const DestinationFill& fill) {
  const int count = static_cast<int>(fill.items.size());
  if (fill.defaultItem < 0 || fill.defaultItem == 0) return count - 1;
  return fill.defaultItem;
}

}  // namespace

ForecastPopupDestinations& ForecastPopupDestinationList() { return *kPopupDestinations; }

void ForecastFillDestinations(const HemThread* t, wl::TListBox* list) {
  const DestinationFill fill = BuildDestinations(HEM_global(), t, list == nullptr);
  if (!fill.cleared) return;
  if (list) {
    list->ClearList();
    if (!fill.filled) return;
    for (const ForecastStationEntry& s : fill.items) {
      const int at = list->AddString(s.name.c_str());
      if (at >= 0) list->SetItemData(at, s.station);
    }
    list->SetSelIndex(SelectedItem(fill));
    return;
  }
  ForecastPopupDestinations& popup = ForecastPopupDestinationList();
  popup.items.clear();
  popup.selected = -1;
  popup.selection = -1;
  if (t) popup.thId = t->ThId;
  if (!fill.filled) return;
  popup.items = fill.items;
  popup.selected = SelectedItem(fill);
  popup.selection = std::max(0, fill.rememberedItem);
}

bool ForecastEventMovable(const HemThread& t, int32_t index) {
  if (t.predict <= 0 || !t.ArrayBody || index < t.fact || index >= t.UsedEvents()) return false;
  if (HemNetState::Instance().Peers.empty()) return true;
  const HemEvent& e = t.ArrayBody[index];
  if (!HemNetAllowed(e.ESR, SecondPlace(e)) || !(HemNetStationFlags(e.ESR) & 8)) return false;
  if (t.fact <= 0) return true;
  const HemEvent& last = t.ArrayBody[t.fact - 1];
  return HemNetAllowed(last.ESR, SecondPlace(last));
}
