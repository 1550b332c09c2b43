// The registry of vectors with thousands of them live: vectors come and go in
// any order while the registry grows, and every resize still reaches every
// vector on its holder and no other.
#include "qzlib/Qz_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kHolders = 400;

// What a vector over holder h must show: the block's bytes counted in its
// own element size, and the block's data.
void ExpectBound(const qz_Vector& v, HeapBlock block) {
  int32_t bytes = 0;
  void* data = HeapBlockData(block, &bytes);
  const uint32_t count = static_cast<uint32_t>(bytes) / static_cast<uint32_t>(v.ElementSize());
  ASSERT_EQ(v.Count(), count);
  ASSERT_EQ(v.Data(), count ? data : nullptr);
}

TEST(QzVectorRegistry, ManyVectorsComingAndGoingAreRebound) {
  std::mt19937 random(11);
  std::vector<HeapBlock> holders(kHolders, nullptr);
  struct Live {
    int holder;
    std::unique_ptr<qz_Vector> v;
  };
  std::vector<Live> live;
  for (int step = 0; step < 30000; ++step) {
    const int h = static_cast<int>(random() % kHolders);
    const unsigned action = random() % 10;
    if (action < 4 || live.empty()) {
      // Element sizes 2 and 4 on one holder: each counts its own elements.
      const int32_t size = random() % 2 ? 2 : 4;
      live.push_back({h, std::make_unique<qz_Vector>(&holders[static_cast<size_t>(h)], size)});
      ExpectBound(*live.back().v, holders[static_cast<size_t>(h)]);
    } else if (action < 7) {
      const size_t i = random() % live.size();
      std::swap(live[i], live.back());
      live.pop_back();  // destroyed out of the order of construction
    } else {
      Live& chosen = live[random() % live.size()];
      chosen.v->Resize(static_cast<uint32_t>(random() % 6) * 2);
      const HeapBlock block = holders[static_cast<size_t>(chosen.holder)];
      for (const Live& l : live)
        if (l.holder == chosen.holder) ExpectBound(*l.v, block);
    }
  }
  // Every vector still views what its holder holds.
  for (const Live& l : live) ExpectBound(*l.v, holders[static_cast<size_t>(l.holder)]);
  live.clear();
  for (HeapBlock& b : holders) HeapFreeBlock(b);
}

}  // namespace
