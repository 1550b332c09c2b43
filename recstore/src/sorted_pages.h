#pragma once
// An ordered map of unique keys kept in sorted pages: a vector of pages, each
// a sorted vector of at most kPageMax entries, and beside it the first key of
// every page. A search goes through the first keys (one small contiguous
// array) to one page and through that page, so it touches a few cache lines
// where a tree of nodes touches one per level. The keys of the record store
// are looked up and moved all the time; this is their index.
//
// The interface is the part of std::map's that the store uses. Iterators
// stay valid until the map is next changed; Version() tells a holder of an
// iterator whether it still is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace recstore::detail {

template <typename Key, typename Value, size_t kPageMax = 64>
class SortedPages {
  static_assert(kPageMax >= 4, "a page splits into halves and merges below a quarter");

 public:
  using value_type = std::pair<Key, Value>;

  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = SortedPages::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return map_->pages_[page_][slot_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++slot_ == map_->pages_[page_].size()) {
        ++page_;
        slot_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    const_iterator& operator--() {
      if (slot_ == 0) {
        --page_;
        slot_ = map_->pages_[page_].size();
      }
      --slot_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator old = *this;
      --*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.page_ == b.page_ && a.slot_ == b.slot_;
    }

   private:
    friend class SortedPages;
    const_iterator(const SortedPages* map, size_t page, size_t slot) : map_(map), page_(page), slot_(slot) {}
    const SortedPages* map_ = nullptr;
    size_t page_ = 0, slot_ = 0;
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint64_t Version() const { return version_; }

  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, pages_.size(), 0}; }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The first entry whose key is greater than `key`.
  const_iterator upper_bound(const Key& key) const {
    if (pages_.empty()) return end();
    const size_t p = PageFor(key);
    const auto& page = pages_[p];
    auto it = std::upper_bound(page.begin(), page.end(), key, [](const Key& k, const value_type& e) { return k < e.first; });
    return At(p, static_cast<size_t>(it - page.begin()));
  }
  // The entry with exactly `key`, or end().
  const_iterator find(const Key& key) const {
    if (pages_.empty()) return end();
    const size_t p = PageFor(key);
    const auto& page = pages_[p];
    auto it = LowerBound(page, key);
    if (it == page.end() || key < it->first) return end();
    return {this, p, static_cast<size_t>(it - page.begin())};
  }

  // Enters the entry unless its key is there already.
  std::pair<const_iterator, bool> emplace(const Key& key, const Value& value) {
    if (pages_.empty()) {
      pages_.emplace_back().push_back({key, value});
      firsts_.push_back(key);
      ++size_;
      ++version_;
      return {begin(), true};
    }
    size_t p = PageFor(key);
    auto& page = pages_[p];
    auto it = LowerBound(page, key);
    if (it != page.end() && !(key < it->first)) return {{this, p, static_cast<size_t>(it - page.begin())}, false};
    const auto at = page.insert(it, value_type{key, value});  // may move the page's entries
    const size_t slot = static_cast<size_t>(at - page.begin());
    if (slot == 0) firsts_[p] = key;
    ++size_;
    ++version_;
    if (page.size() > kPageMax) {
      const size_t half = page.size() / 2;
      Split(p);
      if (slot >= half) return {{this, p + 1, slot - half}, true};
    }
    return {{this, p, slot}, true};
  }
  // As emplace; a hint of end() for a key above every key appends at once,
  // as a reader of keys in their order does.
  const_iterator emplace_hint(const_iterator hint, const Key& key, const Value& value) {
    if (hint == end() && !pages_.empty() && pages_.back().back().first < key && pages_.back().size() < kPageMax) {
      pages_.back().push_back({key, value});
      ++size_;
      ++version_;
      return {this, pages_.size() - 1, pages_.back().size() - 1};
    }
    return emplace(key, value).first;
  }

  // Removes the entry with `key`; gives the number removed (0 or 1).
  size_t erase(const Key& key) {
    const_iterator it = find(key);
    if (it == end()) return 0;
    auto& page = pages_[it.page_];
    page.erase(page.begin() + static_cast<std::ptrdiff_t>(it.slot_));
    --size_;
    ++version_;
    if (page.empty()) {
      pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(it.page_));
      firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(it.page_));
      return 1;
    }
    if (it.slot_ == 0) firsts_[it.page_] = page.front().first;
    if (page.size() < kPageMax / 4) MergeAround(it.page_);
    return 1;
  }

  // Moves the value entered under `from` to the key `to` (which must not be
  // there); false when `from` is not there.
  bool Rekey(const Key& from, const Key& to) {
    const_iterator it = find(from);
    if (it == end()) return false;
    const Value value = it->second;
    erase(from);
    emplace(to, value);
    return true;
  }

 private:
  using Page = std::vector<value_type>;

  static typename Page::const_iterator LowerBound(const Page& page, const Key& key) {
    return std::lower_bound(page.begin(), page.end(), key, [](const value_type& e, const Key& k) { return e.first < k; });
  }
  static typename Page::iterator LowerBound(Page& page, const Key& key) {
    return std::lower_bound(page.begin(), page.end(), key, [](const value_type& e, const Key& k) { return e.first < k; });
  }

  // The page whose range holds `key`: the last page whose first key is not
  // above it, or the first page.
  size_t PageFor(const Key& key) const {
    auto it = std::upper_bound(firsts_.begin(), firsts_.end(), key);
    return it == firsts_.begin() ? 0 : static_cast<size_t>(it - firsts_.begin()) - 1;
  }

  // An iterator at (page, slot), moved to the next page's start when slot is
  // past the page's end.
  const_iterator At(size_t page, size_t slot) const {
    if (slot == pages_[page].size()) return {this, page + 1, 0};
    return {this, page, slot};
  }

  // Halves a page that has grown past kPageMax.
  void Split(size_t p) {
    Page& full = pages_[p];
    Page upper(full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2), full.end());
    full.resize(full.size() / 2);
    firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(p + 1), upper.front().first);
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(p + 1), std::move(upper));
  }

  // Joins a page that has become small with a neighbour, when the two fit in
  // three quarters of a page, so that pages stay well filled.
  void MergeAround(size_t p) {
    auto fits = [this](size_t a) { return pages_[a].size() + pages_[a + 1].size() <= kPageMax * 3 / 4; };
    size_t left;
    if (p + 1 < pages_.size() && fits(p)) left = p;
    else if (p > 0 && fits(p - 1)) left = p - 1;
    else return;
    Page& into = pages_[left];
    Page& from = pages_[left + 1];
    into.insert(into.end(), from.begin(), from.end());
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(left + 1));
    firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(left + 1));
  }

  std::vector<Page> pages_;
  std::vector<Key> firsts_;  // the first key of each page
  size_t size_ = 0;
  uint64_t version_ = 0;
};

}  // namespace recstore::detail
