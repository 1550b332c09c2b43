// The placing of the marks of one accounting period.
#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "HemWindow/HemAccount.h"

bool AccountMarkBefore(const AccountMark& a, const AccountMark& b) {
  return std::tie(a.wantedX, a.width, a.number, a.flags) < std::tie(b.wantedX, b.width, b.number, b.flags);
}

void AccountPeriodOf(time_t t, int32_t& start, int32_t& end) {
  // The game's times are universal times of the zone without offset: the
  // hour is the stored time's own.
  const time_t day = t - ((t % 86400) + 86400) % 86400;
  const int hour = static_cast<int>((t - day) / 3600);
  if (hour > 17) {
    start = static_cast<int32_t>(day + 64800);
    end = static_cast<int32_t>(day + 151200);
  } else {
    start = static_cast<int32_t>(day - 21600);
    end = static_cast<int32_t>(day + 64800);
  }
}

size_t AccountLayout::Insert(const AccountMark& mark) {
  const auto at = std::upper_bound(marks_.begin(), marks_.end(), mark, AccountMarkBefore);
  const size_t i = static_cast<size_t>(at - marks_.begin());
  marks_.insert(at, mark);
  AccountMark& m = marks_[i];
  const int32_t w = m.width;
  if (i > 0 && m.Left() < marks_[i - 1].Right()) m.x = marks_[i - 1].Right() + w / 2;
  if (i + 1 < marks_.size() && m.Right() > marks_[i + 1].Left()) m.x = marks_[i + 1].Left() - w / 2 - w % 2;
  if (m.Right() > right_) m.x = right_ - w / 2 - w % 2;
  if (m.Left() < left_) m.x = left_ + w / 2;
  return i;
}

AccountLayout::ChainResult AccountLayout::ChainCost(size_t i, int side) const {
  ChainResult r;
  const AccountMark& m = marks_[i];
  if (side < 0) {
    int32_t edge = m.Left();
    if (edge < left_) {
      r.blocked = true;
      return r;
    }
    for (size_t k = i; k-- > 0;) {
      const AccountMark& n = marks_[k];
      if (n.Right() < edge) break;  // a free gap ends the chain
      const int32_t x = n.x - std::max(0, n.Right() - edge);
      r.cost += int64_t(x - n.wantedX) * n.width;
      edge = x - n.width / 2;
      if (edge < left_) {
        r.blocked = true;
        return r;
      }
    }
  } else {
    int32_t edge = m.Right();
    if (edge > right_) {
      r.blocked = true;
      return r;
    }
    for (size_t k = i + 1; k < marks_.size(); ++k) {
      const AccountMark& n = marks_[k];
      if (n.Left() > edge) break;
      const int32_t x = n.x + std::max(0, edge - n.Left());
      r.cost += int64_t(x - n.wantedX) * n.width;
      edge = x + n.width / 2 + n.width % 2;
      if (edge > right_) {
        r.blocked = true;
        return r;
      }
    }
  }
  return r;
}

void AccountLayout::PushChain(size_t i) {
  int32_t edge = marks_[i].Left();
  for (size_t k = i; k-- > 0;) {
    AccountMark& n = marks_[k];
    if (n.Right() <= edge) break;
    n.x -= n.Right() - edge;
    edge = n.Left();
  }
  edge = marks_[i].Right();
  for (size_t k = i + 1; k < marks_.size(); ++k) {
    AccountMark& n = marks_[k];
    if (n.Left() >= edge) break;
    n.x += edge - n.Left();
    edge = n.Right();
  }
}

void AccountLayout::Place(size_t i) {
  AccountMark& m = marks_[i];
  const int32_t full = m.width;
  const int32_t startX = m.x;
  int32_t left = 0, right = 0;  // pixels taken on each side
  bool leftBlocked = false, rightBlocked = false;
  // Whether the mark grown by one more pixel on `side` would push that
  // side's chain (or itself) out of the period.
  auto blockedWith = [&](int32_t l, int32_t r, int side) {
    const int32_t w = m.width, x = m.x;
    m.width = w + 1;
    m.x = startX + (r + l) / 2;
    const bool blocked = ChainCost(i, side).blocked;
    m.width = w;
    m.x = x;
    return blocked;
  };
  m.width = 0;
  while (m.width < full) {
    if (!leftBlocked && blockedWith(left - 1, right, -1)) leftBlocked = true;
    if (!rightBlocked && blockedWith(left, right + 1, +1)) rightBlocked = true;
    if (leftBlocked && rightBlocked) {
      m.width = full;
      Spread();
      return;
    }
    bool toLeft;
    if (leftBlocked) {
      toLeft = false;
    } else if (rightBlocked) {
      toLeft = true;
    } else {
      // The pixel goes against the weighted displacement of the mark and
      // both chains; with none, to the side that has taken fewer.
      int64_t total = int64_t(m.x - m.wantedX) * m.width + ChainCost(i, -1).cost + ChainCost(i, +1).cost;
      if (total == 0) total = std::abs(right) - std::abs(left);
      toLeft = total > 0;
    }
    if (toLeft)
      --left;
    else
      ++right;
    ++m.width;
    m.x = startX + (right + left) / 2;
    PushChain(i);
  }
}

void AccountLayout::Spread() {
  const size_t n = marks_.size();
  if (n == 0) return;
  int64_t total = 0;
  for (const AccountMark& m : marks_) total += m.width;
  // The lack of room is shared by the n - 1 joints between the marks, so
  // that the last mark ends at the right bound like the first starts at the
  // left one.
  const double lack = n > 1 ? double(total + left_ - right_) / double(n - 1) : 0.0;
  int64_t before = 0;
  for (size_t i = 0; i < n; ++i) {
    AccountMark& m = marks_[i];
    m.x = static_cast<int32_t>(m.width / 2 + left_ + before - static_cast<int64_t>(double(i) * lack));
    before += m.width;
  }
}

int64_t AccountLayout::Displacement(size_t from, size_t to) const {
  int64_t d = 0;
  for (size_t k = from; k < to; ++k) d += int64_t(marks_[k].x - marks_[k].wantedX) * marks_[k].width;
  return d;
}

void AccountLayout::Relax(size_t at, int32_t width) {
  // The chains that touch the freed place: on the left the marks from
  // at - 1 down while each touches the next, on the right from at up.
  auto leftChain = [&]() -> size_t {
    if (at == 0) return at;
    size_t k = at - 1;
    while (k > 0 && marks_[k - 1].Right() >= marks_[k].Left()) --k;
    return k;
  };
  auto rightChainEnd = [&]() -> size_t {
    if (at >= marks_.size()) return at;
    size_t k = at + 1;
    while (k < marks_.size() && marks_[k].Left() <= marks_[k - 1].Right()) ++k;
    return k;
  };
  int32_t leftSteps = width, rightSteps = width;
  for (bool moved = true; moved;) {
    moved = false;
    if (at > 0 && leftSteps > 0) {
      const size_t from = leftChain();
      const int64_t d = Displacement(from, at);
      int64_t w = 0;
      for (size_t k = from; k < at; ++k) w += marks_[k].width;
      const bool room = at >= marks_.size() ? marks_[at - 1].Right() < right_
                                            : marks_[at - 1].Right() < marks_[at].Left();
      if (d < 0 && std::abs(d + w) < std::abs(d) && room) {
        for (size_t k = from; k < at; ++k) ++marks_[k].x;
        --leftSteps;
        moved = true;
      }
    }
    if (at < marks_.size() && rightSteps > 0) {
      const size_t end = rightChainEnd();
      const int64_t d = Displacement(at, end);
      int64_t w = 0;
      for (size_t k = at; k < end; ++k) w += marks_[k].width;
      const bool room = at == 0 ? marks_[at].Left() > left_ : marks_[at - 1].Right() < marks_[at].Left();
      if (d > 0 && std::abs(d - w) < std::abs(d) && room) {
        for (size_t k = at; k < end; ++k) --marks_[k].x;
        --rightSteps;
        moved = true;
      }
    }
  }
}

bool AccountLayout::Remove(const AccountMark& key) {
  const auto it = std::find_if(marks_.begin(), marks_.end(), [&](const AccountMark& m) {
    return m.ThId == key.ThId && m.flags == key.flags && m.wantedX == key.wantedX;
  });
  if (it == marks_.end()) return false;
  const size_t at = static_cast<size_t>(it - marks_.begin());
  const int32_t width = it->width;
  marks_.erase(it);
  if (!marks_.empty()) Relax(at, width);
  return true;
}
