#pragma once
// Wagons: the working view `CCar` of one WAG_REC member of a unit's WL_SET,
// behind the base `CBaseCar` that wagons and locomotives share, and the two
// text forms through which wagons come from a lesson's unit file: the wagon
// line and the additional-description line that binds a wagon to its
// decoder on the physical layout.
//
// Record-store errors never raise here: a constructor leaves the view
// unbound, Read and Write answer false.
#include <cstdint>
#include <string>
#include <string_view>

#include "recstore/schema.h"

#pragma pack(push, 1)
// What the layout driver sends to a member's coupler decoder: the decoder
// address, whether the function is switched on, the function number.
struct CouplerSwitch {
  int16_t address;
  uint8_t switchOn;
  int32_t function;
};
#pragma pack(pop)
static_assert(sizeof(CouplerSwitch) == 7);

class CBaseCar {
 public:
  CBaseCar() = default;
  explicit CBaseCar(recstore::DbAddr at) : address(at) {}
  virtual ~CBaseCar() = default;

  // Bit 0x02 of the member's flag byte (the member marked for uncoupling).
  virtual bool IsMarked() const = 0;
  // Sets or clears the mark and writes the record back; the write's answer.
  virtual bool SetMarked(bool on) = 0;
  // The coupler command of the front (true) or rear end.
  virtual void CouplerCommand(CouplerSwitch& out, bool frontEnd) const = 0;
  // The bound record made current and written back, or read (the record
  // type must be the member's own); false when unbound or on a store error.
  virtual bool Write() = 0;
  virtual bool Read() = 0;
  // The member's decoder address on the physical layout.
  virtual uint16_t DccAddress() const = 0;

  recstore::DbAddr address = 0;  // 0 = unbound
};

class CCar : public CBaseCar, public recstore::WagRec {
 public:
  // The cleared view (Init).
  CCar();
  // Bound to the wagon at the address and read; the cleared view when it
  // cannot be read.
  explicit CCar(recstore::DbAddr at);
  // The first wagon with that number (key NOMER_WAG); unbound when none.
  static CCar FindByNumber(int32_t number);

  recstore::WagRec& Record() { return *this; }
  const recstore::WagRec& Record() const { return *this; }

  bool IsMarked() const override { return (HREN_WAG & 0x02) != 0; }
  bool SetMarked(bool on) override;
  void CouplerCommand(CouplerSwitch& out, bool frontEnd) const override;
  bool Write() override;
  bool Read() override;
  uint16_t DccAddress() const override { return static_cast<uint16_t>(DCC_ADDR & 0xFFFF); }
  bool HasDirection() const { return DIR_WAG != 0; }

  // Unbound, the image cleared, coupler direction front, couplers 1 and 2.
  void Init();
  // The brake-shoe flag (0x01) in the copy.
  void SetBrakeShoe() { HREN_WAG = static_cast<char>(HREN_WAG | 0x01); }
  bool HasBrakeShoe() const { return (HREN_WAG & 0x01) != 0; }
  // False only for a special mark 3 (out of gauge) whose remark does not
  // begin with the letter H or Н/н that describes it.
  bool OutOfGaugeDescribed() const;

  // Fills the view from a wagon line (the record is not written): the
  // number, then the fields separated by "," or "/", then an optional
  // length, the word "башмак" and a remark. Missing fields count as 0.
  // A value outside its field's range or a remark longer than its field
  // is refused: the answer is the error text, empty when the line is good.
  std::string ParseLine(std::string_view line);
  // "+number sep decoder sep direction sep front/rear": binds the wagon of
  // that number to its decoder and writes it. The answer is empty, or the
  // format error, or the text that the wagon is not described.
  static std::string ApplyAdditionalDescription(std::string_view line);
};

// Numbers of the lesson texts: a decimal token (an optional sign, then
// digits; anything else ends the number) and whether it lies in [low, high]
// when it is there at all. An empty or non-numeric token is 0.
struct LessonNumber {
  int64_t value = 0;
  bool inRange = true;
};
LessonNumber ReadLessonNumber(std::string_view token, int64_t low, int64_t high);
