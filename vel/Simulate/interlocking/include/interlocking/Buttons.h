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

// 0 (nothing to do) to 27; what each kind does is ExecuteButtonCommand's.
using ButtonKind = int;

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
