#pragma once
// The kinds of panel buttons and the button command interpreter.
//
// A button name is at most 12 characters: its first character tells the
// button's role ("=" a route button at a signal, "+" and "-" switch
// throws, ...), its last character is the station suffix (the station's
// number as one character).
#include <cstdint>
#include <string>

#include "interlocking/InterlockingCommands.h"

// What each kind does is ExecuteButtonCommand's; the numbers are those of
// the interpreter's trace line.
enum class ButtonKind : int {
  None = 0,              // nothing to do
  TildeRefused = 1,      // "~" at a station of route-button mode 1
  TildeCancel = 2,       // "~" in mode 2: cancels the route
  HeldRouteButton = 3,   // "=" in mode 1
  SignalRoute = 4,       // "=" in mode 2: the route from the signal, or its cancel
  Route = 5,             // a route button
  SwitchThrow = 6,       // "+", "-"
  SwitchControl = 7,     // "!"
  ManualCancelMark = 8,  // "?"
  HeldPrompt = 9,        // "#"
  GroupRoute = 10,       // "AA"
  AutoAction = 11,       // "A"
  BlankName = 12,        // a name beginning with a blank (refused)
  Lamp = 13,             // "k"
  PendingRequestCancel = 14,  // "nabor_can"
  RouteCancelMode = 15,  // "route_can"
  WkLamp = 16,           // "wk"
  WkState = 17,          // a name holding "wk"
  ManualCancel = 18,     // "man_can"
  HumpSignal = 19,       // "hill"
  BellSilence = 20,      // "ooc_bell"
  BellOffLamp = 21,      // "ooc_bell_bn"
  ControlMode = 22,      // "___СУ_", "___ОСУ_", "РУ_"
  DispatcherPermission = 23,  // "РОН", "РОЧ", "ОРОН", "ОРОЧ"
  LockAllLamp = 24,      // the lock lamps, by the element's type
  LockOddLamp = 25,
  LockEvenLamp = 26,
  Block = 27,            // "x", "y", "b", "z", "w"
};

// The kind of a button of a station whose RouteButtonMode is `routeButtonMode`.
// The rules apply in a fixed order, the first that matches decides; one rule
// asks the record store for the type of the element bearing the name.
ButtonKind ClassifyButton(const std::string& name, int32_t routeButtonMode);

// The longest button name: the record store's BUTTON_NAME holds 12
// characters and the terminating zero.
inline constexpr size_t kButtonNameLimit = 12;

// The interpreter's trace line of one command ("кнопка NAME вид K нажата
// P"), written to the debug trace before the kind's work runs.
std::string ButtonCommandTraceLine(const std::string& name, ButtonKind kind, int press);

// The external-trainer setting ("настройка" "ЛК.ВнешнийТренажер") and the
// southern protocol ("Обмен с внешними АРМ" "ПротоколЮг"), both default no,
// read at the first command that needs them.
bool ExternalTrainer();
bool SouthernProtocol();
