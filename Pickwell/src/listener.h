#pragma once
// ActivePartListener: the sink that the role page connects to the
// controller. Notifications arrive on the controller's threads; the view is
// called on that thread, and taken away (Init with none) before the page
// goes, under the listener's lock so that no call is under way then.
#include <mutex>

#include "com/Pickwell.h"

namespace pickwell {

class ActivePartListener final : public com::ComObject<IActivePartListener, IAddRemovePartNotify> {
 public:
  HRESULT Init(IPartView* pPV) override {
    std::lock_guard<std::mutex> lock(mutex_);
    view_ = pPV;
    return S_OK;
  }
  HRESULT ParticipantAdd(tagPartData PD) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return view_ ? view_->AddItem(PD) : S_OK;
  }
  HRESULT ParticipantUpdate(tagPartData PD) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return view_ ? view_->UpdateItem(PD) : S_OK;
  }
  HRESULT ParticipantRemove(int32_t ind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return view_ ? view_->RemoveItem(ind) : S_OK;
  }

 private:
  std::mutex mutex_;
  IPartView* view_ = nullptr;  // no reference: the page outlives its use here
};

}  // namespace pickwell
