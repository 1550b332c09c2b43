#include "Uart/ProtocolWindows.h"

#include <cstdint>
#include <vector>


namespace {
ZProtUart* g_openList = nullptr;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}
}  // namespace

wl::TWindow* NewChannelProtocolList(const char*) {
  // The frame's command activates the open one instead of making another.
  if (g_openList) return nullptr;
  return new ZProtUart();
}

ZProtUart::ZProtUart(wl::TWindow* parent) : wl::TListBox(parent, -1, 10, 20, 100, 111) {
  // Both scroll bars and no border, the items in the order given.
  const uint32_t dropped = uint32_t(wl::WS_BORDER) | uint32_t(wl::LBS_NOTIFY) | uint32_t(wl::LBS_SORT);
  Attr.Style = (Attr.Style & ~dropped) | uint32_t(wl::WS_CHILD) | uint32_t(wl::WS_VISIBLE) | uint32_t(wl::WS_VSCROLL) |
               uint32_t(wl::WS_HSCROLL) | uint32_t(wl::LBS_HASSTRINGS);
  g_openList = this;
}

ZProtUart::~ZProtUart() {
  if (g_openList == this) g_openList = nullptr;
}

ZProtUart* ZProtUart::Open() { return g_openList; }

void ZProtUart::SetText(const std::string& text) {
  text_ = text;
  const int selected = GetSelIndex();
  const std::vector<std::string> lines = LinesOf(text_);
  const int count = static_cast<int>(lines.size());
  for (int i = 0; i < count; ++i) {
    if (i < GetCount()) {
      if (GetString(i) == lines[i]) continue;
      DeleteString(i);
      InsertString(lines[i].c_str(), i);
    } else {
      AddString(lines[i].c_str());
    }
  }
  // Every item past the last line goes: a shorter text leaves nothing of
  // the longer one before it.
  while (GetCount() > count) DeleteString(count);
  if (selected >= 0) SetSelIndex(selected < GetCount() ? selected : GetCount() - 1);
}
