#pragma once
// Buttons that act only while they are held down: the invitation-signal
// button ("#" and the signal's name) and the held route buttons ("=" at a
// station of route-button mode 1). The list of the buttons held now lives
// for the whole run; a numbered command (the station code after a blank)
// releases the oldest held button of that station.
//
// Used on the thread that executes commands, with the model lock held.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interlocking/InterlockingCommands.h"

class ButtonHoldedBase {
 public:
  // An empty name fills all 13 characters with 0; a longer one is cut to 13.
  ButtonHoldedBase(const std::string& name, int32_t number);
  virtual ~ButtonHoldedBase() = default;
  // What the button does when pressed (press not 0) or released.
  virtual void Action(int press) { (void)press; }

  int32_t Number() const { return number_; }
  // The name as a zero-terminated text (at most 13 characters).
  std::string Name() const;
  bool Empty() const { return number_ == 0 && name_[0] == 0; }

 private:
  int32_t number_;  // the station code while held, 0 for a temporary object
  char name_[13];
};

// "#" + signal name: the invitation aspect of the signal while held.
class ButtonPromptHolded : public ButtonHoldedBase {
 public:
  using ButtonHoldedBase::ButtonHoldedBase;
  void Action(int press) override;
};

// "=" + signal name at a station of route-button mode 1: the held route
// button, whose action belongs to the routes from signal buttons.
class ButtonRouteRCHolded : public ButtonHoldedBase {
 public:
  using ButtonHoldedBase::ButtonHoldedBase;
  void Action(int press) override;
};

// The process-wide list of held buttons, in order of pressing.
class HeldButtonList {
 public:
  static HeldButtonList& Instance();
  // Appends a held button (stored as a prompt button; a release chooses
  // its class again from the name).
  void Add(const std::string& name, int32_t number);
  // Removes the first entry of that name; nothing when there is none.
  void Remove(const std::string& name);
  // The first entry whose number is `number`, or none.
  const ButtonPromptHolded* FirstOfNumber(int32_t number) const;
  const std::vector<ButtonPromptHolded>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  std::vector<ButtonPromptHolded> entries_;
};

// A new object of the class the name asks for: "#" a prompt button, "="
// at a station of route-button mode 1 a held route button; none otherwise.
std::unique_ptr<ButtonHoldedBase> MakeHeldButton(const ButtonHoldedBase& held);
