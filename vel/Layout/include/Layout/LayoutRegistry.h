#pragma once
// The layout binding of the game in hand: which track sections are bound to
// a layout element (by the section's model-memory index), the pieces into
// which the element's sensors divide each of them and those the sensors
// report occupied; which locomotive numbers have a layout train element;
// and the driver link that carries the sensor reports in (as timed
// commands 31 and 32) and the trains' speeds out.
//
// The sensor side runs on the driver link's thread, the model side on the
// GUI thread: the registry has its own lock and hands out copies.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Layout/LayoutBinding.h"
#include "Layout/LayoutLines.h"
#include "qzlib/GameSlots.h"

struct TimedCommandPlace;

struct LayoutSectionBinding {
  int32_t index = 0;      // the section's model-memory index
  uint32_t section = 0;   // its record address
  uint32_t seenFrom = 0;  // the neighbour from which the pieces are given
  int32_t station = 0;
  std::string name;       // without the station character
  // Pieces in percent, ascending, seen from `seenFrom`; and their states.
  std::vector<std::pair<int32_t, int32_t>> pieces;
  std::vector<bool> occupied;
};

class LayoutLink;

class LayoutRegistry {
 public:
  LayoutRegistry();
  ~LayoutRegistry();
  LayoutRegistry(const LayoutRegistry&) = delete;
  LayoutRegistry& operator=(const LayoutRegistry&) = delete;

  // Forgets every binding and ends the link.
  void Clear();
  void BindSection(LayoutSectionBinding binding);
  void BindTrain(int32_t locomotive);
  bool HasSections() const;

  bool SectionElement(int32_t index, LayoutSectionPieceList& out) const;
  bool HasTrain(int32_t locomotive) const;
  // The layout's train tracking: the sections (record addresses, head
  // first) on which the program last placed the train of a locomotive;
  // none for a train it never placed or took off the track.
  void TrackTrain(int32_t locomotive, std::vector<uint32_t> sections);
  std::vector<uint32_t> TrackedSections(int32_t locomotive) const;
  // The piece of the section that holds `percent`, numbered from 1 as the
  // layout's sensors count them; "" when the index is not bound.
  std::string PieceText(int32_t index, uint32_t from, int32_t percent) const;

  // A sensor report: the pieces of the section that overlap the report's
  // span take its state, and each of them becomes a place for the timed
  // command of kind 31 (occupied) or 32 (free). False, with the reason, for
  // a section that is not bound (the state is then unchanged).
  bool ApplyReport(const LayoutReport& report, std::vector<TimedCommandPlace>& places, std::string& why);

  // The driver link: connects to the driver's local socket (retrying while
  // the driver is not there) and runs until Clear or the end of the game.
  void StartLink(const std::string& socketPath);
  bool LinkConnected() const;
  // A line to the driver; dropped while it is not connected.
  void Send(const std::string& line);

 private:
  mutable std::mutex lock_;
  std::vector<LayoutSectionBinding> sections_;
  std::vector<int32_t> trains_;
  std::vector<std::pair<int32_t, std::vector<uint32_t>>> tracked_;
  std::unique_ptr<LayoutLink> link_;
};

// The layout binding of the game in hand.
inline constinit const GameSlot<LayoutRegistry> kLayoutRegistrySlot("layout binding");
LayoutRegistry& Layout();

// The model-speed sink: the speed (10 × metres per real second) and the
// direction byte go to the layout train of that locomotive number; nothing
// when the layout has none.
void SetLayoutTrainSpeed(int32_t locomotive, double speed, int direction);
bool HasLayoutTrain(int32_t locomotive);
// A unit placed on the layout's sections (head first; none: taken off the
// track): the train of each of its locomotives that the layout has is
// tracked there, and the driver is told (the PLACED line).
void TrackLayoutTrain(int32_t locomotive, const std::vector<uint32_t>& sections);

// One line from the layout driver, as the link hands it over: a report is
// applied to the game's registry and queued as timed commands; anything
// else is logged and dropped.
void LayoutDriverLine(const std::string& line);
