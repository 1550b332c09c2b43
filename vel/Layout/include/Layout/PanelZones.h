#pragma once
// The panel's switch-zone tracks and instruments. A track inside a switch
// zone has its own section of the panel description, "N:track": the key
// named by the track describes the track's two-bit lamps, and every other
// key is a switch set ("5+7-") whose value names the lamps lit only while
// the switches stand so. A station track with an owner object lights its
// route lamp ("занзам") instead. The ammeter ("N:амперметр") and the clock
// ("N:часы") are a station's, not an object's. GUI thread.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Layout/PanelElements.h"

// The reader of one line of a track's section; throws ParseError.
class SectionTarnix {
 public:
  virtual ~SectionTarnix() = default;
  virtual void Take(const std::string& key, const std::string& value) = 0;
};

// A section's lines, key and value, cut at "//", lines without "=" left
// out; the section is read up to 32000 characters. None when the file has
// no such section.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadPanelSection(const std::string& file,
                                                                              const std::string& section);

class CRailPathPult : public CRailTwoBitPult, public SectionTarnix {
 public:
  CRailPathPult(int32_t kind, LayoutObject& owner, const std::string& line);
  void Take(const std::string& key, const std::string& value) override;
  LampPultElement* routeLamp = nullptr;
};

class CRailSwitchPult : public CRailTwoBitPult, public SectionTarnix {
 public:
  CRailSwitchPult(int32_t kind, LayoutObject& owner, const std::string& line);
  void Take(const std::string& key, const std::string& value) override;
  void SetState(uint8_t state, int extra) override;
  void PrepareLamps() override;
  // Lights the lamps of the sets that stand for the state byte; `moved`
  // (with `position`) is a switch about to stand at that position.
  void Evaluate(uint8_t state, uint32_t moved = 0, int position = 0);

  // Switch (record address) -> position (2 "+", 1 "-").
  using SwitchSet = std::map<uint32_t, int>;
  std::map<SwitchSet, std::set<LampPultElement*>> sets;
  std::set<LampPultElement*> lit;

 private:
  // The places of the sets' lamps.
  std::set<std::string> setPlaces_;
};

class CSwitchRailPult : public CElementPult {
 public:
  CSwitchRailPult(int32_t kind, LayoutObject& owner) : CElementPult(kind, owner) {}
  // The switch's position: every linked track evaluated with it.
  void SetState(uint8_t state, int extra) override;
  void SetSwitchState(uint8_t state) override { SetState(state, 0); }
  std::set<CRailSwitchPult*> tracks;
};

// The switch-zone track or station-track path of a track without a
// description line whose section "N:track" is in the file.
void CreateSwitchZoneTrack(LayoutObject& owner, int32_t kind, const std::string& file);
// Each switch's buttons: "+" and "-", or "+", "-" and "!"; another set is
// shown once per button.
void CheckSwitchButtons();

class PanelAmmeter {
 public:
  PanelAmmeter(int32_t kind, const std::string& file, int station);
  void Value(double x);
  int station;
  uint8_t level = 255;
  std::unique_ptr<CLampPult> normal, friction;
};

class PanelClock {
 public:
  PanelClock(int32_t kind, const std::string& file, int station);
  // The time of day; the same hour and minute as before changes nothing.
  void Update(int hour, int minute);
  int station;
  int hour = -1, minute = -1;
  // Digit 1..4 (tens of hours first), segments "A".."G".
  std::unique_ptr<CLampPult> segments[4][7];
  std::unique_ptr<CLampPult> dotUpper, dotLower;
};

// The segment code of a digit: "A" is bit 6, ..., "G" bit 0.
uint8_t PanelSegmentCode(int digit);

// The switch-current ammeter's sample for a station's ammeters.
void ShowPanelAmmeter(int stationCode, double value);
// The game time (a time_t, shown in local time) for every panel clock.
void PanelClockElements(int32_t second);
