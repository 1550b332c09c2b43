#include "Trn_window/FreightLoading.h"

#include "TrnFreight/CargoDescription.h"
#include "TrnFreight/FileDefContent.h"
#include "TrnYards/SidingDescription.h"
#include "TrnYards/SidingRegistry.h"
#include "Se/o_base.h"
#include "qzlib/trace.h"
#include "qzlib/profile.h"
#include "wl/msgbox.h"
#include "wl/types.h"
#include "wl/uicp.h"

namespace {

void ShowDescriptionError(const std::string& text, const char* title) {
  wl::MessageBox(wl::kNoHandle, Cp1251ToUi(text).c_str(), Cp1251ToUi(title).c_str(), wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST | wl::MB_TASKMODAL);
}

}  // namespace

void LoadFreightDescriptions() {
  // The description files are also looked up beside the station files.
  SetDataFolder(MncFolder());
  {
    const CargoDescriptionReader cargo;
    if (cargo.Error()) ShowDescriptionError(*cargo.Error(), CargoDescriptionReader::kBoxTitle);
  }
  const SidingDescriptionReader sidings;
  for (const std::string& message : sidings.Messages())
    ShowDescriptionError(message, SidingDescriptionReader::kBoxTitle);
  // One trace line per registered siding: station, name, key (its last
  // character shown as "#" and the station number) and join object.
  for (const auto& [code, station] : SidingRegistry())
    for (const auto& [name, yard] : station.sidings) {
      const std::string& key = yard.sidingKey;
      const std::string join = o_base(static_cast<recstore::DbAddr>(yard.JoinObject())).BaseName();
      DebugTrace().Print("ПНП: " + std::to_string(code) + " \"" + name + "\" ключ " + key.substr(0, key.size() - 1) +
                             "#" + std::to_string(static_cast<uint8_t>(key.back())) + " объект " + join);
    }
}
