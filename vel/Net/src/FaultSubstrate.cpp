// The fault substrate window and message 'f'.
#include "Net/FaultSubstrate.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Net/NxConn.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/mdi.h"

namespace {

constexpr int kPathRoom = 512;

// Substrate windows made without an owner (no main window yet): the game
// keeps them, so that none outlives it.
struct OwnerlessSubstrates {
  std::vector<std::unique_ptr<CFaultSubstrateWnd>> windows;
};
constinit const GameSlot<OwnerlessSubstrates> kOwnerless("ownerless substrate windows");

wl::TWindow* MainWindow() {
  wl::TApplication* app = wl::GetApplicationObject();
  return app ? app->GetMainWindow() : nullptr;
}

}  // namespace

wl::TRect SubstrateRect(int w, int h, int screenW, int screenH) {
  const int left = std::max((screenW - w) / 2, 0);
  const int top = std::max((screenH - h) / 2, 0);
  const int width = screenW < w ? screenW : w;
  const int height = screenH < h ? screenH : h;
  return wl::TRect(left, top, left + width, top + height);
}

CFaultSubstrateWnd::CFaultSubstrateWnd(const std::string& name, wl::TWindow* parent)
    : wl::TWindow(parent, name.c_str()), name_(name) {}

CFaultSubstrateWnd::~CFaultSubstrateWnd() = default;

bool CFaultSubstrateWnd::LoadAndShow(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  auto picture = std::make_unique<wl::TDib>();
  if (!picture->LoadFile(path) || !picture->IsOk()) return false;
  if (picture->Width() > kSubstrateMostPixels || picture->Height() > kSubstrateMostPixels) return false;
  width_ = picture->Width();
  height_ = picture->Height();
  picture_ = std::move(picture);
  const wl::TRect r =
      SubstrateRect(width_, height_, wl::GetSystemMetrics(wl::SM_CXSCREEN), wl::GetSystemMetrics(wl::SM_CYSCREEN));
  Attr.X = r.left;
  Attr.Y = r.top;
  Attr.W = r.Width();
  Attr.H = r.Height();
  // A window of its own over the screen, owned by (kept above) the main
  // window but not a part of its client area, with a thin border and no
  // caption.
  Attr.Style = wl::WS_POPUP | wl::WS_VISIBLE | wl::WS_BORDER;
  return Create();
}

void CFaultSubstrateWnd::Paint(wl::TDC& dc, bool, wl::TRect&) {
  if (picture_) dc.DrawDib(wl::TPoint(0, 0), *picture_);
}

wl::LRESULT CFaultSubstrateWnd::EvLButtonDown(wl::WPARAM w, wl::LPARAM l) {
  DefaultProcessing(wl::WM_LBUTTONDOWN, w, l);
  CloseWindow();
  return 0;
}

DEFINE_RESPONSE_TABLE1(CFaultSubstrateWnd, wl::TWindow,
                       wl::EvMessage(wl::WM_LBUTTONDOWN, &CFaultSubstrateWnd::EvLButtonDown))

std::string FaultSubstratePath(const std::string& name) {
  char path[kPathRoom] = {};
  ProfileReadPath("Файлы", name.c_str(), "", path, sizeof path, false);
  return std::string(path, strnlen(path, sizeof path));
}

CFaultSubstrateWnd* OpenFaultSubstrate(const std::string& name, const std::string& path) {
  wl::TWindow* owner = MainWindow();
  auto window = std::make_unique<CFaultSubstrateWnd>(name, owner);
  if (!window->LoadAndShow(path)) return nullptr;
  CFaultSubstrateWnd* shown = window.get();
  // The owner deletes its children when it goes.
  if (owner) window.release();
  else kOwnerless->windows.push_back(std::move(window));
  return shown;
}

std::optional<std::string> ReadFaultSubstrateName(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(data);
  const size_t length = strnlen(text, size);
  if (length == size || length == 0) return std::nullopt;
  return std::string(text, length);
}

std::string PackFaultSubstrateName(const std::string& name) { return std::string(name.c_str(), std::strlen(name.c_str()) + 1); }

void ReceiveFaultSubstrate(const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
  if (ExchangeMode() != Exchange::Pupil) {
    Mprintf("Подложка от %s не для этого рабочего места", NxAddressText(address, port).c_str());
    return;
  }
  const std::optional<std::string> name = ReadFaultSubstrateName(data, size);
  if (!name) {
    Mprintf("Подложка от %s отвергнута: %zu байт без конца имени", NxAddressText(address, port).c_str(), size);
    return;
  }
  // The key is looked up in this workstation's settings: a peer names a
  // substrate, never a file.
  OpenFaultSubstrate(*name, FaultSubstratePath(*name));
}
