// The label layout of a haul board: the numbers of the trains along a haul
// placed near their sections without overlapping, each label moved as
// little from its desired place as the others allow.
#include <algorithm>
#include <cstdlib>

#include "Se/Boards.h"
#include "qzlib/error.h"

int HaulLayout::Clamp(int centre, int width) const {
  if (centre - width / 2 + width > right_) centre = right_ - width + width / 2;
  if (centre - width / 2 < left_) centre = left_ + width / 2;
  return centre;
}

size_t HaulLayout::Place(Label label) {
  labels_.push_back(std::move(label));
  const Label* placed = &labels_.back();
  const int desired = placed->desired, width = placed->width;
  // Labels equal in both keys keep no defined order; the new one is found
  // again as the last of its equals.
  std::stable_sort(labels_.begin(), labels_.end(), [](const Label& a, const Label& b) {
    return a.desired != b.desired ? a.desired < b.desired : a.width < b.width;
  });
  size_t a = labels_.size();
  for (size_t k = 0; k < labels_.size(); ++k)
    if (labels_[k].desired == desired && labels_[k].width == width) a = k;
  if (a == labels_.size()) SystemFailureAt("A", "toys", 208);
  Label& l = labels_[a];
  if (a > 0 && l.centre <= labels_[a - 1].Right()) l.centre = labels_[a - 1].Right() + 1;
  if (a + 1 < labels_.size() && l.centre > labels_[a + 1].Left() - 1) l.centre = labels_[a + 1].Left() - 1;
  l.centre = Clamp(l.centre, l.width);
  return a;
}

// The cost of moving the labels of one side (-1 left, +1 right) of label a
// by `shift` to make room; kImpossible (and the shift one step towards 0)
// when the side has not that much room before its bound.
int64_t HaulLayout::Cost(size_t a, int side, int& shift) const {
  const bool towards = side * shift < 0;
  int remaining = shift;
  int64_t cost = 0;
  bool moved = false;
  size_t cur = a;
  for (;;) {
    if ((side < 0 && cur == 0) || (side > 0 && cur + 1 >= labels_.size())) break;
    const size_t next = side < 0 ? cur - 1 : cur + 1;
    const int gap = side < 0 ? Gap(next, cur) : Gap(cur, next);
    if (gap > 0) {
      if (!towards || gap >= std::abs(remaining)) return cost;
      remaining += side < 0 ? -gap : gap;
    }
    const Label& l = labels_[next];
    cost += static_cast<int64_t>(l.centre + remaining - l.desired) * l.width;
    moved = true;
    cur = next;
  }
  const Label& last = labels_[cur];
  const int room = side < 0 ? last.Left() - left_ : right_ - last.Right();
  if (room >= (moved ? std::abs(shift) * (towards ? 0 : 1) : 0)) return cost;
  if (shift == 0) shift = -side;
  else shift += shift > 0 ? -1 : 1;
  return kImpossible;
}

size_t HaulLayout::Push(size_t a, int side, int shift) {
  if (shift == 0) return a;
  size_t cur = a;
  for (;;) {
    if ((side < 0 && cur == 0) || (side > 0 && cur + 1 >= labels_.size())) return cur;
    const size_t next = side < 0 ? cur - 1 : cur + 1;
    const int gap = side < 0 ? Gap(next, cur) : Gap(cur, next);
    if (gap >= 0) return cur;
    labels_[next].centre += side < 0 ? gap : -gap;
    cur = next;
  }
}

void HaulLayout::Spread(size_t a) {
  const int w = labels_[a].width;
  const int b = labels_[a].centre;
  int L = 0, R = 0;
  bool leftImpossible = false, rightImpossible = false;
  for (int v = 0; v < w;) {
    labels_[a].width = v;
    int64_t left = kImpossible, right = kImpossible;
    if (!leftImpossible) leftImpossible = (left = Cost(a, -1, L)) == kImpossible;
    if (!rightImpossible) rightImpossible = (right = Cost(a, 1, R)) == kImpossible;
    if (leftImpossible && rightImpossible) {
      labels_[a].width = w;
      Even();
      return;
    }
    int64_t f = 0;
    if (!leftImpossible && !rightImpossible) {
      f = left + static_cast<int64_t>(labels_[a].centre - labels_[a].desired) * v + right;
      if (f == 0) f = std::abs(R) - std::abs(L);
    }
    if (leftImpossible || (f <= 0 && !rightImpossible)) ++R;
    else --L;
    ++v;
    labels_[a].centre = b + (R + L) / 2;
  }
  labels_[a].width = w;
  Push(a, -1, L);
  Push(a, 1, R);
}

void HaulLayout::Even() {
  const int n = static_cast<int>(labels_.size());
  if (n == 0) return;
  int total = 0;
  for (const Label& l : labels_) total += l.width;
  const int excess = total + left_ - right_;
  int before = 0;
  for (int i = 0; i < n; ++i) {
    Label& l = labels_[static_cast<size_t>(i)];
    l.centre = l.width / 2 + left_ + before - i * excess / n;
    before += l.width;
  }
}

void HaulLayout::Add(Label label) {
  label.centre = Clamp(label.desired, label.width);
  Spread(Place(std::move(label)));
}
