// The train graph's warnings exchange file as its import reads it, for both
// selections: every section taken is a kind-1 warning of the selection
// asked for, with a number, places and limits that are not negative and
// texts within their fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "HemWindow/HemWarningsFile.h"
#include "fuzz_support.h"
#include "qzlib/GameSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameSlots game;
  game.Install();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const int32_t selection : {1, 2}) {
    for (const HemImportedWarning& w : HemWarningsParse(bytes, selection)) {
      const WarningRecord& r = w.record;
      const int32_t vpas = r.Vpas, vgr = r.Vgr, vels = r.Vels, one = r.EsrOne, two = r.EsrTwo;
      const uint16_t id = r.Id;
      const bool limited = vpas > 0 || vgr > 0 || vels > 0;
      FUZZ_CHECK(r.Type == 1 && id != 0);
      FUZZ_CHECK(vpas >= 0 && vgr >= 0 && vels >= 0 && one >= 0 && two >= 0);
      FUZZ_CHECK(limited == (selection == 1));
      FUZZ_CHECK(w.comment.size() <= 100);
      FUZZ_CHECK(strnlen(r.ObjName, sizeof r.ObjName) < sizeof r.ObjName);
      FUZZ_CHECK(strnlen(r.IndexPE, sizeof r.IndexPE) < sizeof r.IndexPE);
    }
  }
  return 0;
}
