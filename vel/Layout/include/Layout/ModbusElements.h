#pragma once
// The elements of a Modbus layout (layout kind 2): station objects bound to
// the Modbus controller's devices, from the panel file's "макет"N (or
// "пульт"N) lines. Signals and tracks reuse the LocoNet layout's aspect
// logic and sensor description. GUI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Layout/LayoutElements.h"

class ModbusElem;
class ModbusRail;

// A list of Modbus devices (owned by the controller).
class CElementA {
 public:
  // The devices that still live stop telling this element.
  virtual ~CElementA();
  // None and a device already listed are ignored (none is remembered as a
  // missing device); otherwise the device is listed and hears `owner`.
  virtual void AddDevice(ModbusElem* device);
  const std::vector<ModbusElem*>& Devices() const { return devices_; }

 protected:
  // The "недействующие" line when a device is missing or there is none.
  void CheckDevices(const std::string& line) const;
  // The element that the devices report to.
  CElement* listener_ = nullptr;

 private:
  std::vector<ModbusElem*> devices_;
  bool missing_ = false;
};

// The device of a description item "word:module.register.bit" for the
// panel kind (3 or 4; another kind makes none), or none.
ModbusElem* ModbusDeviceOfItem(const std::string& word, const uint32_t (&numbers)[3], int parts, int32_t kind,
                               int32_t panelKind);

// The bytes a signal's device of this kind gets for an aspect: one byte of
// table A for a simple light or lamp, five of table B for a light pole,
// none for another kind or an aspect the table does not hold.
std::vector<uint8_t> ModbusSignalData(int32_t deviceKind, int aspect);

class CSemaA : public CElementA, public CSemaElement {
 public:
  CSemaA(LayoutObject& owner, const std::string& description, int32_t panelKind);
  void SetState(uint8_t state, int extra) override;
};

class CSwitchA : public CElementA, public CElement {
 public:
  CSwitchA(LayoutObject& owner, const std::string& description, int32_t panelKind);
  void SetState(uint8_t state, int extra) override;
  bool TakesStates() const override { return true; }
  bool PairedSwitchActive() const override { return true; }
  void PairedSwitchCommand(uint8_t) override {}
  bool Inverted() const { return inverted_; }

 private:
  bool inverted_ = false;
};

class CButtonA : public CElement, public CElementA {
 public:
  CButtonA(LayoutObject& owner, const std::string& description, int32_t panelKind);
};

class CRailA : public CElementA, public CWayElement {
 public:
  CRailA(LayoutObject& owner, const std::string& description, int station);
  ~CRailA() override;
};

// Station object (record address) -> the rail devices of its CRailA.
std::map<uint32_t, std::vector<ModbusRail*>>& ModbusRailMap();

// The element of a Modbus layout for an object of this nature (1 track, 2
// signal, 4 switch, 8 lamp), or none.
std::unique_ptr<CElement> CreateModbusLayoutElement(LayoutObject& owner, int nature, const std::string& description,
                                                    int station);
