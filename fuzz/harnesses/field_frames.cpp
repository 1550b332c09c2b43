// Any bytes as a received message of the field (the first byte picks the
// road: tk frame through the link watch, Trakt frame, an outside trainer's
// Trakt command, Dialog frame), handed to its handler over a small model
// memory and telesignal tables: no handler reads past the message or
// writes past the memory, and the link watch's records stay in their states.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Uart/DialogTrans.h"
#include "Uart/LinkWatch.h"
#include "Uart/TraktFrames.h"
#include "fuzz_support.h"
#include "qzlib/profile.h"

namespace {
void SetUpOnce() {
  static const bool done = [] {
    const std::filesystem::path dir = fuzz_support::FreshFolder("field_frames");
    fuzz_support::WriteInput(dir / "ambrin.ini",
               std::string("[настройка]\r\n[Тракт]\r\nадресКП_1=0x0100\r\nАдрес_ЛП_1=0x0001\r\n"
                           "Адрес_ЛП_2=0x0002,1 Extra+1\r\n[Диалог-Транс]\r\nКруг_1=3,5,x\r\n"));
    ProfileSetFile((dir / "ambrin.ini").string().c_str());
    return true;
  }();
  (void)done;
}

void Tables() {
  UartTsReset();
  UartTelesignals& ts = UartTs();
  ts.groups.assign(2, UartGroupEntry{});
  ts.groups[1] = UartGroupEntry{0, 0, kTsUnbounded};
  for (uint16_t s : {1, 2, 6}) {
    TsTable& t = ts.Open(s);
    t.AddInterval(0, 120);
    for (int32_t bit = 0; bit < 120; ++bit) {
      TsBinding& b = *t.intervals[0].Binding(bit);
      b.object = static_cast<uint16_t>(1 + bit % 7);
      b.mask = static_cast<uint8_t>(0x80 >> (bit % 8));
      b.rotation = static_cast<uint8_t>((24 - bit % 8 - 1) % 8);
    }
  }
  UartWatchRecord r;
  r.subscriber = 0;
  r.station = 1;
  r.firstObject = 1;
  r.lastObject = 7;
  r.expectedBits = 32;
  UartLinkWatchInstall({r});
  UartLinkWatchOptions().watchOn = true;
  UartLinkWatchOptions().visible = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size - 1 > static_cast<size_t>(kIoBufferSize)) return 0;
  SetUpOnce();
  Tables();
  std::vector<uint8_t> memory(8, 0);
  const UartImage image(memory.data(), static_cast<uint32_t>(memory.size()));
  IO_tstamp_buffer m;
  const uint8_t road = data[0] & 3;
  const uint8_t kinds[4] = {1, 9, 9, 10};
  if (size > 1) m.fill(kinds[road], data + 1, static_cast<int>(size - 1), data[0] >> 2);
  switch (road) {
    case 0: UartLinkWatchEntry(m, image); break;
    case 1: TraktFrameHandler(m, image); break;
    case 2: TraktCMD(m); break;
    default: DialogTransSender::Instance(); DialogFrameHandler(m, image); break;
  }
  UartLinkWatchStep(image, 1000);
  for (const UartWatchRecord& r : UartLinkWatchRecords()) {
    FUZZ_CHECK(r.state >= kLinkNone && r.state <= kLinkOk);
    FUZZ_CHECK(UartLinkBitsSet(r) <= kLinkReceivedBits);
  }
  FUZZ_CHECK(UartLinkSavedCopy().size() <= memory.size());
  return 0;
}
