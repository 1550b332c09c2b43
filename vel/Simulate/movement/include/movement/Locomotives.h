#pragma once
// Locomotives: the working view `CLok` of one LOK_REC member of a unit's
// WL_SET (its crews are the members of the LBR_SET it owns), the
// locomotive line of a lesson's unit file with its checks, and the table of
// series that gives the traction of a unit.
#include <cstdint>
#include <string>
#include <string_view>

#include "movement/Wagons.h"
#include "recstore/schema.h"

// POD_LOK of a locomotive whose kind of use is not described.
inline constexpr int16_t kLokUseNotDescribed = 250;

class CLok : public CBaseCar, public recstore::LokRec {
 public:
  CLok();
  // Bound to the locomotive at the address and read; the cleared view when
  // it cannot be read.
  explicit CLok(recstore::DbAddr at);

  recstore::LokRec& Record() { return *this; }
  const recstore::LokRec& Record() const { return *this; }

  bool IsMarked() const override { return (HREN_LOK & 0x02) != 0; }
  bool SetMarked(bool on) override;
  void CouplerCommand(CouplerSwitch& out, bool frontEnd) const override;
  bool Write() override;
  bool Read() override;
  // The locomotive's number is its decoder address on the layout.
  uint16_t DccAddress() const override { return static_cast<uint16_t>(NOMER_LOK & 0xFFFF); }

  // Unbound, number 0, texts cleared, kind of use not described, couplers
  // 1 and 2.
  void Init();
  // The PE_REC address of the unit whose WL_SET holds the locomotive; 0 for
  // an unbound view or a locomotive of no unit. Leaves the locomotive's
  // owner as the store's current record.
  recstore::DbAddr OwnerTrain() const;

  // The field setters of the locomotive line; each answers whether the
  // field is now non-empty (non-zero). A text longer than its field or a
  // number outside its range is refused (false, the field as cleared).
  bool SetNumber(std::string_view token);
  bool SetSeries(std::string_view token);
  bool SetUse(std::string_view token);
  bool SetDepot(std::string_view token);
  bool SetRailway(std::string_view token);
  // No token: the default locomotive length of the simulation parameters.
  bool SetLength(std::string_view token, bool present);
  // "front/rear"; no token keeps 1 and 2.
  bool SetCouplers(std::string_view token, bool present);

  // Fills the view from a locomotive line "number,series,use,depot,railway
  // [,length[,front/rear]]" (the record is not written); the first failing
  // check's text, or empty.
  std::string ParseDescription(std::string_view line);

  // The traction value of the series; 126 for a series not in the table.
  double SeriesTraction() const;
  // Whether the first locomotive with that number has a direction on the
  // layout; false when there is none.
  static bool DirectionByNumber(int32_t number);
};
