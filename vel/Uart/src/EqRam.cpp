#include "Uart/EqRam.h"

#include <algorithm>

#include "qzlib/error.h"

void EqRam::Sort() {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const EqRamEntry& a, const EqRamEntry& b) { return a.hp < b.hp; });
  sorted = 1;
}

void EqRam::TakeMarked(std::vector<EqRamEntry>& out) {
  std::vector<EqRamEntry> kept;
  for (const EqRamEntry& e : entries) (e.mark == 254 ? out : kept).push_back(e);
  entries = std::move(kept);
}

void selectByHp(const EqRam& ram, std::vector<EqRamEntry>& out, int16_t hp) {
  if (!ram.sorted) SystemFailureAt("selectByHp - check", "Uart_EqRam", 10);
  out.clear();
  auto lo = std::lower_bound(ram.entries.begin(), ram.entries.end(), hp,
                             [](const EqRamEntry& e, int16_t key) { return e.hp < key; });
  for (auto it = lo; it != ram.entries.end() && it->hp == hp; ++it)
    if (it->bit < 0xF0F0) out.push_back(*it);
}

TsAddress UartObjectTsAddress(const EqRam* ram, uint16_t subscriber, uint8_t group, uint8_t start, int bits,
                              int16_t hp) {
  if (group == 255 && start == 255) return {};
  if (bits != 1 && bits != 2) SystemFailureAt("A", "Uart_bit", 541);
  if (!ram || ram->empty())
    return {subscriber, static_cast<uint16_t>(64 * group + start + bits - 1)};
  std::vector<EqRamEntry> found;
  selectByHp(*ram, found, hp);
  if (found.empty() || found[0].mark != 255) return {};
  if (bits - found[0].ordinal == 1) return {found[0].subscriber, found[0].bit};
  if (found.size() > 1 && bits - found[1].ordinal == 1) return {found[1].subscriber, found[1].bit};
  return {};
}

std::vector<uint32_t> UartChangeReport::Step(const uint8_t* image, uint32_t count) {
  std::vector<uint32_t> changed;
  if (!started_) {
    started_ = true;
    copy_.assign(image, image + count);
    return changed;
  }
  if (copy_.size() < count) copy_.resize(count, 255);
  for (uint32_t i = 0; i < count; ++i)
    if (image[i] != copy_[i]) {
      changed.push_back(i);
      copy_[i] = image[i];
    }
  return changed;
}
