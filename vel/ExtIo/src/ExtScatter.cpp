/*
 * Keeps a table that ties model objects to positions in a station's outgoing telesignal image.
 * Rows pile up as raw bytes, first from the composition's table and then from callers. Records()
 * decodes them, finds the objects in model memory and expands a row into as many as three records.
 * The free functions reach the table through ExtScatterTableInstance(), so the first of them to
 * run loads the composition's rows.
 */
#include "ExtIo/ExtScatter.h"

#include <string_view>

#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/OrdEsr.h"
#include "qzlib/error.h"

namespace {

constexpr size_t kNameWidth = 13;

// The row's station value as an ESR code.
int32_t CodeOfStationValue(int32_t value) {
  // 1 to 255 is taken as a station number and converted; zero, negative and larger values pass
  // through unchanged.
  return value > 0 && value < 256 ? StationCodeOfNumber(value) : value;
}

// The row's station value as a station number, 0 when unknown.
int32_t NumberOfStationValue(int32_t value) {
  return value > 0 && value < 256 ? value : StationNumberOfCode(value);
}

struct ScatterGame {
  ExtScatterTable table;
  bool loaded = false;
};
const GameSlot<ScatterGame> kScatterGame("distribution table");

}  // namespace

ExtScatterRow ExtScatterDecodeRow(const uint8_t* bytes) {
  qz::ByteReader r(bytes, kExtScatterRowSize);
  ExtScatterRow row;
  row.object = Cp866To1251(r.FixedText(kNameWidth));
  row.singleBit = r.U8();
  row.station = r.I32();
  for (ExtScatterRow::Field& f : row.fields) {
    f.station = r.I32();
    f.position = r.U16();
  }
  return row;
}

std::string ExtScatterEncodeRow(const ExtScatterRow& row) {
  qz::ByteWriter w;
  // One byte less than the field, because the zero written next completes the 13 bytes that the
  // decoder reads as the name.
  w.FixedText(Cp1251To866(row.object), kNameWidth - 1);
  w.U8(0);
  w.U8(row.singleBit);
  w.I32(row.station);
  for (const ExtScatterRow::Field& f : row.fields) {
    w.I32(f.station);
    w.U16(f.position);
  }
  // The subtraction is unsigned, so the fields written above must not outgrow the row size.
  w.Zeros(kExtScatterRowSize - w.Size());
  return w.Take();
}

void ExtScatterTable::AppendRows(const uint8_t* rows, size_t count) {
  if (rows && count) rows_.append(reinterpret_cast<const char*>(rows), count * kExtScatterRowSize);
}

const std::vector<ExtScatterRecord>& ExtScatterTable::Records() {
  if (NeedsBuild()) return records_;
  ModelMemory& memory = ModelMemory::Instance();
  for (size_t at = 0; at + kExtScatterRowSize <= rows_.size(); at += kExtScatterRowSize) {
    const ExtScatterRow row = ExtScatterDecodeRow(reinterpret_cast<const uint8_t*>(rows_.data() + at));
    const int32_t number = NumberOfStationValue(row.station);
    std::string name = row.object;
    // Objects are looked up by name plus one byte with the station number: "AB" at station 5
    // becomes "AB\x05". The number must therefore fit a byte, which the next check makes sure of.
    name.push_back(static_cast<char>(number));
    const uint32_t address = number > 0 && number < 256 ? FindObjectRecordByName(name) : 0;
    const int16_t index = address ? ObjectMemoryIndex(address) : 0;
    if (index <= 0 || static_cast<uint32_t>(index) >= memory.Count()) {
      // A composition's row is outside data: the row is skipped, not the
      // program stopped.
      LogError("Таблица раздачи: строка %d: у станции %d нет объекта \"%s\"; строка пропущена",
               static_cast<int>(at / kExtScatterRowSize + 1), static_cast<int>(row.station), row.object.c_str());
      continue;
    }
    ExtScatterRecord base{};
    base.object = index;
    // Mask 2 needs both a two-bit object and a zero singleBit; otherwise the record tests bit 0 of
    // the state.
    base.mask = memory.BitCounts()[static_cast<size_t>(index)] == 2 && row.singleBit == 0 ? 2 : 1;
    const auto add = [&](const ExtScatterRow::Field& f, uint8_t offFlashing, uint8_t offSteady) {
      ExtScatterRecord r = base;
      r.offWhenFlashing = offFlashing;
      r.offWhenSteady = offSteady;
      r.position = f.position;
      r.station = CodeOfStationValue(f.station);
      records_.push_back(r);
    };
    const bool more = row.fields[1].Filled() || row.fields[2].Filled();
    // With fields 0 and 2 filled, the records get flags (1,0) and (0,1); field 0 alone gets (0,0).
    if (row.fields[0].Filled()) add(row.fields[0], more ? 1 : 0, 0);
    if (row.fields[1].Filled()) add(row.fields[1], 1, 0);
    if (row.fields[2].Filled()) add(row.fields[2], 0, 1);
  }
  // The decoded rows go, so that a later call does not append the same records twice.
  rows_.clear();
  return records_;
}

ExtScatterTable& ExtScatterTableInstance() {
  ScatterGame& game = *kScatterGame;
  if (!game.loaded) {
    // Set before loading, so the composition's rows are appended once per slot.
    game.loaded = true;
    if (const std::optional<std::string>& rows = TheCompositionTables().ExtraTable3)
      game.table.AppendRows(reinterpret_cast<const uint8_t*>(rows->data()), rows->size() / kExtScatterRowSize);
  }
  return game.table;
}

void ExtScatterTableAppendRows(const uint8_t* rows, size_t count) { ExtScatterTableInstance().AppendRows(rows, count); }
bool ExtScatterTableIsEmpty() { return ExtScatterTableInstance().IsEmpty(); }
bool ExtScatterTableNeedsBuild() { return ExtScatterTableInstance().NeedsBuild(); }
const std::vector<ExtScatterRecord>& ExtScatterTableRecords() { return ExtScatterTableInstance().Records(); }

int32_t StationCodeOfNumber(int32_t number) {
  // The range check comes before the cast, which would turn 256 into 0.
  return number >= 0 && number <= 255 ? EsrOfStationNumber(static_cast<uint8_t>(number)) : OE_t::kInvalid;
}
int32_t StationNumberOfCode(int32_t code) { return StationNumberOfEsr(code); }
