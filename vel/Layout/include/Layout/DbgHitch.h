#pragma once
// The uncoupling debug sheet of a LocoNet layout: the operator describes a
// train (the locomotive and up to six wagons, each with the decoder address
// and the two F1-F4 uncoupling commands of its ends) and fires an uncoupling
// at a place between two vehicles. The locomotive gets its direction and
// speed, the two decoders beside the place their uncoupling bits, and a
// one-second timer clears F1-F4 of both again. The sheet is modeless and
// belongs to the window that opened it; it sends LocoNet commands and
// changes nothing of the model.
#include <cstdint>
#include <memory>

#include "wl/propertypagelng.h"
#include "wl/propsheet.h"

// The information page: the direction choice and the train's rows.
class TInfoHitch : public TPropertyPageLng {
 public:
  static constexpr unsigned kTemplateId = 171;
  static constexpr int kRows = 7;  // row 0 the locomotive, 1..6 the wagons
  // The direction choice's radio buttons (choice 0 and 1).
  static constexpr int kDirection0 = 1001;
  static constexpr int kDirection1 = 1002;
  // Per row: the first command, the second command, the address.
  struct RowIds {
    int first, second, address;
  };
  static const RowIds kRowIds[kRows];

  TInfoHitch();
  void SetupWindow() override;

  // 0 or 1: which direction radio is checked.
  int DirectionChoice() const;
  // The row's address: the whole decimal number of its edit, 0 when empty,
  // -1 when the text is not a whole number.
  long RowAddress(int row) const;
  // The number chosen in the row's first or second command box, 0 when
  // none, as the F1-F4 pattern (n & 0x0F).
  uint8_t RowCommand(int row, bool second) const;
};

// The uncoupling page: the speed, the vehicles between the places, the
// place, and the two buttons that fire the uncoupling.
class TActHitch : public TPropertyPageLng {
 public:
  static constexpr unsigned kTemplateId = 172;
  static constexpr int kSpeed = 105;
  static constexpr int kVehicles = 6;
  static const int kVehicleIds[kVehicles];
  static constexpr int kPlaces = 7;
  static const int kPlaceIds[kPlaces];
  static constexpr int kUncoupleForward = 156;  // flag 1
  static constexpr int kUncoupleBackward = 155;  // flag 0
  static constexpr unsigned kTimerId = 1;
  static constexpr unsigned kTimerMs = 1000;

  explicit TActHitch(TInfoHitch& info);
  void SetupWindow() override;
  void CleanupWindow() override;
  void EvTimer(unsigned timerId) override;

  // Checks the two pages' entries and starts an uncoupling; a wrong entry
  // is told in a box and nothing is sent. Ignored while one runs.
  void Uncouple(int flag);
  bool Running() const { return running_; }
  uint8_t FirstDecoder() const { return first_; }
  uint8_t SecondDecoder() const { return second_; }

  DECLARE_RESPONSE_TABLE(TActHitch)

 private:
  void CmForward() { Uncouple(1); }
  void CmBackward() { Uncouple(0); }
  // The timer's work: the F1-F4 clear of both decoders.
  void EndUncoupling();

  TInfoHitch& info_;
  bool running_ = false;
  uint8_t first_ = 0, second_ = 0;
};

// The pages live in a base that the sheet's own base outlives, so that the
// sheet lets go of them before they go.
struct TDbgHitchPages {
  TDbgHitchPages();
  std::unique_ptr<TInfoHitch> info;
  std::unique_ptr<TActHitch> act;
};

class TDbgHitch : private TDbgHitchPages, public wl::TPropertySheet {
 public:
  explicit TDbgHitch(wl::TWindow* parent);
  TInfoHitch& Info() { return *info; }
  TActHitch& Act() { return *act; }
};

// The error box of the sheet's checks.
inline constexpr const char* kDbgHitchCaption = "Отладка расцепа";
