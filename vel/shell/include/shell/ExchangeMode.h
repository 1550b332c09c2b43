#pragma once
// The exchange mode: what drives the model memory and where operator
// commands go, decided once per start by SelectExchangeMode.
//
// ExchangeMode() (qzlib/Exchange.h, the one copy): field equipment, local
// simulation, client of a server (pupil) or server of a networked game. It
// fixes the exchange
// step, which the cycle step calls with the model memory, and the command
// road, which takes every operator command. Both are set once and stay for
// the run; the GUI thread reads them.
#include <cstdint>

#include "engine/CommandRoad.h"
#include "qzlib/Exchange.h"

// The exchange step: takes the model memory; returns 1 when nothing more is
// pending.
using ExchangeStepFn = uint32_t (*)(uint8_t* modelMemory);
ExchangeStepFn ExchangeStep();
void SetExchangeStep(ExchangeStepFn step);
// The command road of the game in hand (engine/CommandRoad.h), which every
// station window is handed when it is made; it lives and ends with the
// game. Setting it tells the model's context whether the road reaches a
// model.
CommandRoad& ShellCommandRoad();
void SetShellCommandRoad(const CommandRoad& road);

// Whether the workstation simulates its model is the model's context's
// answer, `IsSimulatorMode` (Se/SeGlobal.h): the exchange mode, and whether
// the road reaches a model, which SetShellCommandRoad keeps told.

// Key-step mode: [настройка] "Время" = "клавиша" freezes the game clock,
// which then moves one second per key step. Set by the start of the clock
// from the settings (ShellSettings::KeyStepMode).
bool KeyStepMode();
void SetKeyStepMode(bool on);

// Runs once per start from the loading pass (not in the view-only start):
// reads [настройка] "Режим" and the simulation setting (ShellSettings) and
// installs the hooks; checks
// a Modbus layout controller and the consistency of the layout and outside
// channel settings (fatal stops with their texts); creates the ammeter
// window.
void SelectExchangeMode();

// The texts of the consistency check of the layout and channel settings:
// none (null) when the two conditions agree.
const char* LayoutChannelMismatchText(bool outsideTrainer, bool layoutOrPanel, bool outerChannels);

// The ammeter window that the selection created (0 when none).
uint32_t AmmeterWindowHandle();
