#pragma once
// The views of fault protocols, told when a fault's protocol changes: on the
// server by the signing of an event (procedure 90), on a pupil's
// workstation by the server's message 'j', whose payload is the fault's
// key (i32).
#include <cstddef>
#include <cstdint>
#include <optional>

// A view of protocols. It enters the renewal list when it is made and
// leaves it when it is destroyed; both on the GUI thread, where views live.
class TRenewListMess {
 public:
  // `faultKey` the fault the view shows, 0 for a view of every fault.
  explicit TRenewListMess(int32_t faultKey = 0);
  virtual ~TRenewListMess();
  TRenewListMess(const TRenewListMess&) = delete;
  TRenewListMess& operator=(const TRenewListMess&) = delete;

  // The protocol of fault `faultKey` changed; a view of one fault reloads
  // only for its own, a view of every fault for any.
  virtual void Renewal(int32_t faultKey);

  int32_t FaultKey() const { return faultKey_; }

 protected:
  int32_t faultKey_;
};

// Tells every view, in the order they were made, that the fault's protocol
// changed. Views are GUI objects: called on another thread (a remote
// procedure's), the call is queued to the GUI thread. A view destroyed by
// another's renewal is not called.
void RenewFaultLists(int32_t faultKey);

// The key of message 'j', or none for a payload that is not exactly one.
std::optional<int32_t> ReadFaultListsNotice(const uint8_t* data, size_t size);
