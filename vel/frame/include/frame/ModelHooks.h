#pragma once
// The hooks by which the model's lower libraries reach the layers above
// them: the element events (Net/ElementModelCalls.h), the stations and
// memory that the networking exchanges (Net/NetModelCalls.h), the bells'
// outputs (frame/EventSounds.h), the interlocking's occupancy events that
// the movement's waiting lists hear (movement/Waiting.h), the movement's
// answers to the faults (movement/FaultUnits.h) and the train
// graph's reading of places and units (HemPlaces/HemPlaces.h) and its
// periodic writing of the window-state file (frame/Placement.h). The start-up
// installs them once, before the first station file is read; a test that
// builds the model installs them the same way.
void InstallModelHooks();
// The forecast's worker and the shell's forecast entries (ForecastHooks.cpp).
void InstallForecastHooks();
// The dispatcher orders' dialog rectangle in the dialogs' position store
// (DialogPosition, frame/Placement.h); part of InstallForecastHooks.
void InstallDialogPlacementStore();
