// The protocol converters of the kinds built so far (tk, skps, TS_don,
// keyboard, Neva, Chdc, Trakt, Dialog and Neman); every other kind, until
// its own comes, is a converter without a protocol, which takes everything
// and sends nothing.
#include <new>

#include "Uart/DcBase.h"
#include "Uart/DcDialog.h"
#include "Uart/DcDon.h"
#include "Uart/DcNeman.h"
#include "Uart/DcTk.h"
#include "Uart/DcTrakt.h"
#include "Uart/DcNeva.h"
#include "Uart/ProtocolConverters.h"

DC_base* CreateProtocolConverter(uint8_t kind, const ChannelDescription& description, bool externalTrainer) {
  switch (kind) {
    case 1: return new (std::nothrow) DC_tk(description);
    case 2: return new (std::nothrow) DC_TS_don(description);
    case 3: return new (std::nothrow) DC_KB_don(description);
    case 4: return new (std::nothrow) DC_Neva(description, externalTrainer);
    case 5: return new (std::nothrow) DC_Chdc(description);
    case 6: return new (std::nothrow) DC_skps(description);
    case 9: return new (std::nothrow) DC_Trakt(description, externalTrainer);
    case 10: return new (std::nothrow) DC_Dialog(description);
    case 12: return new (std::nothrow) DC_Neman(description);
    default: return new (std::nothrow) DC_stub(description, kind);
  }
}
