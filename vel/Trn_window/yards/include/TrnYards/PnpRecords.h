#pragma once
// The record-store side of a cargo yard: every yard track keeps the wagons
// and locomotives standing on it as members of one unit record (`PE_REC` of
// unit type 12, a pseudo-consist, key `USLNR_PE` 0 and the siding key in
// `INDEX_PE`); `PnpUnit` holds one such record, `PnpWagon` one wagon of a
// yard with the freight marks in `HREN_WAG`. Both act on the record store of
// the workstation that owns the model, under the model lock.
//
// A record the store cannot read, a state byte no operation writes or a
// wagon that is not where a step expects it are states stored data can
// reach: each is logged with the record's address and the step refused.
#include <cstdint>
#include <string>
#include <vector>

#include "recstore/schema.h"

class TPathYard;
class TDescrShipYard;

// Track kinds of a pseudo-consist (`PH_PE`).
inline constexpr int32_t kTrackFront = 1;
inline constexpr int32_t kTrackExhibit = 2;
inline constexpr char kPseudoConsistType = 12;
// The longest siding key a pseudo-consist's `INDEX_PE` holds.
inline constexpr size_t kPseudoConsistKeyLength = 14;

// Member kinds of a unit's wagon set.
enum class MemberKind { All = 0, Locomotives = 1, Wagons = 2 };

class PnpWagon {
 public:
  PnpWagon() = default;
  // Reads the wagon; a record that is no readable wagon gives an all-zero
  // holder (address 0).
  explicit PnpWagon(int32_t address);

  bool Valid() const { return address != 0; }
  // The pseudo-consist the wagon is a member of (0: none).
  int32_t Owner();
  bool Save();
  // Task mark (high nibble of `HREN_WAG`) and cargo state (low nibble).
  // A state byte above 0x2F is no state: -1, logged.
  int32_t Mark() const;
  int32_t State() const;
  // First digit of the eight-digit wagon number.
  int32_t WagonType() const;
  int32_t Target() const;
  int32_t EndTime() const;
  bool Loaded() const;

  // The previous mark (-1: refused). 0 clears; 1 and 2 are set only while
  // the cargo state is 0 or 3. The record is written in either case.
  int32_t SetMark(int32_t mark);
  // SetMark, then the operation time unless the wagon is loading or
  // unloading.
  bool SetMarkAndTime(int32_t mark, int32_t time);
  // State 0 also clears the task mark and the station of the last cargo
  // operation; state 3 sets the load by the operation it ends.
  bool SetState(int32_t state);
  // Refused for the wagon's own pseudo-consist.
  bool SetTarget(int32_t pseudoConsist);
  // Target, operation time and task mark cleared; the cargo state stays.
  bool ClearTask();
  // The position in a pseudo-consist that took it over from a train: state
  // 3 when it comes back to the station of its last cargo operation.
  bool RenumberOnArrival(int32_t position, int32_t stationCode);
  // Renumbered into a consist that leaves the siding: marks, target and
  // operation time cleared.
  bool Renumber(int32_t position);
  // Remaining seconds of the operation time and back (saved games).
  bool EndTimeToRemaining();
  bool EndTimeToAbsolute();
  // The wagon (mark 2) leaves its pseudo-consist for its target; on a
  // front that admits its type its cargo operation starts and a one-shot
  // task ends it after the front's time.
  bool MoveToTarget();

  recstore::WagRec record{};
  int32_t address = 0;
  int32_t owner = 0;
};

// The timer callback of a cargo operation (the wagon's record address):
// the load and consignment change, the front is told.
void CompleteCargoOperation(int32_t wagonAddress);
// A one-shot task ends the wagon's cargo operation after that many seconds
// (at least 1).
void QueueCargoOperationEnd(int32_t wagonAddress, int32_t seconds);

// One locomotive of a yard track: its record and address. A record that is
// no readable locomotive gives an all-zero holder (address 0).
class PnpLocomotive {
 public:
  PnpLocomotive() = default;
  explicit PnpLocomotive(int32_t address);
  bool Valid() const { return address != 0; }
  int32_t Number() const;

  recstore::LokRec record{};
  int32_t address = 0;
};

class PnpUnit {
 public:
  PnpUnit() = default;
  // Reads the unit; a record that cannot be read leaves an empty
  // pseudo-consist with the address.
  explicit PnpUnit(int32_t address);
  // The pseudo-consist of the siding's track of that number and kind, made
  // when there is none; without a record (address 0) for a siding that is
  // not described or a key longer than 14 characters.
  static PnpUnit FindOrCreate(const std::string& sidingKey, int32_t number, int32_t kind);
  // The record of that siding, number and kind, or 0.
  static int32_t Find(const std::string& sidingKey, int32_t number, int32_t kind);

  bool Valid() const { return address != 0; }
  int32_t TrackKind() const;
  int32_t TrackNumber() const;
  std::string SidingKey() const;
  // Clears the key; true with the key written only for a described siding
  // of exactly that key of at most 14 characters.
  bool SetSidingKey(const std::string& key);
  int32_t Locomotives() const;
  // The station code of the siding's station (the key's last character).
  int32_t StationCode() const;
  // The yard track that holds this pseudo-consist, or none.
  TPathYard* Track() const;
  TDescrShipYard* Yard() const;
  // Member addresses in set order.
  std::vector<int32_t> Members(MemberKind kind) const;

  bool Save();
  // Appends the wagon when its target is this unit and it has no owner.
  bool AddWagon(PnpWagon& wagon);
  bool RemoveMember(int32_t member);
  // Removes the wagon and closes the gap in the positions.
  bool RemoveWagon(PnpWagon& wagon);
  // Takes every member of the other unit: its wagons renumbered after this
  // unit's as arrivals, each selected for the first front that admits its
  // type while that front has a place. The wagons taken, in their order.
  std::vector<int32_t> TakeOver(int32_t otherUnit);
  // A new unit record from that image, off every track and without
  // members, for a consist that leaves the siding; no record when the store
  // makes none.
  static PnpUnit NewConsist(const recstore::PeRec& image);
  // Appends the record (a locomotive or a wagon) at the end of the set.
  bool ConnectMember(int32_t member);
  // The consist becomes a train entering the station's track at the
  // object: wagons renumbered from 1 without their freight marks, its
  // length from its members, head and tail times at its speed (`KODF_PE`)
  // and its movement events set. Refused (false, logged, nothing changed)
  // for a speed of 0 or below or a unit without a record.
  bool ReleaseAsTrain(int32_t trackObject);

  recstore::PeRec record{};
  int32_t address = 0;

 private:
  void MakeEmptyPseudoConsist();
};

// A pupil may write a wagon's record (remote procedure 103) only to mark it
// for the yard's work: a `WAG_REC` image of a wagon that is a member of a
// siding's pseudo-consist, which differs from the stored record in nothing
// but the task mark (the high half of `HREN_WAG`, 0 to 2) and
// `WAY_DEST_WAG`. The siding's station number (its key's last byte) for
// such a write, the station whose control the write needs; 0 for any
// other, which no peer may make.
int32_t StationOfYardWagonMarkWrite(int32_t address, int32_t size, const char* image);
