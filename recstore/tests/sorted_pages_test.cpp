// The key index's sorted pages against std::map under the same random
// operations, with pages small enough that every split and merge happens.
#include "sorted_pages.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace {

using Pages = recstore::detail::SortedPages<int, int, 4>;

using Entries = std::vector<std::pair<int, int>>;

// An ASSERT here leaves only this helper; the calling test runs on after a failure. The backward
// walk crosses the page borders in the other direction.
void ExpectSame(const Pages& pages, const std::map<int, int>& model) {
  ASSERT_EQ(pages.size(), model.size());
  ASSERT_EQ(pages.empty(), model.empty());
  const Entries forward(pages.begin(), pages.end()), modelForward(model.begin(), model.end());
  ASSERT_EQ(forward, modelForward);
  const Entries backward(pages.rbegin(), pages.rend()), modelBackward(model.rbegin(), model.rend());
  ASSERT_EQ(backward, modelBackward);
}

// The fixed seed repeats the same operations on every run, so a failure can be reproduced.
TEST(SortedPages, AgreeWithAnOrderedMapUnderRandomEditsAndSearches) {
  std::mt19937 random(7);
  Pages pages;
  std::map<int, int> model;
  for (int step = 0; step < 20000; ++step) {
    // With only 300 keys for 20000 steps, both repeated and absent keys come up often.
    const int key = static_cast<int>(random() % 300);
    switch (random() % 5) {
      case 0:
      case 1: {
        // The value is the step number, so an emplace that overwrote a key already present would
        // show in `second`.
        auto [it, entered] = pages.emplace(key, step);
        auto [mit, mentered] = model.emplace(key, step);
        ASSERT_EQ(entered, mentered);
        ASSERT_EQ(it->first, mit->first);
        ASSERT_EQ(it->second, mit->second);
        break;
      }
      case 2:
        ASSERT_EQ(pages.erase(key), model.erase(key));
        break;
      case 3: {
        // The new key is above every drawn key (at most 299) and differs at each step, so it never
        // meets an existing one: key 42 moved at step 500 becomes 1500 and keeps its value. An
        // absent key must give false and enter nothing.
        const int to = 1000 + step;
        auto m = model.find(key);
        ASSERT_EQ(pages.Rekey(key, to), m != model.end());
        if (m != model.end()) {
          model.emplace(to, m->second);
          model.erase(m);
        }
        break;
      }
      default: {
        // The first key strictly greater than `key`; the end is compared before either iterator is
        // read.
        auto it = pages.upper_bound(key);
        auto mit = model.upper_bound(key);
        ASSERT_EQ(it == pages.end(), mit == model.end());
        if (mit != model.end()) {
          ASSERT_EQ(it->first, mit->first);
          ASSERT_EQ(it->second, mit->second);
        }
        ASSERT_EQ(pages.find(key) == pages.end(), model.find(key) == model.end());
        break;
      }
    }
    // A full comparison walks every entry twice, so it is made only at every 97th step.
    if (step % 97 == 0) ExpectSame(pages, model);
  }
  ExpectSame(pages, model);
  // Taking the smallest key each time empties the pages from the front. This also removes the
  // rekeyed entries, which the random erases never reach because they draw keys below 300.
  while (!model.empty()) {
    ASSERT_EQ(pages.erase(model.begin()->first), 1u);
    model.erase(model.begin());
  }
  ExpectSame(pages, model);
}

TEST(SortedPages, KeysReadInTheirOrderAppendAndAChangeMovesTheVersion) {
  Pages pages;
  // Keys 0, 2, up to 98 arrive in ascending order, so the end is the right hint each time.
  for (int i = 0; i < 50; ++i) pages.emplace_hint(pages.end(), i * 2, i);
  std::map<int, int> model;
  for (int i = 0; i < 50; ++i) model.emplace(i * 2, i);
  ExpectSame(pages, model);
  // A hint that does not fit still enters the key in its place.
  pages.emplace_hint(pages.end(), 5, 99);
  model.emplace(5, 99);
  ExpectSame(pages, model);
  // 5 went between 4 and 6 despite the hint, so the last key is still 98.
  EXPECT_EQ(std::prev(pages.end())->first, 98);

  const uint64_t before = pages.Version();
  pages.upper_bound(10);
  pages.find(10);
  EXPECT_EQ(pages.Version(), before) << "searches change nothing";
  // 11 was never entered: apart from 5, the keys are even.
  EXPECT_EQ(pages.erase(11), 0u);
  EXPECT_EQ(pages.Version(), before) << "nor does removing a key that is not there";
  pages.erase(10);
  EXPECT_NE(pages.Version(), before);
}

}  // namespace
