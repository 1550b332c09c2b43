#include "Trn_window/FreightLoading.h"

#include "TrnFreight/CargoDescription.h"
#include "TrnFreight/FileDefContent.h"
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
}
