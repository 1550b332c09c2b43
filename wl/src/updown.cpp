// The up-down control over a spin box whose text is hidden: the arrows and
// the keys step it, its buddy edit shows the position.
#include "wl/updown.h"

#include <QSignalBlocker>
#include <QSpinBox>

#include <string>

#include "impl.h"
#include "wl/scrollbar.h"

namespace wl {

// Keeps range, step and position in its own fields, so that the setters work before the widget
// exists and MakeWidget applies them. A step in the spin box is stored, written to the buddy and
// sent to the parent as WM_VSCROLL. SetRange and SetPos block that signal, so changes made by code
// send no message.
TUpDown::TUpDown(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

void TUpDown::MakeWidget() {
  auto* s = new QSpinBox(OwnerWidget(GetParent()));
  // The range goes before the value, because QSpinBox clamps a value to the range it has at that
  // moment.
  s->setRange(low_, high_);
  s->setSingleStep(step_);
  s->setValue(pos_);
  THandle self = GetHandle();
  QObject::connect(s, &QSpinBox::valueChanged, s, [self](int value) {
    auto* me = dynamic_cast<TUpDown*>(GetWindowPtr(self));
    if (!me) return;
    me->pos_ = value;
    if (me->buddy_) me->buddy_->SetText(std::to_string(value).c_str());
    if (TWindow* parent = me->GetParent())
      parent->SendMessage(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, static_cast<uint16_t>(value)), static_cast<LPARAM>(self));
  });
  Impl()->widget = s;
}

void TUpDown::SetRange(int low, int high) {
  low_ = low;
  high_ = high;
  if (auto* s = qobject_cast<QSpinBox*>(Impl()->widget.data())) {
    QSignalBlocker quiet(s);
    s->setRange(low, high);
  }
}

void TUpDown::SetStep(int step) {
  step_ = step;
  if (auto* s = qobject_cast<QSpinBox*>(Impl()->widget.data())) s->setSingleStep(step);
}

void TUpDown::SetPos(int pos) {
  pos_ = pos;
  if (auto* s = qobject_cast<QSpinBox*>(Impl()->widget.data())) {
    QSignalBlocker quiet(s);
    s->setValue(pos);
  }
}

int TUpDown::GetPos() const { return pos_; }

}  // namespace wl
