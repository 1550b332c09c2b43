#pragma once
// The remote procedures that change the model, one row each: the server
// routine frame runs such a routine only as an entry of the command road,
// which first checks the caller's rights on what the row says the call acts
// on (CommandRoad::Admits). A refused call runs nothing and answers the
// row's failure result.
//
// A procedure that changes the model and has no row here would run for any
// admitted peer at any station: a new one gets its row. The frame checks at
// compile time that each row's routine is the procedure's and that its
// argument positions name parameters of the right type.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

// What a call acts on, found from the argument at `argument` (0-based):
enum class RoadTarget : uint8_t {
  Unit,            // a rolling unit by number (in long)
  UnitRef,         // a rolling unit by number (in-out long)
  UnitPair,        // two units: `argument` (in-out long) and `second` (in long)
  UnitRecord,      // a unit's PE_REC, or a car's WAG_REC/LOK_REC of a unit, by database address
  // A wagon's new record image: the record's database address at
  // `argument`, its size after it, the image after that. Only a yard
  // wagon's task mark and destination track may change
  // (TrnYards/PnpRecords.h); any other write names no station.
  YardWagonMark,
  Object,          // a station object by record address
  ObjectName,      // a station object by its name
  NameStation,     // the station whose number is the name's last byte (the red cap list's key)
  Fault,           // a fault by key
  FaultEvent,      // a fault by the number of one of its events
  // An edited approach list: the rows (`argument`, in chars) of the size
  // at `second` (in long), each acting on the station its unit waits at and
  // on the station of the section the row names
  ApproachRows,
  None,            // nothing of a station: the teacher's session only
};

enum class RoadRights : uint8_t {
  StationControl,   // direct or dispatcher control of the target's station
  TeacherSession,   // the teacher's session (never a peer's)
  Participant,      // any peer with a client-table row of its own (nothing of a station)
  // Station control when the status at `rightsArgument` only reports the
  // fault (Lgk/FaultStations.h), else the teacher's session.
  StationControlForAReport,
  // Station control when the template named at `rightsArgument` is an
  // "Исправный ..." one, else the teacher's session.
  StationControlForAHealthyTemplate,
};

struct ModelChangingProcedure {
  int32_t number;
  std::string_view routine;
  RoadTarget target;
  int8_t argument;
  int8_t second;  // UnitPair's second unit, ApproachRows' size; else -1
  RoadRights rights;
  int8_t rightsArgument;  // see RoadRights; else -1
  // Whether the routine is a dry run that changes nothing (then a refusal
  // writes no line). None of these is.
  bool dryRun;
  // The answer of a refused call (a void routine answers nothing), and an
  // out parameter it sets (-1: none) with its value.
  int32_t failure;
  int8_t failureOut;
  int32_t failureOutValue;
};

inline constexpr ModelChangingProcedure kModelChangingProcedures[] = {
    // number, routine, target, argument, second, rights, rights argument, dry run, failure, out, out value
    {2, "rpcdoPeOperation", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // A brake shoe under a car or taken away; the routine's own refusals
    // answer non-zero, never 0 "done".
    {5, "rpccheckPeCar", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 1, -1, 0},
    // Either unit may be the one that leaves the model.
    {8, "rpccouplePe", RoadTarget::UnitPair, 0, 1, RoadRights::StationControl, -1, false, 1, -1, 0},
    {9, "rpcuncouplePe", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 1, -1, 0},
    // Refused: 1 with the outcome 2, as the routine answers a refusal.
    {10, "rpcsetTrainNumber", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 1, 3, 2},
    {11, "rpcchangeTrainNumber", RoadTarget::UnitRef, 0, -1, RoadRights::StationControl, -1, false, 1, 1, 2},
    // The unit leaves the depot onto the named track.
    {14, "rpcdepotOperation", RoadTarget::ObjectName, 2, -1, RoadRights::StationControl, -1, false, 1, -1, 0},
    {19, "rpcsetHillWay", RoadTarget::Object, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // Writes a wagon's destination way.
    {23, "rpcgetDbField", RoadTarget::UnitRecord, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {30, "rpcdoPeCommand", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {34, "rpcfaultCallRepairTrain", RoadTarget::None, -1, -1, RoadRights::TeacherSession, -1, false, 0, -1, 0},
    {35, "rpcfaultCreate", RoadTarget::Fault, 0, -1, RoadRights::StationControlForAReport, 4, false, 0, -1, 0},
    // A screen event of no fault: a pupil's red cap writes one.
    {36, "rpcfaultCreateByText", RoadTarget::None, -1, -1, RoadRights::Participant, -1, false, 0, -1, 0},
    {49, "rpcfaultReport", RoadTarget::Fault, 1, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // Starts the repair's clock.
    {50, "rpcfaultRequestHint", RoadTarget::Fault, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {51, "rpcfaultSetDuty", RoadTarget::Fault, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // Makes a fault on an object from a template.
    {55, "rpcfaultFind", RoadTarget::Object, 2, -1, RoadRights::StationControlForAHealthyTemplate, 1, false, 0, -1, 0},
    {56, "rpcfaultSetText", RoadTarget::None, -1, -1, RoadRights::TeacherSession, -1, false, 0, -1, 0},
    {57, "rpcsetRedCap", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {61, "rpcsetObjectFlags", RoadTarget::ObjectName, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // Queues a throw of the switch.
    {63, "rpcgetObjectState", RoadTarget::Object, 1, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // The securing report: 1 is "not taken".
    {66, "rpcreportPe", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 1, -1, 0},
    {71, "rpcsetPeFlags", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {75, "rpcfaultSetDutyState", RoadTarget::Fault, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {76, "rpcfaultSetDutyFlag2", RoadTarget::Fault, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {77, "rpcfaultRepairRequest", RoadTarget::Fault, 1, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {79, "rpcfaultSetStationText", RoadTarget::None, -1, -1, RoadRights::TeacherSession, -1, false, 0, -1, 0},
    // The unit takes the limits of the warnings in force at once.
    {81, "rpcpeUpdate", RoadTarget::UnitRecord, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // Only rows of stations the caller controls.
    {85, "rpcsetApproachTrains", RoadTarget::ApproachRows, 1, 0, RoadRights::StationControl, -1, false, 0, -1, 0},
    {90, "rpcfaultApply", RoadTarget::FaultEvent, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {100, "rpcsetPeStateFlags", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // A peer marks a siding's wagon for the yard's work; it writes no other
    // record and no other field.
    {103, "rpcdbWriteRecord", RoadTarget::YardWagonMark, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // A new unit or car record stands at no station yet.
    {105, "rpcdbNewRecord", RoadTarget::None, -1, -1, RoadRights::TeacherSession, -1, false, 0, -1, 0},
    {109, "rpcdbConnectToSet", RoadTarget::UnitRecord, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // A siding's shunting work, named by its key, whose last byte is the
    // siding's station number.
    {110, "rpcshipSetYardData", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {113, "rpcshipSetFrontData", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {114, "rpcshipNotify", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {116, "rpcshipWorkStart", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // The completion notice of a siding, named by its key.
    {117, "rpcshipSetState", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {119, "rpcshipTaskUpdate", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {120, "rpcshipEscWork", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {122, "rpcshipMessage", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {123, "rpcshipOut", RoadTarget::NameStation, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    // A siding's operator record: the participant (p1) at the siding named
    // by its key (p2).
    {133, "rpcshipCreate", RoadTarget::NameStation, 1, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {134, "rpcshipDestroy", RoadTarget::NameStation, 1, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {137, "rpctoggleCheckUp", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
    {138, "rpccancelCheckUp", RoadTarget::Unit, 0, -1, RoadRights::StationControl, -1, false, 0, -1, 0},
};

inline constexpr size_t kModelChangingProcedureCount = std::size(kModelChangingProcedures);

// The row of procedure `number`, kModelChangingProcedureCount for none.
constexpr size_t ModelChangingRowOf(int32_t number) {
  for (size_t i = 0; i < kModelChangingProcedureCount; ++i)
    if (kModelChangingProcedures[i].number == number) return i;
  return kModelChangingProcedureCount;
}
