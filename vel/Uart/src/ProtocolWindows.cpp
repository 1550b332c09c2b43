#include "Uart/ProtocolWindows.h"

#include "wl/notavailable.h"

void RunProtocolViewer(wl::TWindow*, const char* viewerClass) { ShowNotAvailableYet(viewerClass); }

wl::TWindow* NewChannelProtocolList(const char*) {
  ShowNotAvailableYet("ZProtUart");
  return nullptr;
}
