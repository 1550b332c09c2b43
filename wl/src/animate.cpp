// The animation control over a label that shows one frame of the strip, a
// timer of the toolkit stepping it while it plays.
#include "wl/animate.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include "impl.h"
#include "wl/langpack.h"

namespace wl {

// The strip holds square frames side by side, each as wide as the strip is high. It stays null
// until Open succeeds.
struct TAnimateCtrl::Frames {
  QImage strip;
  std::unique_ptr<QTimer> timer;  // made at the first play
};

TAnimateCtrl::TAnimateCtrl(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module), anim_(std::make_unique<Frames>()) {}

TAnimateCtrl::TAnimateCtrl(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module), anim_(std::make_unique<Frames>()) {}

TAnimateCtrl::~TAnimateCtrl() { Stop(); }

void TAnimateCtrl::MakeWidget() {
  auto* label = new QLabel(OwnerWidget(GetParent()));
  label->setAlignment(Qt::AlignCenter);
  Impl()->widget = label;
  // Open may have run before the label existed. ShowFrame then only recorded the frame, so it is
  // drawn here.
  if (opened_ != 0) ShowFrame(frame_);
}

// A strip of 160 x 32 gives 5 frames; a rest narrower than a frame is dropped. Without a strip the
// count is 0, which makes Play and Seek refuse.
int TAnimateCtrl::FrameCount() const {
  const QImage& strip = anim_->strip;
  if (strip.isNull() || strip.height() <= 0) return 0;
  return strip.width() / strip.height();
}

bool TAnimateCtrl::Open(TModule* module, unsigned resId) {
  Stop();
  EnsureToolkit();
  // The old strip is forgotten before the new one loads, so a failed Open leaves nothing to play.
  opened_ = 0;
  frame_ = 0;
  anim_->strip = QImage();
  const std::string path = module && module->Pack() ? module->Pack()->PicturePath(resId) : std::string();
  QImage strip;
  if (path.empty() || !strip.load(FromUtf8(path)) || strip.height() <= 0 || strip.width() < strip.height()) {
    if (auto* label = qobject_cast<QLabel*>(Impl()->widget.data())) label->clear();
    return false;
  }
  anim_->strip = strip;
  opened_ = resId;
  ShowFrame(0);
  return true;
}

// A negative `to` means the last frame. A negative `repeat` plays until stopped, and 0 is refused.
bool TAnimateCtrl::Play(int from, int to, int repeat) {
  const int count = FrameCount();
  if (to < 0) to = count - 1;
  if (count == 0 || from < 0 || from >= count || to < from || to >= count || repeat == 0) return false;
  from_ = from;
  to_ = to;
  repeatsLeft_ = repeat;
  playing_ = true;
  ShowFrame(from);
  if (!anim_->timer) {
    anim_->timer = std::make_unique<QTimer>();
    anim_->timer->setInterval(1000 / kFramesPerSecond);
    QObject::connect(anim_->timer.get(), &QTimer::timeout, [this] { Tick(); });
  }
  anim_->timer->start();
  return true;
}

bool TAnimateCtrl::Seek(int frame) {
  if (frame < 0 || frame >= FrameCount()) return false;
  Stop();
  ShowFrame(frame);
  return true;
}

void TAnimateCtrl::Stop() {
  if (anim_->timer) anim_->timer->stop();
  playing_ = false;
}

// The repeat count drops at the end of a pass: with frames 0 to 3 and a repeat of 2, the first end
// leaves 1 and starts again at 0, the second leaves 0 and stops with frame 3 still shown.
void TAnimateCtrl::Tick() {
  if (!playing_) return;
  if (frame_ < to_) {
    ShowFrame(frame_ + 1);
    return;
  }
  if (repeatsLeft_ > 0 && --repeatsLeft_ == 0) {
    Stop();
    return;
  }
  ShowFrame(from_);
}

void TAnimateCtrl::ShowFrame(int frame) {
  // Recorded even when nothing can be drawn, because Tick and MakeWidget go on from it.
  frame_ = frame;
  auto* label = qobject_cast<QLabel*>(Impl()->widget.data());
  if (!label || anim_->strip.isNull()) return;
  const int side = anim_->strip.height();
  label->setPixmap(QPixmap::fromImage(anim_->strip.copy(frame * side, 0, side, side)));
}

}  // namespace wl
