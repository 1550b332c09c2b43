#pragma once
// The layout's trains: the real locomotives that follow the simulated ones.
// On a layout over LocoNet a train's speed goes out as slot commands
// (Layout/LocoNet.h) through its speed tables; on a Modbus layout a train
// switches the track power of the sections it occupies. The registry
// belongs to the game in hand; GUI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace wl { class TMenu; }

// Speed -> decoder speed step (0..127).
using LayoutSpeedTable = std::map<double, int>;

// Reads "step:speed;step:speed;..." (at most 1023 characters). An entry
// whose step is outside 0..127 or that does not read is logged and left
// out; of two entries at one speed the first counts.
LayoutSpeedTable ParseLayoutSpeedTable(const std::string& text, int locomotive);
// The step for a speed: 0 below 1; the first entry's step below its speed;
// between two entries the step grows evenly with the speed; the last
// entry's step beyond it. `empty` is set for an empty table asked for a
// speed of at least 1 (step 0).
int LayoutSpeedStep(const LayoutSpeedTable& table, double speed, bool* empty = nullptr);

class CTrainElement {
 public:
  explicit CTrainElement(int number) : number_(number) {}
  virtual ~CTrainElement() = default;
  CTrainElement(const CTrainElement&) = delete;
  CTrainElement& operator=(const CTrainElement&) = delete;

  virtual void SetSpeed(double speed, int direction);
  virtual void SetDirection(int flag);
  virtual void SetFunction(int value, bool on);
  virtual void EmergencyStop();

  int Number() const { return number_; }
  uint8_t SpeedStep() const { return step_; }
  LayoutSpeedTable tableD, tableR;
  // [отладка] "изменение_скорости", read by the registry's load.
  bool logSpeed = false;

 private:
  int number_;
  uint8_t step_ = 255;  // nothing sent yet: the first command always goes
  uint32_t lastChange_ = 0;
  bool emptyLogged_ = false;
};

// A Modbus layout's train: the rails under it carry its power.
class CTrainElementA : public CTrainElement {
 public:
  explicit CTrainElementA(int number) : CTrainElement(number) {}
  void SetSpeed(double speed, int direction) override;
  void SetDirection(int flag) override;
  void EmergencyStop() override;
  // The station objects (record addresses) the train occupies now: rails
  // of those it left get 0, those of the list its drive.
  void Occupy(const std::vector<uint32_t>& objects);
  const std::set<uint32_t>& Occupied() const { return occupied_; }
  bool Moving() const { return moving_; }
  bool Forward() const { return forward_; }

 private:
  void Refresh();
  std::set<uint32_t> occupied_;
  bool forward_ = false;
  bool moving_ = false;
};

class LayoutTrainRegistry {
 public:
  // [поезда] of the layout file for the layout kind (1 LocoNet trains, 2
  // Modbus trains); an existing number keeps its element.
  void Load(const std::string& layoutFile, int layoutKind);
  bool Has(int number) const { return trains_.count(number) != 0; }
  CTrainElement* Find(int number) const;
  // The number of the n-th train in number order, 0 past the end.
  int NthNumber(int n) const;
  int Count() const { return static_cast<int>(trains_.size()); }
  void SetSpeed(int number, double speed, int direction);
  void SetDirection(int number, int flag);
  // Lights on, then speed 0 in the direction `directionOf` gives.
  void StopAll(int (*directionOf)(int number));
  void SetDirections(int (*directionOf)(int number));
  // A Modbus layout's unit on these objects (its first locomotive).
  void Occupy(int number, const std::vector<uint32_t>& objects);
  void Clear() { trains_.clear(); }

 private:
  std::map<int, std::unique_ptr<CTrainElement>> trains_;
};
LayoutTrainRegistry& LayoutTrains();

// The port parameters of the first channel of protocol 13 with the TCP
// server flag; "" when there is none.
std::string LocoNetChannelName();

// The vans on either side of a coupling: decoder address and function bits.
struct LayoutUncouplePair {
  int firstAddress = 0, firstFunction = 0;
  int secondAddress = 0, secondFunction = 0;
};
// Sends the uncoupling to both vans; with [отладка] "отцепка" on, the
// outcome goes to the trace. False when it failed or there is no pair.
bool LayoutUncouple(const LayoutUncouplePair* pair);

// The locomotive menu at start-up (after the layout model is built): the
// registry is loaded; on a layout over LocoNet the trains are stopped, the
// menu (the main window's, none without one) gets "Локомотив №N" items
// 11930.. for the first ten, and the start commands go out. True when a
// layout over LocoNet is present.
bool LocoPopupMenu(wl::TMenu* menu);
