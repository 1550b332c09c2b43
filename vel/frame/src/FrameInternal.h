#pragma once
// What the frame's classes share inside the frame: the process-wide
// pointers to its windows and the geometry of children in the MDI client.
#include <string>

#include "frame/MainFrame.h"

namespace frame_detail {

// Set by the windows' constructors and BuildMainWindow; none while the
// windows do not exist.
extern TVelMDIClient* g_client;
extern TVelDecMDIFrame* g_frame;
extern TVelStatusBar* g_statusBar;

// The client's area as the children see it.
inline wl::TRect ClientArea(const wl::TWindow* client) { return client ? client->GetClientRect() : wl::TRect(); }

inline void ClipInto(wl::TRect& r, const wl::TRect& c) {
  if (r.left < c.left) r.Offset(c.left - r.left, 0);
  if (r.top < c.top) r.Offset(0, c.top - r.top);
  if (r.right > c.right) r.right = c.right;
  if (r.bottom > c.bottom) r.bottom = c.bottom;
}

// A child's window rectangle in its parent's client coordinates.
inline wl::TRect ChildRect(const wl::TWindow* child) {
  const wl::TWindow* parent = child ? child->GetParent() : nullptr;
  if (!child || !child->IsWindow() || !parent) return wl::TRect();
  wl::TRect r = child->GetWindowRect();
  wl::TPoint origin = parent->ClientToScreen(wl::TPoint(0, 0));
  r.Offset(-origin.x, -origin.y);
  return r;
}

}  // namespace frame_detail
