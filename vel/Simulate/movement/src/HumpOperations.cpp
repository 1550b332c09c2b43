// What the model does with a loaded hump yard: the state of its sorting
// tracks, the choice of a track for a cut, the lookups by station and by
// object, and the yard's block of the saved game.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "movement/Hump.h"
#include "qzlib/ByteImage.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// Texts of the refused cut; before a language is loaded the Russian wording.
struct CutText {
  // Some of these texts serve as printf formats, so the resource text under the id must take the
  // same arguments as the Russian wording.
  uint32_t id;
  const char* russian;
};
// PlaceCut builds its message from these parts, and takes the FromExit variants when the cut comes
// from an exit track.
constexpr CutText kYardLine{kTextHumpCutRefused, "%s: отцеп не размещён"};
constexpr CutText kYardLineFromExit{kTextHumpEntryRefused, "%s: заезд из маневрового района не размещён"};
constexpr CutText kCutLength{kTextHumpCutLength, "Отцеп в %d "};
constexpr CutText kCutLengthFromExit{kTextHumpEntryLength, "Заезд в %d "};
constexpr CutText kFromTrack{kTextHumpFromApproach, " с пути надвига "};
constexpr CutText kFromExit{kTextHumpFromExit, " с выхода в маневровый район "};
constexpr CutText kOnTrack{kTextHumpOnTrack, "на путь "};
constexpr CutText kNoTrack{kTextHumpNoTrack, "(путь не указан)"};
constexpr CutText kDoesNotFit{kTextHumpDoesNotFit, " не помещается"};
constexpr CutText kNoSubstitute{kTextHumpNoSubstitute, "Свободного пути того же назначения нет"};

std::string Text(const CutText& text) { return CurrentLanguageId() != 0 ? ResourceText(text.id).narrow : text.russian; }

// "вагон", "вагона" or "вагонов" for the count.
const char* WagonWord(int32_t count) {
  // Russian has three forms, chosen by the last digit, with the numbers ending in 11 to 14 as
  // exceptions: 1 and 21 take "вагон", 3 and 22 take "вагона", while 5, 11 and 112 take "вагонов".
  const int32_t n = count < 0 ? -count : count;
  if (n % 10 == 1 && n % 100 != 11) return "вагон";
  if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) return "вагона";
  return "вагонов";
}

// The OBJ_REC at the address; false when the address is none or stale (its
// error is expected here and not logged).
bool ReadObject(int32_t address, recstore::ObjRec& rec) {
  if (address == 0) return false;
  int slot = -1;
  DbSlotAdd(&slot, recstore::kBadAddress);
  const int status = recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address));
  DbSlotRelease(slot);
  int type = 0;
  // The tests run from left to right, so the record is read just when the address is valid and is
  // an object's. The call leaves the store's current record changed.
  return status == recstore::kOk && recstore::CurrentRecordType(&type) == recstore::kOk && type == recstore::OBJ_REC &&
         recstore::ReadRecord(rec) == recstore::kOk;
}

// The station number of an object: the suffix byte that ends its name.
uint8_t StationOfObject(int32_t address) {
  recstore::ObjRec rec{};
  if (!ReadObject(address, rec)) return 0;
  // The name may fill its field without a terminator, so its length is bounded by the field. A
  // name of the two bytes '7' and 5 gives station 5, and 0 stands for "no station".
  const size_t n = strnlen(rec.OBJNAME, sizeof rec.OBJNAME);
  return n == 0 ? 0 : static_cast<uint8_t>(rec.OBJNAME[n - 1]);
}

// The object, or one of the objects that repeat its state byte, is of the
// station.
bool SharesStateWithStation(int32_t object, uint8_t station) {
  if (StationOfObject(object) == station) return true;
  recstore::ObjRec rec{};
  // Without a positive HARD_POS the object has no place in the model memory that others could
  // repeat.
  if (!ReadObject(object, rec) || rec.HARD_POS <= 0) return false;
  ModelMemory& memory = ModelMemory::Instance();
  const auto& repeaters = std::as_const(memory).Repeaters();
  // Position 0 is not used. repeaters[i] names the position that position i repeats, so an entry
  // equal to the object's HARD_POS leads to a repeating object, whose own name then tells the
  // station.
  for (uint32_t i = 1; i < memory.Count() && i < repeaters.size(); ++i)
    if (repeaters[i] == static_cast<uint32_t>(rec.HARD_POS) &&
        StationOfObject(static_cast<int32_t>(std::as_const(memory).RecordAddresses()[i])) == station)
      return true;
  return false;
}

std::string NameWithoutSuffix(int32_t address) {
  recstore::ObjRec rec{};
  if (!ReadObject(address, rec)) return {};
  // The last byte of the name is the station suffix, not text, and must not get into a message.
  const size_t n = strnlen(rec.OBJNAME, sizeof rec.OBJNAME);
  return n == 0 ? std::string() : std::string(rec.OBJNAME, n - 1);
}

// What a unit counts on a track: the members of its wagon list, wagons and
// locomotives; 0 when the set cannot be read.
int32_t WagonCount(recstore::DbAddr unit) {
  long count = 0;
  // The member count refers to the set's current owner, so the owner has to be set first.
  if (recstore::SetCurrentOwner(recstore::WL_SET, unit) != recstore::kOk ||
      recstore::MemberCount(recstore::WL_SET, &count) != recstore::kOk)
    return 0;
  return static_cast<int32_t>(count);
}

// The first unit in key order whose head stands on the object.
recstore::DbAddr FirstUnitOn(int32_t object) {
  // The search is by the head's object, so a unit that has just its tail on the track is not
  // found.
  if (recstore::FindKey(recstore::G_PE, object) != recstore::kOk) return 0;
  recstore::DbAddr unit = 0;
  recstore::GetCurrentRecord(&unit);
  return unit;
}

bool SameDestination(const SortingTrack& a, const SortingTrack& b) {
  // Equal codes are enough, whatever the names say; if the codes differ or are missing, equal
  // names decide. Two tracks without any destination do not match, because an empty name is ruled
  // out.
  if (a.DestinationCode != 0 && a.DestinationCode == b.DestinationCode) return true;
  return b.Destination[0] != '\0' && std::strncmp(a.Destination, b.Destination, sizeof a.Destination) == 0;
}

void JoinNames(char* into, size_t width, const std::vector<TrackRef>& refs) {
  std::string joined;
  for (const TrackRef& ref : refs) {
    if (!joined.empty()) joined += ", ";
    joined.append(ref.Name, strnlen(ref.Name, 12));
  }
  std::memset(into, 0, width);
  // A list longer than the field is cut, possibly within a name, and the zeroed last byte ends the
  // text.
  std::memcpy(into, joined.data(), std::min(joined.size(), width - 1));
}

StationRecord* StationOfCode(int32_t code) {
  // Numbers start at 1 and the table at 0. The pointer goes into the table itself, so changes
  // through it reach the station.
  const uint8_t number = StationIndexByCode(code);
  if (number < 1 || number > StationTable().size()) return nullptr;
  return &StationTable()[number - 1];
}

// ---- The saved state ----

constexpr size_t kHumpTrackFixedBytes = 13 + 4 + 4 + 4;  // name, object, type, reference count

// ReadHumpTracks reads these fields in the same order, so a change here needs the same change
// there. The part before the references is the 25 bytes of kHumpTrackFixedBytes.
void WriteHumpTracks(qz::ByteWriter& out, const std::vector<HumpTrack>& tracks) {
  out.I32(static_cast<int32_t>(tracks.size()));
  for (const HumpTrack& track : tracks) {
    out.Bytes(track.Name, sizeof track.Name);
    out.I32(track.Object);
    out.I32(track.Type);
    out.I32(static_cast<int32_t>(track.Refs.size()));
    for (const TrackRef& ref : track.Refs) out.Record(ref);
  }
}

// A count read from the block that can still be there.
bool ReadCount(qz::ByteReader& in, size_t elementSize, size_t& count) {
  const int32_t n = in.I32();
  // The count is held against the bytes that are left before anything is sized by it, so a damaged
  // block cannot cause a huge allocation. With 100 bytes left and 25 for an element, 4 passes and
  // 5 is refused.
  if (!in.ok() || n < 0 || !in.HasElements(static_cast<uint64_t>(n), elementSize)) return false;
  count = static_cast<size_t>(n);
  return true;
}

// A text field of the block must end within its width.
template <size_t N>
bool Terminated(const char (&text)[N]) {
  // The names are later compared and printed as C strings, which would run past the field without
  // a zero in it.
  return std::memchr(text, '\0', N) != nullptr;
}

bool ReadHumpTracks(qz::ByteReader& in, std::vector<HumpTrack>& tracks) {
  size_t count = 0;
  // The fixed part is the least a track takes, since its reference list may be empty. On failure
  // `tracks` may be partly filled; RestoreState then clears the whole yard.
  if (!ReadCount(in, kHumpTrackFixedBytes, count)) return false;
  tracks.resize(count);
  for (HumpTrack& track : tracks) {
    in.Bytes(track.Name, sizeof track.Name);
    track.Object = in.I32();
    track.Type = in.I32();
    size_t refs = 0;
    if (!ReadCount(in, sizeof(TrackRef), refs) || !Terminated(track.Name)) return false;
    track.Refs.resize(refs);
    for (TrackRef& ref : track.Refs) {
      ref = in.Record<TrackRef>();
      if (!Terminated(ref.Name)) return false;
    }
  }
  return in.ok();
}

}  // namespace

// ---- CHill ----

const SortingTrack* CHill::SortingTrackOfObject(int32_t object) const {
  // Sorting tracks without an object hold 0, so a search for 0 would otherwise return one of them.
  // The pointer goes into the list and is invalid once the list changes.
  if (object == 0) return nullptr;
  for (const SortingTrack& track : SortingTracks)
    if (track.Object == object) return &track;
  return nullptr;
}

const HumpTrack* CHill::HumpTrackOfObject(int32_t object) const {
  if (object == 0) return nullptr;
  // The lists are searched in this order, and the first track with the object is returned.
  for (const auto* list : {&ApproachTracks, &ExitTracks, &BypassTracks})
    for (const HumpTrack& track : *list)
      if (track.Object == object) return &track;
  return nullptr;
}

// The type is written with `struct` because the method of the same name hides it inside the class.
// The state is worked out from the record store at each call and is a snapshot, not a link to the
// track.
bool CHill::SortingTrackState(size_t index, struct SortingTrackState& state) const {
  if (index >= SortingTracks.size()) return false;
  state = {};
  state.Track = SortingTracks[index];
  const int32_t object = state.Track.Object;
  if (object != 0) {
    const recstore::DbAddr unit = FirstUnitOn(object);
    state.FirstUnit = static_cast<int32_t>(unit);
    // Occupied counts the members of the first unit found on the track, locomotives included.
    state.Occupied = unit == 0 ? 0 : WagonCount(unit);
    // Gathers the hump tracks that list this sorting track. It is applied to the approach and exit
    // tracks; the state has no part for the bypass tracks.
    auto collect = [&](const std::vector<HumpTrack>& tracks, std::vector<TrackRef>& into) {
      for (size_t i = 0; i < tracks.size(); ++i)
        if (TrackReaches(tracks, i, object)) {
          TrackRef ref{};
          std::memcpy(ref.Name, tracks[i].Name, sizeof ref.Name);
          ref.Object = tracks[i].Object;
          into.push_back(ref);
        }
    };
    collect(ApproachTracks, state.ApproachTracks);
    collect(ExitTracks, state.ExitTracks);
  }
  // A track with no capacity counts as full, which also avoids dividing by zero. The division
  // drops the fraction: 15 of 40 gives 1500 / 40 = 37, and an overfull track gives more than 100.
  state.FillPercent = state.Track.Capacity == 0 ? 100 : state.Occupied * 100 / state.Track.Capacity;
  return true;
}

bool CHill::ForTrackOfObject(int32_t object, struct SortingTrackState& state) const {
  const SortingTrack* track = SortingTrackOfObject(object);
  // SortingTrackOfObject returns a pointer into the vector, so its distance from the start is the
  // index.
  return track && SortingTrackState(static_cast<size_t>(track - SortingTracks.data()), state);
}

bool CHill::TrackReaches(const std::vector<HumpTrack>& list, size_t index, int32_t object) {
  // References to sorting tracks without an object hold 0 too, so 0 must not count as a match.
  if (index >= list.size() || object == 0) return false;
  const std::vector<TrackRef>& refs = list[index].Refs;
  return std::any_of(refs.begin(), refs.end(), [&](const TrackRef& r) { return r.Object == object; });
}

// `index` may be null when the caller just asks whether the object is in the list; it is written
// on a find and left alone otherwise.
bool HumpTrackIndex(const std::vector<HumpTrack>& list, int32_t object, size_t* index) {
  if (object == 0) return false;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Object == object) {
      if (index) *index = i;
      return true;
    }
  return false;
}

bool CHill::ExitTrackIndex(int32_t object, size_t* index) const { return HumpTrackIndex(ExitTracks, object, index); }
bool CHill::BypassTrackIndex(int32_t object, size_t* index) const { return HumpTrackIndex(BypassTracks, object, index); }

bool CHill::IsReachableFrom(int32_t sortingTrack, int32_t humpTrack) const {
  for (const auto* list : {&ApproachTracks, &ExitTracks, &BypassTracks}) {
    size_t index = 0;
    // The first list that holds the hump track decides, even if its answer is no.
    if (HumpTrackIndex(*list, humpTrack, &index)) return TrackReaches(*list, index, sortingTrack);
  }
  return false;
}

bool CHill::HasRoom(int32_t track, int32_t length, int32_t from) const {
  struct SortingTrackState state;
  if (!ForTrackOfObject(track, state)) return false;
  // A `from` of 0 skips the test of the way, and a negative length skips the test of the room.
  if (from != 0 && !IsReachableFrom(track, from)) return false;
  if (length < 0) return true;
  // The sum is made in 64 bits so that a large length cannot overflow. With capacity 40 and 35
  // occupied, a cut of 5 still fits and one of 6 does not.
  return static_cast<int64_t>(state.Track.Capacity) >= static_cast<int64_t>(state.Occupied) + length;
}

int32_t CHill::ChooseSortingTrack(int32_t from, int32_t wanted, int32_t length) const {
  size_t approach = 0;
  const SortingTrack* wantedTrack = SortingTrackOfObject(wanted);
  // Substitutes are sought just for cuts from an approach track. From an exit track, or with an
  // unknown wanted track, the answer is 0.
  if (!HumpTrackIndex(ApproachTracks, from, &approach) || !wantedTrack) return 0;
  int32_t chosen = 0;
  int64_t best = 0;
  for (const TrackRef& ref : ApproachTracks[approach].Refs) {
    if (ref.Object == wanted) continue;
    struct SortingTrackState candidate;
    if (!ForTrackOfObject(ref.Object, candidate) || !SameDestination(*wantedTrack, candidate.Track)) continue;
    // The track that would have the least room left is chosen, which keeps the larger gaps for
    // longer cuts. For a cut of 10, a track with 20 of 40 occupied leaves 10 and one with 18 of 30
    // leaves 2, so the second is taken. Of equal tracks the first listed stays chosen.
    const int64_t room = static_cast<int64_t>(candidate.Track.Capacity) - candidate.Occupied - length;
    if (room < 0 || (chosen != 0 && room >= best)) continue;
    chosen = ref.Object;
    best = room;
    if (room == 0) break;  // nothing fits tighter
  }
  return chosen;
}

// True with `substitute` 0 means that the wanted track takes the cut, and true with another value
// that the cut goes to that track instead. On false `message` holds the refusal; in the other
// cases it is not touched.
bool CHill::PlaceCut(int32_t wanted, int32_t from, int32_t length, std::string& message, int32_t& substitute) const {
  substitute = 0;
  if (HasRoom(wanted, length, from)) return true;
  if ((substitute = ChooseSortingTrack(from, wanted, length)) != 0) return true;
  const bool fromExit = ExitTrackIndex(from, nullptr);
  char line[300];
  // The language's text is the format here, and the temporary string lives until the call has
  // ended.
  std::snprintf(line, sizeof line, Text(fromExit ? kYardLineFromExit : kYardLine).c_str(), Name);
  message = line;
  message += "\r\n";
  std::snprintf(line, sizeof line, Text(fromExit ? kCutLengthFromExit : kCutLength).c_str(), length);
  message += line;
  message += WagonWord(length);
  message += Text(fromExit ? kFromExit : kFromTrack);
  message += NameWithoutSuffix(from);
  message += "\r\n";
  message += Text(kOnTrack);
  const SortingTrack* track = SortingTrackOfObject(wanted);
  message += track ? track->Name : Text(kNoTrack);
  message += Text(kDoesNotFit);
  // No substitute is sought for an entry from an exit track, so the line about it is left out
  // there.
  if (!fromExit) message += "\r\n" + Text(kNoSubstitute);
  return false;
}

bool CHill::ServesStation(int32_t code) const {
  const uint8_t station = StationIndexByCode(code);
  // An unknown code gives station 0, which is refused here because StationOfObject also returns 0
  // for objects it cannot read.
  auto ofStation = [&](const HumpTrack& track) { return station != 0 && SharesStateWithStation(track.Object, station); };
  if (std::all_of(ApproachTracks.begin(), ApproachTracks.end(), ofStation)) return true;
  return std::all_of(ExitTracks.begin(), ExitTracks.end(), ofStation);
}

bool CHill::SetSortingTrackDestination(int32_t object, const HumpDestination& destination) {
  if (object == 0) return false;
  for (SortingTrack& track : SortingTracks)
    if (track.Object == object) {
      // The destination is taken over unchecked; HumpYardList::SetSortingTrackDestination compares
      // it with the yard's list before it calls this.
      std::memcpy(track.Destination, destination.Name, sizeof track.Destination);
      track.Destination[sizeof track.Destination - 1] = '\0';
      track.DestinationCode = destination.Code;
      return true;
    }
  return false;
}

void CHill_with_ESR::SaveState(qz::ByteWriter& out) const {
  out.I32(StationCode);
  out.Bytes(Name, sizeof Name);
  // RestoreState skips these five counts as a fixed 20 bytes, since the track lists below carry
  // their own. Adding or removing one here means changing the skip as well.
  for (size_t count : {SortingTracks.size(), ApproachTracks.size(), ExitTracks.size(), BypassTracks.size(),
                       Destinations.size()})
    out.I32(static_cast<int32_t>(count));
  Twilight::SaveState(out);
  out.I32(static_cast<int32_t>(SortingTracks.size()));
  // The records are written as they are, object addresses included, so they fit the record store
  // they were saved with.
  for (const SortingTrack& track : SortingTracks) out.Record(track);
  WriteHumpTracks(out, ApproachTracks);
  WriteHumpTracks(out, ExitTracks);
  WriteHumpTracks(out, BypassTracks);
}

bool CHill_with_ESR::RestoreState(qz::ByteReader& in) {
  Clear();
  StationCode = in.I32();
  in.Bytes(Name, sizeof Name);
  in.Skip(5 * 4);  // the header's counts; each list has its own
  size_t count = 0;
  // A yard of another kind here would be a hump the movement engine cannot
  // treat as one.
  bool sound = Twilight::LoadState(in) && Terminated(Name) && Terminated(YardName) &&
               YardNumber == kHumpYardNumber && ReadCount(in, sizeof(SortingTrack), count);
  if (sound) {
    SortingTracks.resize(count);
    for (SortingTrack& track : SortingTracks) {
      track = in.Record<SortingTrack>();
      sound = sound && Terminated(track.Name) && Terminated(track.Destination);
    }
  }
  sound = sound && ReadHumpTracks(in, ApproachTracks) && ReadHumpTracks(in, ExitTracks) &&
          ReadHumpTracks(in, BypassTracks) && in.ok();
  // A yard that fails is emptied again, so a caller does not see a half-read one.
  if (!sound) {
    Clear();
    StationCode = 0;
  }
  return sound;
}

// ---- Hump lists ----

bool HumpYardList::FindByName(const char* name, CHill& copy) const {
  for (const CHill& yard : Yards)
    if (std::strncmp(yard.Name, name, sizeof yard.Name) == 0) {
      // The caller gets a copy: changes to it do not reach the station's yard. `copy` is left
      // alone when no yard has the name.
      copy = yard;
      return true;
    }
  return false;
}

bool HumpYardList::At(size_t index, CHill& copy) const {
  if (index >= Yards.size()) return false;
  copy = Yards[index];
  return true;
}

bool HumpYardList::FindOfSortingTrack(int32_t object, struct SortingTrackState& state) const {
  return std::any_of(Yards.begin(), Yards.end(), [&](const CHill& yard) { return yard.ForTrackOfObject(object, state); });
}

bool HumpYardList::FindOfObject(int32_t object, CHill& copy) const {
  for (const CHill& yard : Yards)
    if ((yard.SortingTrackOfObject(object) && IsHumpSortingTrack(object)) || yard.HumpTrackOfObject(object)) {
      copy = yard;
      return true;
    }
  return false;
}

bool HumpYardList::FindSortingTrack(const char* track, TrackRef& ref, const char* yard) const {
  for (const CHill& hill : Yards) {
    // Without a yard name all the yards are searched, and the first track with the name is taken.
    if (yard && std::strncmp(hill.Name, yard, sizeof hill.Name) != 0) continue;
    for (const SortingTrack& sorting : hill.SortingTracks)
      if (std::strncmp(sorting.Name, track, sizeof sorting.Name) == 0) {
        std::memcpy(ref.Name, sorting.Name, sizeof ref.Name);
        ref.Object = sorting.Object;
        return true;
      }
  }
  return false;
}

bool HumpYardList::SetSortingTrackDestination(int32_t object, const HumpDestination& destination) {
  CHill yard;
  if (!FindOfObject(object, yard)) return false;
  // The destination is checked and completed as a track's would be.
  SortingTrack probe{};
  std::memcpy(probe.Destination, destination.Name, sizeof probe.Destination);
  probe.Destination[sizeof probe.Destination - 1] = '\0';
  probe.DestinationCode = destination.Code;
  // A request with just a listed name gets its code from the list here, and one that matches no
  // entry is refused before anything changes.
  if (!DestinationDescribed(probe, yard.Destinations)) return false;
  HumpDestination completed{};
  std::memcpy(completed.Name, probe.Destination, sizeof completed.Name);
  completed.Code = probe.DestinationCode;
  // FindOfObject returned a copy, so the station's own yard is looked up again by name to make the
  // change. AddHumpYard keeps the names unique within a station.
  for (CHill& own : Yards)
    if (std::strncmp(own.Name, yard.Name, sizeof own.Name) == 0) return own.SetSortingTrackDestination(object, completed);
  return false;
}

// ---- Stations ----

bool CopyHumpList(const StationRecord& station, HumpYardList& copy) {
  if (!station.HumpList) return false;
  copy = *station.HumpList;
  return true;
}

bool SetSortingTrackDestination(StationRecord& station, int32_t object, const HumpDestination& destination) {
  return station.HumpList && station.HumpList->SetSortingTrackDestination(object, destination);
}

bool FindHumpYard(int32_t code, CHill& copy, const char* name) {
  // A station with a list of its own is answered from it alone: if the name is not found there,
  // other stations are not searched. An empty name asks for the first yard.
  if (const StationRecord* station = StationOfCode(code); station && station->HumpList) {
    if (name && name[0] != '\0') return station->HumpList->FindByName(name, copy);
    return station->HumpList->At(0, copy);
  }
  for (const StationRecord& station : StationTable()) {
    if (!station.HumpList) continue;
    for (const CHill& yard : station.HumpList->Yards)
      if (yard.ServesStation(code)) {
        copy = yard;
        return true;
      }
  }
  return false;
}

bool FindHumpYardOfObject(int32_t& code, CHill& copy, int32_t object) {
  // `code` limits the search when its station has a list. With 0, or a station without one, all
  // stations are searched and `code` receives the station found; it keeps its value when nothing
  // is found.
  if (const StationRecord* station = code == 0 ? nullptr : StationOfCode(code); station && station->HumpList)
    return station->HumpList->FindOfObject(object, copy);
  for (const StationRecord& station : StationTable())
    if (station.HumpList && station.HumpList->FindOfObject(object, copy)) {
      code = station.EsrCode;
      return true;
    }
  return false;
}

bool CollectAllHumpYards(std::vector<CHill_with_ESR>& yards) {
  yards.clear();
  for (const StationRecord& station : StationTable()) {
    if (!station.HumpList) continue;
    for (const CHill& yard : station.HumpList->Yards) {
      CHill_with_ESR copy;
      // The station's yards are plain CHill objects, so the base part is assigned and the code is
      // added from the station; SaveState needs it to find the station again.
      static_cast<CHill&>(copy) = yard;
      copy.StationCode = station.EsrCode;
      yards.push_back(std::move(copy));
    }
  }
  return !yards.empty();
}

HumpTrackReport MakeHumpTrackReport(const struct SortingTrackState& state) {
  HumpTrackReport report{};
  std::memcpy(report.Destination, state.Track.Destination, sizeof report.Destination);
  report.DestinationCode = state.Track.DestinationCode;
  std::memcpy(report.TrackName, state.Track.Name, sizeof report.TrackName);
  report.Object = state.Track.Object;
  report.Capacity = state.Track.Capacity;
  report.Reserved = state.Track.Reserved;
  report.FirstUnit = state.FirstUnit;
  report.Occupied = state.Occupied;
  report.FillPercent = state.FillPercent;
  JoinNames(report.ApproachNames, sizeof report.ApproachNames, state.ApproachTracks);
  JoinNames(report.ExitNames, sizeof report.ExitNames, state.ExitTracks);
  return report;
}

std::string HumpYardsSaveBlock() {
  std::vector<CHill_with_ESR> yards;
  CollectAllHumpYards(yards);
  qz::ByteWriter out;
  // The count is written even when there are no yards, so the block can then be read back as zero
  // yards.
  out.I32(static_cast<int32_t>(yards.size()));
  for (const CHill_with_ESR& yard : yards) yard.SaveState(out);
  return out.Take();
}

namespace {

// The saved yards read from `in`, which is left just after them.
bool ReadSavedHumpYards(qz::ByteReader& in, std::vector<CHill_with_ESR>& yards, std::string& error) {
  const int32_t count = in.I32();
  // A yard's state takes at least its header, base and four list counts.
  constexpr size_t kLeastState = 74 + 35 + 4 + 4 + 4 * 4;
  if (!in.ok() || count < 0 || !in.HasElements(static_cast<uint64_t>(count), kLeastState)) {
    error = "Блок горок повреждён: неверное число горок";
    return false;
  }
  yards.assign(static_cast<size_t>(count), CHill_with_ESR{});
  for (size_t i = 0; i < yards.size(); ++i)
    if (!yards[i].RestoreState(in)) {
      error = "Блок горок повреждён: горка " + std::to_string(i + 1);
      return false;
    }
  return true;
}

// Places every saved yard at its station, none when one cannot be placed.
bool PlaceSavedHumpYards(const std::vector<CHill_with_ESR>& yards, std::string& error) {
  // Every yard must find its place before the first is placed.
  for (size_t i = 0; i < yards.size(); ++i) {
    // Station and name are checked for all yards in this first pass, so a refusal here leaves the
    // stations as they were.
    const StationRecord* station = StationOfCode(yards[i].StationCode);
    if (!station) {
      error = "Блок горок: нет станции " + std::to_string(yards[i].StationCode) + " горки " + yards[i].Name;
      return false;
    }
    CHill existing;
    // Looks for the same name at the same station among the yards before this one in the block.
    // They are not placed yet, so the station's list cannot show them.
    const bool twice = std::any_of(yards.begin(), yards.begin() + static_cast<std::ptrdiff_t>(i), [&](const CHill_with_ESR& y) {
      return StationOfCode(y.StationCode) == station && std::strncmp(y.Name, yards[i].Name, sizeof y.Name) == 0;
    });
    if (twice || (station->HumpList && station->HumpList->FindByName(yards[i].Name, existing))) {
      error = "Блок горок: горка " + std::string(yards[i].Name) + " на станции " + std::to_string(station->EsrCode) +
              " уже есть";
      return false;
    }
  }
  for (const CHill_with_ESR& yard : yards) {
    std::string refusal;
    if (!RegisterRestoredHumpYard(yard, refusal)) {
      error = refusal;
      return false;
    }
  }
  return true;
}

}  // namespace

bool HumpYardsRestoreBlock(std::string_view block, std::string& error) {
  qz::ByteReader in(block);
  std::vector<CHill_with_ESR> yards;
  if (!ReadSavedHumpYards(in, yards, error)) return false;
  // Leftover bytes mean that the block was not read as it was written, so it is refused before a
  // yard is placed.
  if (!in.AtEnd()) {
    error = "Блок горок повреждён: лишние данные в конце";
    return false;
  }
  return PlaceSavedHumpYards(yards, error);
}

bool HumpYardsCheckFrom(qz::ByteReader& in, std::string& error) {
  std::vector<CHill_with_ESR> yards;
  // The yards are read and dropped, which tests the data without touching the stations. `in` moves
  // on past them, as in a real restore.
  return ReadSavedHumpYards(in, yards, error);
}

bool HumpYardsRestoreFrom(qz::ByteReader& in, std::string& error) {
  std::vector<CHill_with_ESR> yards;
  // The reader may hold more data after the yards, so its end is not checked here, unlike in
  // HumpYardsRestoreBlock.
  return ReadSavedHumpYards(in, yards, error) && PlaceSavedHumpYards(yards, error);
}
