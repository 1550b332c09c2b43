#pragma once
// The panel elements of the layout model: one per station object that has
// a line in the panel description's [пульт]N (lamps, buttons, lamp-buttons,
// switch buttons, tracks, approach tracks, signals), the switch-zone
// tracks of the sections "N:track", and the panel-wide elements of a
// station (function lamps, the switch-highlighting button, the ammeter and
// the clock). An element holds the panel devices made from its line, turns
// its object's state byte into lamp settings and its buttons into timed
// commands 43 (pressed) and 44 (released). All of it runs on the GUI
// thread and belongs to the game in hand.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Layout/LayoutElements.h"
#include "Layout/PanelDevices.h"
#include "qzlib/GameSlots.h"

class CElementPult : public CElement {
 public:
  CElementPult(int32_t kind, LayoutObject& owner) : CElement(kind, owner) {}
  explicit CElementPult(int32_t kind) : CElement(kind) {}
  bool TakesStates() const override { return false; }
  void InputChanged() override {}

  const std::vector<PultElement*>& Devices() const { return devices_; }
  // Lamps of colour k answer to k and to 0; 0 gives every lamp.
  std::vector<LampPultElement*> Lamps(int32_t colour) const;
  LampPultElement* FirstLamp() const;
  ButtonPultElement* FirstButton() const;
  int LampCount() const;

 protected:
  // Reads the line's items until one fails (not usable, its word not
  // accepted, no device made, or made twice); a failure shows
  // ModelInfoErrorBox with `text` and `detail`. Returns whether every item
  // was read.
  bool ReadItems(const std::string& line, const std::function<bool(const std::string&)>& accepts,
                 const std::string& text, const std::string& detail, bool fixed = false, int maxItems = -1);
  bool Attach(PultElement* device);
  // "name=line" of the owner's object.
  std::string Detail(const std::string& line) const;
  std::vector<PultElement*> devices_;
  std::vector<PanelItem> items_;
};

// A lamp object's lamps (by HARD_BITS), or a lamp made from a line alone.
class CLampPult : public CElementPult {
 public:
  CLampPult(int32_t kind, LayoutObject& owner, const std::string& line);
  // A lamp without an object: "лампа" items only, each usable.
  CLampPult(int32_t kind, const std::string& line);
  void SetState(uint8_t state, int extra) override;
  bool Complete() const { return complete_; }

 protected:
  int hardBits_ = 1;
  bool complete_ = false;
};

class CLampFunPult : public CLampPult {
 public:
  CLampFunPult(int32_t kind, const std::string& line, int lampKey, int station)
      : CLampPult(kind, line), lampKey(lampKey), station(station) {}
  int lampKey;
  int station;
};

class CButtonPult : public CElementPult {
 public:
  CButtonPult(int32_t kind, LayoutObject& owner, const std::string& line, bool readLine = true);
  explicit CButtonPult(int32_t kind) : CElementPult(kind) {}
  void InputChanged() override;
  uint32_t Target() const { return target_; }

 protected:
  void FindTarget(const std::string& name);
  uint32_t target_ = 0;
};

class CButtonFunPult : public CButtonPult {
 public:
  using Callback = std::function<void(CButtonFunPult&)>;
  CButtonFunPult(int32_t kind, const std::string& line, int stationIndex, Callback callback);
  void InputChanged() override;
  int stationIndex;

 private:
  Callback callback_;
};

class CButtonLampPult : public CButtonPult {
 public:
  CButtonLampPult(int32_t kind, LayoutObject& owner, const std::string& line, bool fixed = false,
                  bool check = true);
  void SetState(uint8_t state, int extra) override;
};

class CButtonLampFixPult : public CButtonLampPult {
 public:
  CButtonLampFixPult(int32_t kind, LayoutObject& owner, const std::string& line)
      : CButtonLampPult(kind, owner, line, true) {}
};

class CSwitchButtonPult : public CButtonLampPult {
 public:
  CSwitchButtonPult(int32_t kind, LayoutObject& owner, const std::string& line);
  void SetState(uint8_t state, int extra) override;
  void InputChanged() override;
  // The switch's name with the station byte, and '+', '-' or '!'.
  const std::string& KeptName() const { return keptName_; }
  char Mark() const { return mark_; }
  bool Valid() const { return valid_; }

 private:
  std::string keptName_;
  char mark_ = 0;
  bool valid_ = false;
  uint32_t common_ = 0;
};

class CRailPult : public CElementPult {
 public:
  using CElementPult::CElementPult;
};

class CRailTwoBitPult : public CRailPult {
 public:
  CRailTwoBitPult(int32_t kind, LayoutObject& owner, const std::string& line);
  void SetState(uint8_t state, int extra) override;

 protected:
  // Reads a further description of the same element; whether it is
  // complete.
  bool ReadTwoBit(const std::string& line);
};

class CRailApprPult : public CRailTwoBitPult {
 public:
  using CRailTwoBitPult::CRailTwoBitPult;
  void SetState(uint8_t state, int extra) override;
};

class CRailBitTarnix : public CRailPult {
 public:
  CRailBitTarnix(int32_t kind, LayoutObject& owner, const std::string& line);
  void SetState(uint8_t state, int extra) override;
};

class CSemaPult : public CElementPult {
 public:
  using CElementPult::CElementPult;
};

class CSemaOnePult : public CSemaPult {
 public:
  CSemaOnePult(int32_t kind, LayoutObject& owner, const std::string& line);
  void SetState(uint8_t state, int extra) override;
};

class CSemaTwoPult : public CSemaPult {
 public:
  CSemaTwoPult(int32_t kind, LayoutObject& owner, const std::string& line);
  void SetState(uint8_t state, int extra) override;
};

// The lamp kind of a lamp object: 3 lamp-button, 4 latching lamp-button
// (Brisal "route_can"), 2 button, 0 lamp.
int PanelLampKind(uint32_t object, int32_t panelKind);
// The same from the object's base name, OBJTYPE and whether the name is a
// button record of its station.
int PanelLampKindOf(std::string name, int objType, bool buttonRecord, int32_t panelKind);

class CRailSwitchPult;
class CSwitchRailPult;
class PanelAmmeter;
class PanelClock;

// The panel-wide elements of the game in hand.
struct PanelModel {
  PanelModel();
  ~PanelModel();
  int32_t kind = 0;
  std::vector<std::unique_ptr<CButtonFunPult>> functionButtons;
  std::vector<std::unique_ptr<CLampFunPult>> functionLamps;
  std::vector<CSwitchButtonPult*> switchButtons;
  // Owned by their switches' LayoutObjects.
  std::vector<CSwitchRailPult*> switchRails;
  std::vector<std::unique_ptr<PanelAmmeter>> ammeters;
  std::vector<std::unique_ptr<PanelClock>> clocks;
  // The stations whose switch-highlighting button is pressed (station
  // index from 0).
  std::set<int> highlighted;
  // Every press and release of a highlighting button: station index,
  // pressed, game second.
  struct Highlight {
    int station;
    bool pressed;
    int32_t second;
  };
  std::vector<Highlight> highlights;
  // Set while the bell lamps' one-second timer runs.
  class BellTimer;
  std::unique_ptr<BellTimer> bell;
  void Clear();
};
inline constinit const GameSlot<PanelModel> kPanelModelSlot("panel model");

// The panel description file named by the settings ("" for none).
std::string PanelDescriptionPath();
// The panel element of the index's object for the panel kind (3 or 4).
void CreatePanelElement(int32_t index, int32_t panelKind);
// The panel-wide elements of every station, the switch-button check and
// the devices' timer (after every object's element is made).
void BuildPanelModel(int32_t panelKind);
// Switches the panel off at the program's end: the function buttons and
// lamps go, the changed outputs are sent and 600 ms given to them.
void PanelShutdown();
// Every function lamp of the key (0 "ooc_bell", 1 "ЗвонокОповещения") and
// station lit or dark; key 1 lit goes dark again after 1000 ms.
void SetPanelFunctionLamp(int station, int lampKey, bool on);
// The bell lamps' time-out (the one-shot timer's handler).
void PanelBellTimeout();
