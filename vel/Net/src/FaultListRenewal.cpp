#include "Net/FaultListRenewal.h"

#include <algorithm>
#include <vector>

#include "qzlib/ByteImage.h"
#include "wl/window.h"

namespace {

// The open views of this workstation. They are windows, not a game's
// state: they come and go with their dialogs, on the GUI thread only.
std::vector<TRenewListMess*>& Views() {
  static std::vector<TRenewListMess*> views;
  return views;
}

}  // namespace

TRenewListMess::TRenewListMess(int32_t faultKey) : faultKey_(faultKey) { Views().push_back(this); }

TRenewListMess::~TRenewListMess() {
  std::vector<TRenewListMess*>& views = Views();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

void TRenewListMess::Renewal(int32_t) {}

void RenewFaultLists(int32_t faultKey) {
  if (!wl::OnGuiThread()) {
    wl::PostCall([faultKey] { RenewFaultLists(faultKey); });
    return;
  }
  // A view's renewal may close a dialog and so destroy views: each is
  // called only while it is still listed.
  const std::vector<TRenewListMess*> snapshot = Views();
  for (TRenewListMess* view : snapshot) {
    const std::vector<TRenewListMess*>& now = Views();
    if (std::find(now.begin(), now.end(), view) != now.end()) view->Renewal(faultKey);
  }
}

std::optional<int32_t> ReadFaultListsNotice(const uint8_t* data, size_t size) {
  if (size != sizeof(int32_t)) return std::nullopt;
  qz::ByteReader r(data, size);
  const int32_t key = r.I32();
  if (!r.ok()) return std::nullopt;
  return key;
}
