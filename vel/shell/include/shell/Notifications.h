#pragma once
// Window messages that other threads and subsystems post to the MDI client
// (until it exists, to the main tick's window), and their handlers on the
// GUI thread, where the model lock is held.
//
// The peer exchange posts four notifications per peer connection, each
// with a 14-byte block on the heap that the poster allocates and the handler
// copies and frees. Messages that name an object of an outside component
// that is not (or no longer) the one expected are written to the error log
// and ignored: they can arrive late, after the component moved on.
#include <cstddef>
#include <cstdint>

#include "wl/types.h"

enum : uint32_t {
  WM_NX_CONNECT = 1304,
  WM_NX_BREAK = 1305,
  WM_NX_RECEIVE_DATA = 1306,
  WM_NX_SEND_DATA = 1307,
  WM_FORECAST_DONE = 1313,
  WM_TRAIN_ANALYSIS_DONE = 1315,
  WM_SIDING_QUERY = 1320,
  WM_LOCO_UTIL_CLOSED = 1322,
  WM_OBJECT_TU_COMMAND = 13001,
};

#pragma pack(push, 1)
struct NxNotifyBlock {
  uint32_t address;  // peer IPv4, network order
  uint16_t port;     // network order
  uint32_t valueA;   // 0 for 1306, 127 for 1307
  uint32_t valueB;   // 1 for 1306; for 1307 the number of send passes
};
#pragma pack(pop)
static_assert(sizeof(NxNotifyBlock) == 14);

// Reads a block from its image, field by field. False unless `size` is
// exactly one block (null `bytes` reads as none).
bool ReadNxNotifyBlock(const void* bytes, size_t size, NxNotifyBlock& out);

// The window that takes the notifications (0 while none exists). Posters
// post only while it is set.
wl::THandle NotificationTarget();
void SetNotificationTarget(wl::THandle target);

// Posts a notification with a heap copy of the block; when there is no
// target or the post fails, the copy is freed here and false returned.
bool PostNxNotify(uint32_t message, const NxNotifyBlock& block);

// The handlers, as the MDI client's response table binds them.
wl::LRESULT EvNxConnect(wl::WPARAM wParam, wl::LPARAM lParam);
wl::LRESULT EvNxBreak(wl::WPARAM wParam, wl::LPARAM lParam);
wl::LRESULT EvNxReceiveData(wl::WPARAM wParam, wl::LPARAM lParam);
wl::LRESULT EvNxSendData(wl::WPARAM wParam, wl::LPARAM lParam);
wl::LRESULT EvForecastDone(wl::WPARAM wParam, wl::LPARAM lParam);
wl::LRESULT EvTrainAnalysisDone(wl::WPARAM wParam, wl::LPARAM lParam);
wl::LRESULT EvSidingQuery(wl::WPARAM wParam, wl::LPARAM lParam);
wl::LRESULT EvLocoUtilClosed(wl::WPARAM wParam, wl::LPARAM lParam);
wl::LRESULT EvObjectTuCommand(wl::WPARAM wParam, wl::LPARAM lParam);

// The window that is the notifications' target hands each message here
// first: true, with the handler's result, for the messages above.
bool DispatchNotification(uint32_t message, wl::WPARAM wParam, wl::LPARAM lParam, wl::LRESULT& result);
