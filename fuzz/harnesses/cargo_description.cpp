// Any bytes as the cargo description file: the reading ends with the whole
// catalogue or with one error message, and what it took stays within the
// file's rules (one-digit wagon and front types, a front admitting only
// positive wagon types, four-digit consignees, five-digit cargos).
#include <cstddef>
#include <cstdint>

#include "TrnFreight/CargoCatalogue.h"
#include "TrnFreight/CargoDescription.h"
#include "fuzz_support.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path dir = fuzz_support::FreshFolder("cargo_description");
  fuzz_support::WriteInput(dir / "pnp_vv.qzm", data, size);
  CargoCatalogue() = CargoCatalogueData{};
  const CargoDescriptionReader reader(plat::FromUtf8((dir / "pnp_vv.qzm").string()));
  FUZZ_CHECK(!reader.Error() || !reader.Error()->empty());
  const CargoCatalogueData& c = CargoCatalogue();
  for (const WagonKind& kind : c.kinds) {
    FUZZ_CHECK(kind.type >= 0 && kind.type <= 9);
    for (const Cargo& cargo : kind.cargos) FUZZ_CHECK(cargo.code >= 0 && cargo.code <= 99999);
  }
  for (const auto& [code, front] : c.fronts) {
    FUZZ_CHECK(code >= 0 && code <= 9);
    for (int32_t type : front.wagonTypes) FUZZ_CHECK(type > 0);
  }
  for (const auto& [code, name] : c.consignees) FUZZ_CHECK(code >= 0 && code <= 9999);
  return 0;
}
