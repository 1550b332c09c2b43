#pragma once
// The yards of the simulation: groups of track sections where a unit that
// reaches the end of its run is handled by the yard instead of simply
// stopping. A locomotive depot (kind 1) takes a lone locomotive off the
// track, a hump (kind 4) takes cuts of wagons into its sorting park, a cargo
// yard (kind 5) works its siding. Every yard object of every kind is filed
// in one process-wide list in the order of creation; the movement code asks
// that list at the ends of the track.
//
// The depots come from the lesson's depots-and-sidings file ([вводные]
// "файл_дп_и_пп"), the humps from the hump-yard description, the cargo
// yards from the freight points. Everything here runs under the model lock.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "recstore/schema.h"

class CPe;
namespace qz {
class ByteReader;
class ByteWriter;
}  // namespace qz

// Yard kinds.
inline constexpr int32_t kYardLocomotiveDepot = 1;
inline constexpr int32_t kYardHump = 4;
inline constexpr int32_t kYardCargo = 5;
inline constexpr int32_t kYardKindMax = 5;

// The base of every yard: its name, kind and track sections. A yard filed
// in the yard list leaves it when it is destroyed; copies are not filed.
class Twilight {
 public:
  Twilight() = default;
  Twilight(std::string_view name, int32_t kind);
  Twilight(const Twilight& other) = default;
  Twilight& operator=(const Twilight& other) = default;
  virtual ~Twilight();

  // A unit tries to enter (section: where it stands, or 0); true when taken in.
  virtual bool EnterYard(int32_t unit, int32_t section);
  // A unit leaves the yard to the station onto the section.
  virtual bool LeaveYard(int32_t unit, int32_t section);

  // The name cut to 35 bytes, zero-padded (no terminator at 35 or more).
  void SetName(std::string_view text);
  std::string Name() const;
  void SetKind(int32_t kind) { YardNumber = kind; }
  void AddSection(int32_t address) { Members.push_back(address); }
  bool HasSection(int32_t address) const;
  // The state of a station object of the yard: 0 none or no track section,
  // 4 faulty, 2 a unit stands on it, 1 free. A yard lets a unit out only
  // onto a free object.
  static int32_t MemberState(int32_t object);
  // Name and kind of the other, and its sections appended to these.
  void Assign(const Twilight& other);

  // State form: the 35 name bytes, the kind, the count and the addresses.
  void SaveState(qz::ByteWriter& out) const;
  // False when the state is cut short or its count cannot be there.
  bool LoadState(qz::ByteReader& in);

  char YardName[35] = {};
  int32_t YardNumber = 0;
  std::vector<int32_t> Members;
};

// The process-wide list of yards, in the order of filing.
std::vector<Twilight*>& YardList();
// Files the yard once (a yard already filed keeps its place).
void FileYard(Twilight* yard);
void UnfileYard(const Twilight* yard);
// The first yard of the list whose sections hold the section; none for 0.
Twilight* FindYardBySection(int32_t section);

// A locomotive depot: a lone locomotive runs in, vanishes from the track,
// waits and is later sent out onto one of the depot's tracks.
class LocomotiveYard : public Twilight {
 public:
  LocomotiveYard() : Twilight({}, kYardLocomotiveDepot) {}
  LocomotiveYard(std::string_view name, int32_t capacity, int32_t standCount, int32_t seconds);

  bool EnterYard(int32_t unit, int32_t section) override;
  bool LeaveYard(int32_t unit, int32_t section) override;
  // The unit out of the unit list, the others keeping their order.
  bool RemoveUnit(int32_t unit);
  // The unit at the position, 0 beyond the end.
  int32_t UnitAt(size_t index) const { return index < Units.size() ? Units[index] : 0; }

  int32_t Capacity = 0;
  int32_t StandCount = 0;
  int32_t TimeValue = 0;        // seconds
  std::vector<uint8_t> Stands;  // 0 free, 1 taken
  std::vector<int32_t> Units;   // PE_REC of every locomotive in the depot, in order of arrival
};

struct DepotRecord;
// The depot's information record (624 bytes): name, capacity, stand count,
// time value and the full names of its tracks, each with its zero, closed
// by an empty name; a name that would not fit with the closing one ends the
// list.
void FillYardInfo(DepotRecord& record, const LocomotiveYard& yard);
// The depot that holds the unit at the address; none for 0.
LocomotiveYard* DepotOfUnit(int32_t unit);
// The depot one of whose tracks is the section at the address; none for 0.
LocomotiveYard* DepotOfTrack(int32_t track);
// The depot of that name; none when no depot has it.
LocomotiveYard* DepotByName(std::string_view name);

// Tells the pupils that the yard changed: to every pupil who may view a
// station of the yard's tracks (or of an object sharing a track's state
// byte) goes the depot-change message 'l', the yard's 35 name bytes and
// that station's ESR code, so that their depot dialogs read the yard again;
// this workstation's own depot dialogs refill on the same notice.
void NotifyYardChanged(const Twilight& yard);

// A lone locomotive that the depot has room for (no change made).
bool CanEnterYard(const LocomotiveYard& yard, int32_t unit);
// The first yard of that exact name: when it is a depot, it takes the unit.
bool EnterYardByName(std::string_view name, int32_t unit);
// The depots of the list (kind 1), in list order.
std::vector<LocomotiveYard*> LocomotiveYards();
// Destroys every depot (a new lesson, a restored game).
void ClearLocomotiveYards();

// ---- The depots-and-sidings file ----
// Reads the file that [вводные] "файл_дп_и_пп" names (the loading pass's
// depots step, when the simulation owns the model); nothing for an empty
// value or a missing file.
void LoadDepotsFromSettings();
// Reads the file at the path; false when it cannot be opened.
bool LoadDepotsFile(const std::string& path);
// One line "d:STATION,NAME,CAPACITY,STANDS,MINUTES,SECTION,...", blanks and
// tabs removed. Lines of another kind, a number not above 0 or a section
// that does not exist leave the line out (false). A depot of the same name
// takes the new data in place of a second depot of that name.
bool LoadDepotLine(std::string_view line);

// ---- The saved game's block of depots ----
void WriteYards(qz::ByteWriter& out);
// Reads the block's depots into the list; a depot of the same name that the
// depots file made is replaced. All are read before any is placed: false,
// and the list as it was, when one cannot be read.
bool ReadYards(qz::ByteReader& in);
// Reads the block as ReadYards does and places nothing.
bool CheckYards(qz::ByteReader& in);

// ---- Cargo yards ----
// The state of a section of a cargo yard: 0 for none or an object that is
// no track, 4 when its object is faulty, 2 when a unit stands on it, else 1.
int CargoYardSectionState(recstore::DbAddr section);
// The units on the object that are not in the set yet are added to it;
// their number.
int UnitsNotYetListed(recstore::DbAddr object, std::set<recstore::DbAddr>& units);

// ---- The ends of the track ----
// At the end of the run under the tail: 0 the unit goes on (a haul block
// section or a yard of kind 3), 1 a yard took it in, 2 no yard or refused.
int YardAtTailEnd(recstore::DbAddr section, CPe& unit);

// ---- The two-slot state watch of the route requests ----
// Two slots, each an object (0 free) with its remembered state byte.
void WatchClear();
void WatchPut(int32_t object, uint8_t state);
void WatchRemove(int32_t object);
bool WatchSlotChanged(int slot);
// True when a used slot changed (both slots are then cleared) or no slot is
// used.
bool WatchAnyChanged();
// The object of the first used slot that has not changed, 0 for none.
int32_t WatchFirstUnchanged();

// Of a catalogue entry's three name forms: case 0 the second, case 2 the
// third, any other the first.
std::string NameVariant(const std::string (&names)[3], int nameCase);
