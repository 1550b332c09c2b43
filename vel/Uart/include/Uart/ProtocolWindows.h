#pragma once
// The list window of the channel protocol (`ZProtUart`), whose text the
// periodic task hands it every second. The protocol viewers are
// ProtocolViews/ProtocolViews.h.
#include <string>

#include "vel/WindowStateIdentity.h"
#include "wl/dialog.h"

namespace wl { class TWindow; }

// The channel protocol's list window with its title, or none.
wl::TWindow* NewChannelProtocolList(const char* title);

// The channel protocol's list: one item per line of the last text handed
// to it. At most one exists at a time (`Open`).
class ZProtUart : public wl::TListBox, public WindowStateIdentity {
 public:
  explicit ZProtUart(wl::TWindow* parent = nullptr);
  ~ZProtUart() override;
  ZProtUart(const ZProtUart&) = delete;
  ZProtUart& operator=(const ZProtUart&) = delete;

  // The window that exists, or none.
  static ZProtUart* Open();

  // Shows the text, split at its CR LF pairs: each line replaces the item
  // at its place, new lines are appended, items past the last line go, and
  // the selection stays (on the last item when it fell past the end).
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }

  int32_t WindowStateKind() const override { return kWsProtocol; }

 private:
  std::string text_;
};
