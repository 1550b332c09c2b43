// The protocol converters come with their own work; until then every kind
// is a converter without a protocol, which takes everything and sends
// nothing.
#include <new>

#include "Uart/DcBase.h"
#include "Uart/ProtocolConverters.h"

DC_base* CreateProtocolConverter(uint8_t kind, const ChannelDescription& description, bool) {
  return new (std::nothrow) DC_stub(description, kind);
}
