#pragma once
// The sidings in the saved game: a header text "Грузовые дворы: time=...
// ver=01.00" with its zero byte, then one yard record per registered
// siding in registry order (stations by code, within a station by name).
// A yard record holds the completion notice, the yard's name and key, the
// statistics and the journal; the wagons are in the saved record store, so
// the restore checks that their marks and times agree, rebuilds the
// shunting plan and re-arms the timers of the work and of the cargo
// operations. Under the model lock, on the workstation that owns the model.
#include <ctime>
#include <string>

#include "qzlib/ByteImage.h"

class TDescrShipYard;

inline constexpr const char* kSidingSectionVersion = "01.00";
// The box a failed restore of the sidings shows.
inline constexpr const char* kSidingSectionBoxTitle = "Чтение данных по ПНП";

// The header for that moment (UTC): "Грузовые дворы: time=dd.mm.yy
// HH:MM:SS ver=01.00", two blanks between date and time.
std::string SidingSectionHeader(std::time_t now);

bool SaveYardState(const TDescrShipYard& yard, qz::ByteWriter& out);
// Reads one record into the yard of that name and key. A short read, a bad
// count and every disagreement with the record store raise ParseError.
void RestoreYardState(TDescrShipYard& yard, qz::ByteReader& in);

bool SaveSidings(qz::ByteWriter& out);
// Reads and checks the header, then each siding's record. False after an
// error, which a stop-icon box "Чтение данных по ПНП" has shown; the
// sidings restored before it keep their state.
bool LoadSidings(qz::ByteReader& in);
// The section read as LoadSidings reads it, with nothing taken: false
// (with the error's text) when its header or a record's fields are damaged.
bool CheckSidings(qz::ByteReader& in, std::string& error);
