// Any bytes as a panel-table channel's received stream: every frame handed
// to the model is 1..20 bytes; a valid one is then given to the Tarnix
// input modules as the exchange step does, which read only the bytes it
// holds; an abort leaves nothing being received.
#include <cstddef>
#include <cstdint>

#include "Layout/PanelDevices.h"
#include "Uart/DcPult.h"
#include "Uart/IoManager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IO_manager& pool = IO_manager::Instance();
  if (pool.Limit() == 0) pool.AddChannels(1);
  // One input module (number 20, address 16) with a button, so that the
  // answers reach a module's image and its button.
  PanelDevices& devices = *kPanelDevicesSlot;
  devices.Clear();
  PanelItem item;
  size_t at = 0;
  const std::string line = "кнопка:20.1.2";
  NextPanelItem(line, at, 3, item);
  FUZZ_CHECK(CreatePanelDeviceElement(3, "x", item, false) != nullptr);
  ChannelDescription d;
  DC_pult c(d);
  for (size_t i = 0; i < size; ++i) {
    c.PutByte(data[i]);
    while (IO_tstamp_buffer* got = pool.TakeReceived()) {
      FUZZ_CHECK(got->length >= 1 && got->length <= kPanelFrameMax);
      const PanelFrame f = PanelFrame::FromBuffer(*got);
      if (f.IsValid()) TarnixInputFrame(f);
      pool.Free(got);
    }
  }
  c.Abort();
  devices.Clear();
  return 0;
}
