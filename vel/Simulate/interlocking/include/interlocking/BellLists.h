#pragma once
// The two bells of a station duty officer's panel, one of each per station:
// the approach bell (a train occupies an approach towards the station) and
// the switch-burst bell (a switch of the station has lost its control). The
// station elements call the switch-burst list: a switch that loses its
// position at a station adds a reason for the station's bell, one that gets
// it back removes one. The lists live in the interlocking
// (vel/Simulate/interlocking/src/Bells.cpp); the saved state of the
// switch-burst list is laid out in that folder's README.
//
// Everything runs on the thread that holds the model lock.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
// One bell as the network message 'g' carries it (9 bytes, little-endian).
struct BellRecord {
  int32_t station;  // station code, or a station number up to 255
  uint8_t flag;
  int32_t kind;  // kBellSwitchBurst or kBellApproach
};
#pragma pack(pop)
static_assert(sizeof(BellRecord) == 9);

inline constexpr int32_t kBellSwitchBurst = 1;
inline constexpr int32_t kBellApproach = 2;
// The saved state holds this many bytes per switch-burst bell.
inline constexpr size_t kSavedBellSize = 9;

class CBell {
 public:
  explicit CBell(int32_t station) : station(station) {}
  virtual ~CBell() = default;
  virtual void ToRecord(BellRecord& out) const = 0;
  // Plays or stops the bell's sound.
  virtual void Sound() = 0;
  // One bell sound plays at a time: the request is taken when none plays or
  // the playing one's priority value is not below `priority`, and only for
  // a station of the composition. On starts `path` (mode 1 repeats until
  // stopped, mode 2 plays once) on the program's sound window; off stops it.
  // The station's control panel, when one is bound, shows a ringing bell
  // on the function lamp of the bell's kind (Layout/PanelElements.h).
  void Play(bool on, int priority, const char* path, int mode) const;
  // The function lamp key of the bell's kind: 0 "ooc_bell", 1
  // "ЗвонокОповещения".
  virtual int LampKey() const = 0;

  int32_t station;
};

class CBell_appr : public CBell {
 public:
  using CBell::CBell;
  // {station, 1 once the approach zones' initial check is over, kind 2}.
  void ToRecord(BellRecord& out) const override;
  void Sound() override;
  int LampKey() const override { return 1; }

  // The token of the station's notice window, 0 for none. The window
  // lives on the GUI thread; the bell knows it only by this token, which
  // the window hands back when it goes away (ForgetWindow).
  uint32_t notice = 0;
};

class CBell_ooc : public CBell {
 public:
  using CBell::CBell;
  // {station, sounding, kind 1}.
  void ToRecord(BellRecord& out) const override;
  void Sound() override;
  int LampKey() const override { return 0; }

  uint8_t sounding = 0;
  int32_t reasons = 0;  // switches of the station without control
};

class CBellList {
 public:
  virtual ~CBellList() = default;
  virtual void Clear() = 0;
  virtual void Receive(const BellRecord& record) = 0;
};

// The approach bells, by station code.
class COccupayBellList : public CBellList {
 public:
  static COccupayBellList& Instance();
  void Clear() override { bells_.clear(); }
  // Rings the bell of the station's code and shows its notice window.
  void Receive(const BellRecord& record) override;
  // The station (number or code) converted to its code; 0 does nothing.
  void Ring(int32_t station);
  // Closes the station's notice window, if any, and forgets it.
  void CloseBell(int32_t station);
  // The notice window of the station (code) that carries `token` is gone,
  // or could not be made: the next ring opens a new one.
  void ForgetWindow(int32_t station, uint32_t token);
  const std::map<int32_t, CBell_appr>& Bells() const { return bells_; }

 private:
  void ShowNotice(CBell_appr& bell);
  std::map<int32_t, CBell_appr> bells_;
};

// The switch-burst bells, by station code.
class COocBellList : public CBellList {
 public:
  // The list, created on first use.
  static COocBellList& Instance();
  void Clear() override { bells_.clear(); }
  void Receive(const BellRecord& record) override;
  // Where the model runs locally: a switch of the station (number) lost or
  // regained its control.
  void AddReasonAt(int32_t stationNumber);
  void RemoveReasonAt(int32_t stationNumber);
  // The bell-off actions.
  void SilenceAt(int32_t stationNumber);
  void ResumeAt(int32_t stationNumber);
  // The bell-off lamp button `name` ("ooc_bell_bn" and the station suffix)
  // pressed with `value`.
  void ToggleOffLamp(const char* name, int value);
  // Bells that sound, have reasons and whose station this workstation may
  // control.
  int CountSounding() const;
  // Every bell in station order: sent to the pupils on the server, nothing
  // on a pupil's workstation, else sounded with its own flag.
  void AnnounceAll();
  // The saved state: 9 bytes per bell in ascending station order (station
  // code, sounding, reasons). Load clears the list, reads it back (a bell
  // cut short gets 0 for what is missing) and announces every bell.
  void Save(std::vector<uint8_t>& out) const;
  void Load(std::string_view bytes);
  const std::map<int32_t, CBell_ooc>& Bells() const { return bells_; }

 private:
  CBell_ooc* Find(int32_t stationNumber);
  void Announce(CBell_ooc& bell);
  std::map<int32_t, CBell_ooc> bells_;
};

// A bell event as it travels between workstations: a copy of its 9 bytes
// and the bell list of its kind (the switch-burst bells for kind 1, the
// approach bells for kind 2, none for any other kind).
class BellEventHolder {
 public:
  // False for a record of another size (nothing is held then).
  bool Read(std::string_view bytes);
  std::string Write() const;
  const BellRecord& Record() const { return record_; }
  CBellList* List() const;
  // Hands the event to its list; false when its kind has none.
  bool Deliver() const;

 private:
  BellRecord record_{};
};
