#include "Uart/TsImage.h"

#include <algorithm>

#include "Uart/DcBase.h"
#include "qzlib/crc.h"

namespace {
bool HasVariant(uint8_t v) { return v != 254 && v != 255; }

// The 20 bits of `s` (72 bits, little-endian bytes) from bit `from`.
uint32_t Bits20(const uint8_t* s, int from) {
  uint32_t v = 0;
  for (int i = 0; i < 20; ++i) {
    const int bit = from + i;
    if (s[bit / 8] >> (bit % 8) & 1) v |= 1u << i;
  }
  return v;
}

void PutGroup(uint8_t* image, int block, int group, uint32_t bits) {
  const uint32_t g = 2 * bits + 0x200001u;
  uint8_t* p = image + block * kTsImageGroups * 3 + group * 3;
  p[0] = static_cast<uint8_t>(g);
  p[1] = static_cast<uint8_t>(g >> 8);
  p[2] = static_cast<uint8_t>(g >> 16);
}
}  // namespace

void UartTsImageSend(DC_base& c, TsImageTables& tables, uint32_t now) {
  if (now - c.tsImageTime < 2 * c.timing3) return;
  c.tsImageTime = now;
  uint8_t image[kTsImageSize] = {};
  for (int b = c.abonFirst; b <= c.abonLast && b < c.abonFirst + 4; ++b) {
    const int block = b - c.abonFirst;
    int32_t bitCount = 0;
    std::vector<TsImageField> fields;
    if (!tables.Fields(b + 1, bitCount, fields) || bitCount < 0) continue;
    int lowest = 255, highest = -1;
    for (const TsImageField& f : fields) {
      if (!HasVariant(f.variant)) continue;
      lowest = std::min<int>(lowest, f.variant);
      highest = std::max<int>(highest, f.variant);
    }
    uint32_t& counter = c.variantCounters[block];
    ++counter;
    if (counter > static_cast<uint32_t>(highest < 0 ? 255 : highest)) counter = static_cast<uint32_t>(lowest);

    // The bits in the order they are received: bit 0 the top bit of byte 0.
    std::vector<uint8_t> bits(static_cast<size_t>((bitCount + 7) / 8 + 10), 0);
    for (const TsImageField& f : fields) {
      if (HasVariant(f.variant) && f.variant != counter) continue;
      if (f.bit < 0 || f.bit >= bitCount || !f.value) continue;
      bits[static_cast<size_t>(f.bit / 8)] |= static_cast<uint8_t>(0x80u >> (f.bit % 8));
    }
    int groups = 0;
    for (size_t at = 0; bits.size() - at > 8 && groups < kTsImageGroups; at += 8) {
      uint8_t s[9];
      for (int i = 0; i < 9; ++i) s[i] = BitReverse8(bits[at + static_cast<size_t>(i)]);
      PutGroup(image, block, groups++, Bits20(s, 0));
      if (groups < kTsImageGroups) PutGroup(image, block, groups++, Bits20(s, 20));
      if (groups < kTsImageGroups) PutGroup(image, block, groups++, Bits20(s, 40));
    }
  }
  c.Encode(0, 4, image, kTsImageSize);
}
