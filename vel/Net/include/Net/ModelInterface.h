#pragma once
// The remote-procedure interface of the model: the 144 procedures through
// which a pupil's workstation works on the teacher's server's model.
//
// VEL_MODEL_PROCEDURES is the one table of the interface: number, name,
// result, the frame of the server routine, and the parameters with their
// directions and wire types (the kinds of rpc/Marshal.h, abbreviated in
// namespace modelif below). Everything else is made from it:
// - the local routine of each procedure, declared here by its name in the
//   global namespace and defined by the subsystem that owns that part of
//   the model (a stand-in in the subsystem's folder until it is built);
// - the client stub, rpcclient::<name>, of identical signature (none for a
//   procedure that is only called on the server);
// - model::<name>, which calls the local routine when IsModelLocal() and
//   the stub otherwise, as every call site of a model operation does;
// - the dispatch entry of the server (ModelInterface.cpp).
//
// Frames of the server routines:
//   LOCK            runs inside the model lock (CNetFuncSync)
//   LOCK_C0         the same; answers 0 (or nothing) at once when the
//                   workstation's exchange mode is client (2)
//   LOCK_C0_M0      the same, also in exchange mode 0 (field equipment)
//   SERVER_C0_M0    as LOCK_C0_M0, and there is no client stub
//   FREE            takes no lock (works only on the COM objects of the
//                   participant and results-database servers, or a count)
//
// A failed remote call (no server, connection lost, time-out, a fault)
// throws rpc::CallError out of the stub; the stubs do not catch it.
#include <cstdint>

#include "com/Vaultkeep.h"
#include "Net/ModelBinding.h"
#include "rpc/Marshal.h"
#include "rpc/Server.h"

// ------------------------------------------------------ records on the wire

#pragma pack(push, 1)
// A locomotive depot.
struct DepotRecord {
  char name[100];
  int32_t values[3];
  char text[512];
};
static_assert(sizeof(DepotRecord) == 624);

// A unit of a locomotive depot.
struct DepotUnitItem {
  int32_t values[6];
  char code[8];
  int16_t kind;
};
static_assert(sizeof(DepotUnitItem) == 34);

// An entry of a fault list.
struct FaultListEntry {
  char text[256];
  int32_t values1[2];
  int32_t values2[3];
  char name1[32];
  int32_t values3[2];
  char name2[32];
  int32_t values4[2];
  char description[1024];
  int32_t value5;
  char name3[32];
  int32_t values6[2];
};
static_assert(sizeof(FaultListEntry) == 1424);

// An entry of the module tree: 54 bytes in memory, 56 on the wire, where
// the long is aligned to 4.
struct ModuleTreeItem {
  char name[50];
  int32_t value;
};
static_assert(sizeof(ModuleTreeItem) == 54);
#pragma pack(pop)

template <>
struct rpc::WireCodec<ModuleTreeItem> {
  static constexpr size_t kWireSize = 56;
  static void Write(qz::ByteWriter& w, const ModuleTreeItem& v) {
    w.Bytes(v.name, sizeof v.name);
    w.Zeros(2);
    w.I32(v.value);
  }
  static void Read(qz::ByteReader& r, ModuleTreeItem& v) {
    r.Bytes(v.name, sizeof v.name);
    r.Skip(2);
    v.value = r.I32();
  }
};

// ------------------------------------------------------------------ table

namespace modelif {

using L = rpc::Long;
using C = rpc::Char;
using S = rpc::String;
using LO = rpc::LongOut;
using LIO = rpc::LongInOut;
// Arrays: In, Out, InOut; sized by the value of parameter K ([pK]) or, with
// Ref, by the value that out or in-out parameter K holds ([*pK]).
template <int K> using CharsIn = rpc::InArray<char, rpc::SizeIs<K>>;
template <int K> using CharsOut = rpc::OutArray<char, rpc::SizeIs<K>>;
template <int K> using CharsInOut = rpc::InOutArray<char, rpc::SizeIs<K>>;
template <int K> using CharsInRef = rpc::InArray<char, rpc::SizeIsRef<K>>;
template <int K> using CharsOutRef = rpc::OutArray<char, rpc::SizeIsRef<K>>;
template <int K> using CharsInOutRef = rpc::InOutArray<char, rpc::SizeIsRef<K>>;
template <int K> using LongsIn = rpc::InArray<int32_t, rpc::SizeIs<K>>;
template <int K> using LongsOut = rpc::OutArray<int32_t, rpc::SizeIs<K>>;
template <int K> using LongsInOut = rpc::InOutArray<int32_t, rpc::SizeIs<K>>;
template <int K> using LongsOutRef = rpc::OutArray<int32_t, rpc::SizeIsRef<K>>;
template <int K> using LongsInOutRef = rpc::InOutArray<int32_t, rpc::SizeIsRef<K>>;
template <class R, int K> using RecsIn = rpc::InArray<R, rpc::SizeIs<K>>;
template <class R, int K> using RecsOut = rpc::OutArray<R, rpc::SizeIs<K>>;
template <class R, int K> using RecsOutRef = rpc::OutArray<R, rpc::SizeIsRef<K>>;
template <class R, int K> using RecsInOutRef = rpc::InOutArray<R, rpc::SizeIsRef<K>>;
template <class R> using RecordOut = rpc::RecordOut<R>;

}  // namespace modelif

// X(number, name, result, frame, parameters...)
#define VEL_MODEL_PROCEDURES(X) \
  X(0, rpcgetStationPeList, int32_t, LOCK, L, L, LongsInOut<2>, L, S) \
  X(1, rpcgetPeRecord, int32_t, LOCK, L, LIO, CharsInOutRef<2>, S) \
  X(2, rpcdoPeOperation, void, LOCK, L, L) \
  X(3, rpcgetPeTrainInfo, int32_t, LOCK, L, LIO, CharsInOutRef<2>) \
  X(4, rpcgetPeTrainInfoAt, int32_t, LOCK, L, LIO, CharsInOutRef<2>) \
  X(5, rpccheckPeCar, int32_t, LOCK, L, L) \
  X(6, rpcgetPeNeighbours, int32_t, LOCK, L, LIO, LIO, LIO, LIO, LO) \
  X(7, rpcfindPeYard, int32_t, LOCK, L) \
  X(8, rpccouplePe, int32_t, LOCK, LIO, L) \
  X(9, rpcuncouplePe, int32_t, LOCK, L, L, L) \
  X(10, rpcsetTrainNumber, int32_t, LOCK, L, LIO, CharsInOutRef<2>, LO) \
  X(11, rpcchangeTrainNumber, int32_t, LOCK, LIO, LO) \
  X(12, rpcgetDepotInfo, int32_t, LOCK, L, RecordOut<DepotRecord>) \
  X(13, rpcgetDepotPeList, int32_t, LOCK, S, LIO, RecsOutRef<DepotUnitItem, 2>) \
  X(14, rpcdepotOperation, int32_t, LOCK, S, L, S, LO) \
  X(15, rpcgetHill, int32_t, LOCK_C0, L, LIO, CharsInOutRef<2>, LO) \
  X(16, rpcgetHillPark, int32_t, LOCK, L, S, L, LIO, CharsOutRef<4>) \
  X(17, rpcgetHillWays, int32_t, LOCK, L, LO, LIO, CharsInOutRef<3>, LIO, CharsOutRef<5>) \
  X(18, rpcgetHillWayList, int32_t, LOCK, L, L, LIO, CharsInOutRef<3>) \
  X(19, rpcsetHillWay, int32_t, LOCK, L, LIO, CharsInRef<2>) \
  X(20, rpcisHillStation, int32_t, LOCK, L) \
  X(21, rpcgetTrainHillSheet, int32_t, LOCK, L, L, LIO, CharsOutRef<3>) \
  X(22, rpcgetHillList, int32_t, LOCK, LIO, LIO, CharsInOutRef<2>) \
  X(23, rpcgetDbField, int32_t, LOCK, L, L) \
  X(24, rpcgetDbShortRecord, int32_t, LOCK, L, LIO, CharsOutRef<2>) \
  X(25, rpcgetDbPeRecord, int32_t, LOCK, L, L, CharsOut<2>) \
  X(26, rpcgetPeInfoAt, int32_t, LOCK, L, L, CharsOut<2>) \
  X(27, rpcgetPeInfo, int32_t, LOCK, L, L, CharsOut<2>) \
  X(28, rpcgetDbSetMembers, int32_t, LOCK, L, LIO, CharsOutRef<2>, LO) \
  X(29, rpcgetPeList, int32_t, LOCK, LIO, CharsOutRef<1>, LO, C) \
  X(30, rpcdoPeCommand, int32_t, LOCK, L, L, L, L, L, LO) \
  X(31, rpccheckPeArray, int32_t, LOCK, L, L, LongsOut<2>) \
  X(32, rpcgetInfoText, void, LOCK, L, CharsInOut<1>, L) \
  X(33, rpcfaultIsOnPe, int32_t, LOCK, L, L, CharsInOut<2>) \
  X(34, rpcfaultCallRepairTrain, int32_t, LOCK_C0, S, L, L, L) \
  X(35, rpcfaultCreate, int32_t, LOCK_C0, L, L, CharsIn<2>, S, L) \
  X(36, rpcfaultCreateByText, int32_t, LOCK_C0, S) \
  X(37, rpcfaultGetPeFault, int32_t, LOCK_C0, L, S, LO, L, CharsInOut<4>, S) \
  X(38, rpcfaultGetObjectFault, int32_t, LOCK_C0, L, LO) \
  X(39, rpcfaultGetObjectFaultByName, int32_t, LOCK_C0, S, LO) \
  X(40, rpcfaultGetStationFault, int32_t, LOCK_C0, L, LO) \
  X(41, rpcfaultCounter, int32_t, LOCK, L, L) \
  X(42, rpcfaultGetEventCount, int32_t, LOCK_C0, L, LO) \
  X(43, rpcfaultGetListCount, int32_t, LOCK_C0, L, LO) \
  X(44, rpcfaultGetList, int32_t, LOCK_C0, L, L, RecsOut<FaultListEntry, 2>, LO) \
  X(45, rpcfaultGetEventText, int32_t, LOCK_C0, L, L, L, CharsOut<3>, LIO, CharsInOutRef<5>) \
  X(46, rpcfaultGetText, int32_t, LOCK_C0, L, LIO, CharsInOutRef<2>) \
  X(47, rpcfaultGetHint, int32_t, LOCK_C0, L, LIO, CharsInOutRef<2>) \
  X(48, rpcfaultGetState, int32_t, LOCK_C0, L, LO) \
  X(49, rpcfaultReport, int32_t, LOCK_C0, L, L, L, CharsIn<3>, S) \
  X(50, rpcfaultRequestHint, int32_t, LOCK_C0, L) \
  X(51, rpcfaultSetDuty, int32_t, LOCK_C0, L, L, CharsIn<2>, S) \
  X(52, rpcfaultGetName, int32_t, LOCK_C0, L, LIO, CharsInOutRef<2>) \
  X(53, rpcfaultGetReport, int32_t, LOCK_C0, L, L, L, CharsOut<3>, LIO, CharsOutRef<5>, LIO, CharsOutRef<7>, LIO, CharsOutRef<9>) \
  X(54, rpcfaultGetFullList, int32_t, LOCK_C0, LIO, LongsInOutRef<1>, L, L, L) \
  X(55, rpcfaultFind, int32_t, LOCK_C0, LO, S, L, L) \
  X(56, rpcfaultSetText, int32_t, LOCK_C0, L, S) \
  X(57, rpcsetRedCap, int32_t, LOCK_C0, S, L, LO) \
  X(58, rpcgetRedCap, int32_t, LOCK_C0, S, LO) \
  X(59, rpcgetRedCapList, int32_t, LOCK_C0, L, LIO, CharsInOutRef<2>) \
  X(60, rpcgetRedCapAt, int32_t, LOCK, L, LO) \
  X(61, rpcsetObjectFlags, int32_t, LOCK_C0, S, L, L) \
  X(62, rpcgetObjectFlags, int32_t, LOCK_C0, S, LO) \
  X(63, rpcgetObjectState, int32_t, LOCK_C0, L, L, L, LO, LO) \
  X(64, rpcgetObjectIdList, int32_t, LOCK_C0, L, LIO, LongsOutRef<2>) \
  X(65, rpccheckScenarioPe, int32_t, LOCK_C0, L, S) \
  X(66, rpcreportPe, int32_t, LOCK, L, L, L) \
  X(67, rpcgetPeSecuringText, int32_t, LOCK, L, CharsOutRef<3>, LIO) \
  X(68, rpcgetPeWagonInfo, int32_t, LOCK, L, S, L, CharsOut<3>) \
  X(69, rpcgetWagonInfo, int32_t, LOCK, S, S, L, CharsOut<3>) \
  X(70, rpcgetPeCarIndex, int32_t, LOCK, L, L) \
  X(71, rpcsetPeFlags, int32_t, LOCK, L, L, L, L) \
  X(72, rpcfaultCheckPe, int32_t, LOCK, L) \
  X(73, rpcfaultGetPeFaults, int32_t, LOCK_C0, L, LIO, LongsOutRef<2>) \
  X(74, rpcfaultGetDuties, int32_t, LOCK_C0, L, LIO, LongsOutRef<2>) \
  X(75, rpcfaultSetDutyState, int32_t, LOCK_C0, L, L) \
  X(76, rpcfaultSetDutyFlag2, int32_t, LOCK_C0, L, L) \
  X(77, rpcfaultRepairRequest, int32_t, LOCK_C0, S, L) \
  X(78, rpcfaultListsText, int32_t, LOCK_C0, S, L, LO) \
  X(79, rpcfaultSetStationText, int32_t, LOCK_C0, L, L, S) \
  X(80, rpcfaultGetRepairTrain, int32_t, LOCK_C0, L, L, LO, LO) \
  X(81, rpcpeUpdate, int32_t, SERVER_C0_M0, L, L) \
  X(82, rpcisObjectFaulty, int32_t, LOCK_C0_M0, L) \
  X(83, rpcgetAmpermetrSamples, int32_t, LOCK, L, LongsIn<1>, LIO, CharsOutRef<3>) \
  X(84, rpcgetApproachTrains, int32_t, LOCK, L, CharsOut<1>, LO) \
  X(85, rpcsetApproachTrains, int32_t, LOCK, L, CharsIn<1>) \
  X(86, rpcgetPeInfoText, int32_t, LOCK, L, LIO, CharsOutRef<2>) \
  X(87, rpcgetPeYardState, int32_t, LOCK, L, L) \
  X(88, rpcresetObjectRecord, int32_t, LOCK, L, CharsIn<1>) \
  X(89, rpcfaultGetRecord, int32_t, LOCK_C0, L, RecordOut<FaultListEntry>) \
  X(90, rpcfaultApply, int32_t, LOCK_C0, L, L, CharsIn<2>) \
  X(91, rpcgetAvailableRoleCount, int32_t, LOCK_C0, LO) \
  X(92, rpcgetAvailableRoles, int32_t, LOCK_C0, LIO, RecsInOutRef<tagGameRole, 1>, L) \
  X(93, rpcassignRoles, int32_t, LOCK_C0, L, L, RecsIn<tagGameRole, 2>) \
  X(94, rpcgetGameState, int32_t, FREE) \
  X(95, rpclogoffPupil, int32_t, LOCK, L, L, CharsIn<2>) \
  X(96, rpcaddPupilEvent, int32_t, FREE, L) \
  X(97, rpcgetCurrentGame, int32_t, FREE, LO) \
  X(98, rpcrequestRolesRefresh, void, LOCK) \
  X(99, rpcgetBusyRoles, int32_t, LOCK_C0, L, RecsIn<tagGameRole, 1>, LIO, CharsInOutRef<3>) \
  X(100, rpcsetPeStateFlags, int32_t, LOCK, L, L, L) \
  X(101, rpcsetRouteButton, int32_t, LOCK, L, C) \
  X(102, rpcgetRouteButtons, int32_t, LOCK, L, CharsInOut<1>) \
  X(103, rpcdbWriteRecord, int32_t, LOCK, L, L, CharsIn<2>) \
  X(104, rpcdbReadRecord, int32_t, LOCK, L, L, CharsOut<2>) \
  X(105, rpcdbNewRecord, int32_t, LOCK, LO, L, L, CharsIn<3>) \
  X(106, rpcshipFindYardRecord, int32_t, LOCK, S, L, L, LO) \
  X(107, rpcgetDbSetRecords, int32_t, LOCK, L, L, L, LO, CharsOut<3>) \
  X(108, rpcgetDbSetShortRecords, int32_t, LOCK, L, LO, L, LO, CharsOut<3>) \
  X(109, rpcdbConnectToSet, int32_t, LOCK, L, LO) \
  X(110, rpcshipSetYardData, int32_t, LOCK, S, L, LongsIn<2>) \
  X(111, rpcshipGetFrontTextSize, int32_t, LOCK, S, L, LO) \
  X(112, rpcshipGetFrontTexts, int32_t, LOCK, S, L, LO, LO, L, CharsOut<5>, L, CharsOut<7>) \
  X(113, rpcshipSetFrontData, int32_t, LOCK, S, L, L, LongsIn<3>) \
  X(114, rpcshipNotify, int32_t, LOCK, S) \
  X(115, rpcshipCheck, int32_t, LOCK, S) \
  X(116, rpcshipWorkStart, int32_t, LOCK, S, L, LongsOut<2>) \
  X(117, rpcshipSetState, int32_t, LOCK, S, L) \
  X(118, rpcshipGetState, int32_t, LOCK, S) \
  X(119, rpcshipTaskUpdate, int32_t, LOCK, S) \
  X(120, rpcshipEscWork, int32_t, LOCK, S) \
  X(121, rpcgetCommonInfo, int32_t, LOCK, S, LIO, CharsOutRef<2>) \
  X(122, rpcshipMessage, int32_t, LOCK, S, L) \
  X(123, rpcshipOut, int32_t, LOCK, S) \
  X(124, rpcgetPeRouteState, int32_t, LOCK, L) \
  X(125, rpcgetDcSetunMenu, int32_t, LOCK_C0, L, CharsInOut<1>) \
  X(126, rpcgetModuleTree, int32_t, LOCK, LIO, RecsInOutRef<ModuleTreeItem, 1>, S) \
  X(127, rpcgetModuleCount, int32_t, FREE) \
  X(128, rpcgetStationPeSnapshot, int32_t, LOCK, L, L, CharsOut<2>, C, S) \
  X(129, rpcgetModuleStations, int32_t, LOCK, L, L, L, CharsOut<3>) \
  X(130, rpcgetModuleApproaches, int32_t, LOCK, L, L, CharsOut<2>) \
  X(131, rpcgetServerProfileString, int32_t, LOCK, S, S, L, CharsOut<3>) \
  X(132, rpcfaultGetSubstrate, int32_t, LOCK_C0, L, L, L, CharsOut<3>) \
  X(133, rpcshipCreate, int32_t, LOCK, S, S, L) \
  X(134, rpcshipDestroy, int32_t, LOCK, S, S, L) \
  X(135, rpcgetPeSnapshot, int32_t, LOCK, L, L, CharsInOut<2>, S) \
  X(136, rpcshipGetYard, int32_t, LOCK, S, L, L, CharsOut<3>) \
  X(137, rpctoggleCheckUp, void, LOCK, L, S) \
  X(138, rpccancelCheckUp, void, LOCK, L, S) \
  X(139, rpcgetPePlaceText, void, LOCK, L, LIO, CharsInOutRef<2>) \
  X(140, rpcgetGamePolygonGuid, void, LOCK, LIO, CharsInOutRef<1>) \
  X(141, rpcgetRoleShortNames, void, LOCK_C0, L, CharsInOut<1>) \
  X(142, rpcgetSignalState, int32_t, LOCK_C0, L) \
  X(143, rpcroadCommand, int32_t, LOCK_C0_M0, L, L, L, CharsIn<3>, LO, LO)

namespace modelif {

constexpr uint16_t kProcedureCount = 144;

// The signature of each procedure: modelif::<name>_t.
#define VEL_MODELIF_SIGNATURE(num, name, ret, frame, ...) \
  using name##_t = rpc::Procedure<ret __VA_OPT__(, ) __VA_ARGS__>::Fn;
VEL_MODEL_PROCEDURES(VEL_MODELIF_SIGNATURE)
#undef VEL_MODELIF_SIGNATURE

// The table is numbered 0 to 143 in order.
#define VEL_MODELIF_NUMBER(num, name, ...) num,
inline constexpr uint16_t kNumbers[] = {VEL_MODEL_PROCEDURES(VEL_MODELIF_NUMBER)};
#undef VEL_MODELIF_NUMBER
static_assert(sizeof kNumbers / sizeof kNumbers[0] == kProcedureCount);
constexpr bool NumberedInOrder() {
  for (uint16_t i = 0; i < kProcedureCount; ++i)
    if (kNumbers[i] != i) return false;
  return true;
}
static_assert(NumberedInOrder());

}  // namespace modelif

// The local routines.
#define VEL_MODELIF_LOCAL(num, name, ...) modelif::name##_t name;
VEL_MODEL_PROCEDURES(VEL_MODELIF_LOCAL)
#undef VEL_MODELIF_LOCAL

// ------------------------------------------------------------- call sites

bool IsModelLocal();

namespace modelif {

template <uint16_t Num, class Ret, class... P>
using StubOf = rpc::Stub<&ModelBinding, Num, Ret, P...>;

// The local routine where the model runs here, else the stub.
template <auto Local, auto Remote, class Ret, class... P>
struct Pick {
  static Ret Call(typename P::Arg... args) {
    if (IsModelLocal()) return Local(args...);
    return Remote(args...);
  }
};

// Per frame: whether the procedure has a client stub.
#define VEL_MODELIF_HAS_STUB_LOCK 1
#define VEL_MODELIF_HAS_STUB_LOCK_C0 1
#define VEL_MODELIF_HAS_STUB_LOCK_C0_M0 1
#define VEL_MODELIF_HAS_STUB_FREE 1
#define VEL_MODELIF_HAS_STUB_SERVER_C0_M0 0
#define VEL_MODELIF_IF_STUB(frame, ...) VEL_MODELIF_IF_STUB_(VEL_MODELIF_HAS_STUB_##frame, __VA_ARGS__)
#define VEL_MODELIF_IF_STUB_(has, ...) VEL_MODELIF_IF_STUB__(has, __VA_ARGS__)
#define VEL_MODELIF_IF_STUB__(has, ...) VEL_MODELIF_IF_STUB_##has(__VA_ARGS__)
#define VEL_MODELIF_IF_STUB_1(...) __VA_ARGS__
#define VEL_MODELIF_IF_STUB_0(...)

#define VEL_MODELIF_STUB_TYPES(num, name, ret, frame, ...)                                 \
  VEL_MODELIF_IF_STUB(frame, using name##_stub = StubOf<num, ret __VA_OPT__(, ) __VA_ARGS__>; \
                      using name##_pick = Pick<static_cast<name##_t*>(&::name), &name##_stub::Call, ret __VA_OPT__(, ) __VA_ARGS__>;)
VEL_MODEL_PROCEDURES(VEL_MODELIF_STUB_TYPES)
#undef VEL_MODELIF_STUB_TYPES

}  // namespace modelif

// The client stubs: rpcclient::<name>.
namespace rpcclient {
#define VEL_MODELIF_STUB(num, name, ret, frame, ...) \
  VEL_MODELIF_IF_STUB(frame, inline constexpr auto& name = modelif::name##_stub::Call;)
VEL_MODEL_PROCEDURES(VEL_MODELIF_STUB)
#undef VEL_MODELIF_STUB
}  // namespace rpcclient

// The call sites' choice: model::<name>.
namespace model {
#define VEL_MODELIF_PICK(num, name, ret, frame, ...) \
  VEL_MODELIF_IF_STUB(frame, inline constexpr auto& name = modelif::name##_pick::Call;)
VEL_MODEL_PROCEDURES(VEL_MODELIF_PICK)
#undef VEL_MODELIF_PICK
}  // namespace model
