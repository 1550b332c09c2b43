#pragma once
// The loading pass: after the main window exists, it brings every part of
// the workstation up in a fixed order (the clock, the single-instance lock
// and the event protocol, the exchange mode, the subsystems, one cycle
// step). Before it the start-up loads the station files and checks the
// files that the settings name. Every failure here is a fatal stop.
//
// Parts of the workstation that are not built yet are steps of their own in
// the start-up progress window that report "OK" and do nothing.
#include <cstdint>
#include <string>

// 1 while the pass runs (no outside workstation program is started then).
int32_t LoadingFlag();

void LoadAll();

// Sets the game clock from [настройка] "Время" and "Начало"; returns
// whether it left the clock paused for the pass (to be resumed at its end).
// A speed outside 0..10 is the fatal stop.
bool StartClock();

// The single-instance lock on the event protocol and its opening, then the
// program-start event. A second copy on the same protocol folder stops with
// "Программа уже запущена (захвачен system.pro)".
void LockSystemProtocol();

// The composition must exist and be readable; the station model reads it.
void LoadStationFiles(const std::string& compositionFile, bool clientSettings);

// [настройка] "ЗвонокВзреза" must name a readable file ("???" or empty: none).
void CheckListedFiles();
