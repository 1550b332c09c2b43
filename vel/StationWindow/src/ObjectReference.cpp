// The object reference text of a station object, and the dialog that shows
// it for the object under the pointer.
//
// Every piece goes into an 8-bit text (1251) and a wide text at once: the
// language texts in their two forms, object names from 1251, the lines of
// the span and unit helpers in the interface's code page. Language texts
// used as formats are checked against their arguments; one that does not
// match gives way to a fixed format with the same arguments.
#include "StationWindow/ObjectReference.h"

#include "StationWindow/UnitReference.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "Dspr/SpanTable.h"
#include "Info/ReferenceTexts.h"
#include "Info/TextHelpers.h"
#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Spy/SpyBase.h"
#include "Tu/DepotDialog.h"
#include "Uart/ChannelDescription.h"
#include "Uart/ChannelTexts.h"
#include "Uart/ExtYugBits.h"
#include "Uart/SubscriberTables.h"
#include "movement/CPe.h"
#include "movement/UnitSnapshot.h"
#include "movement/UnitsOnSection.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/notavailable.h"
#include "wl/uicp.h"

namespace {

using recstore::DbAddr;

// A double-clicked line is cut to this many bytes before EvLineDblClk reads a unit reference from
// it.
constexpr size_t kReferenceLineLimit = 199;
// Serves as the size of the unit array, as the number asked for and as the upper clamp on the
// answer in SectionUnitsText; the three must stay equal.
constexpr int kUnitsListed = 20;
// Both the size of the array of kinds and the capacity told to the model in AddSwitchLines.
constexpr int32_t kPendingCommandsAsked = 10;
// The yard lines come from procedure 32 in a buffer of this size.
constexpr int32_t kYardTextSize = 1450;
// A number board whose first member is again a board is followed this far
// and no further (a board listing itself would never end).
constexpr int kBoardMembersFollowed = 16;

bool Debug() { return ProfileReadBool("настройка", "отладка", false); }

// A text that does not exist becomes an empty string, so callers can append it or test it with
// empty() without a null check.
std::string Narrow(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}
std::u16string Wide(uint32_t id) {
  const char16_t* text = ResourceText(id).wide;
  return text != nullptr ? text : u"";
}

// Any interface code page other than 1257 is treated as 1251.
plat::CodePage UiPage() { return UiCodePage() == 1257 ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251; }

// A text argument of a format in both forms.
struct Piece {
  std::string narrow;
  // The wide form is kept as UTF-8 so that the same char-based printf can format it; AddFormat
  // turns the finished string into UTF-16.
  std::string utf8;
};
Piece Res(uint32_t id) { return {Narrow(id), plat::Utf16ToUtf8(Wide(id))}; }
Piece Name1251(const std::string& text) { return {text, plat::ToUtf8(text)}; }
Piece Ui(const std::string& text) { return {text, plat::ToUtf8(text, UiPage())}; }

template <typename T>
auto NarrowArg(const T& v) {
  // The pointer refers into the Piece passed by reference, so that Piece must live until
  // formatting is done. The temporaries that callers hand to AddFormat do, since they last to the
  // end of the calling expression.
  if constexpr (std::is_same_v<T, Piece>) return v.narrow.c_str();
  else return v;
}
template <typename T>
auto Utf8Arg(const T& v) {
  if constexpr (std::is_same_v<T, Piece>) return v.utf8.c_str();
  else return v;
}

// The two texts being built.
struct Texts {
  // Both members grow together through the methods below. Text appended to one alone, as AddDump
  // does, shows up only where that form is displayed.
  std::string narrow;
  std::u16string wide;

  void Add(uint32_t id) {
    narrow += Narrow(id);
    wide += Wide(id);
  }
  void Add(const Piece& p) {
    narrow += p.narrow;
    wide += plat::Utf8ToUtf16(p.utf8);
  }
  // A text of the program's own (1251).
  void Own(const std::string& text) { Add(Name1251(text)); }
  // The program's own Russian text, its wide form through the built-in
  // translations.
  void OwnTranslated(const std::string& text) {
    // The 8-bit text keeps the Russian words as they are; the wide one alone is translated.
    narrow += text;
    wide += TranslateBuiltinText(plat::ToUtf16(text));
  }
  // Lines made in the interface's code page.
  void Lines(const std::string& text) { Add(Ui(text)); }

  template <typename... Args>
  void AddFormat(uint32_t id, const char* signature, const char* fixed, const Args&... args) {
    // The signature is registered before the texts are fetched. The language's format is used only
    // if its 8-bit form is not empty and its wide form exists; otherwise both outputs take
    // `fixed`, so the two never differ in their source. `fixed` is also read as UTF-8 and must
    // therefore stay plain ASCII, with the same arguments in the same order as the signature.
    RegisterResourceFormat(id, signature);
    const char* format = ResourceText(id).narrow;
    const char16_t* wideFormat = ResourceText(id).wide;
    const bool own = format != nullptr && format[0] != '\0' && wideFormat != nullptr;
    narrow += StringPrintf(own ? format : fixed, NarrowArg(args)...);
    const std::string utf8Format = own ? plat::Utf16ToUtf8(wideFormat) : std::string(fixed);
    wide += plat::Utf8ToUtf16(StringPrintf(utf8Format.c_str(), Utf8Arg(args)...));
  }
};

// A call that may go to the server: a failed call answers `fallback`.
template <typename F, typename R>
R Ask(F call, R fallback) {
  try {
    return call();
  } catch (const rpc::CallError&) {
    // Only rpc::CallError is answered with `fallback`; other exceptions pass through. Callers pick
    // a value that reads as "nothing found", such as 0.
    return fallback;
  }
}

std::string StationShortName(int number) {
  const char* name = StationShortRecord(number);
  return name != nullptr ? name : "";
}

// The field has a fixed size and may be filled to its end without a terminator, so the length is
// bounded by `size`.
std::string FieldName(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

uint32_t NatureTextId(int nature) {
  switch (nature) {
    case 4: return kTextRefNatureSignal;
    case 2: return kTextRefNatureIndication;
    case 8: return kTextRefNatureButton;
    case 1: return kTextRefNatureTrack;
    // 0 stands for "no text"; AddHeader prints "?" for it.
    default: return 0;
  }
}

uint32_t TypeTextId(int type) {
  // Relies on the text ids of types 1 to 9, and of 17 to 25, being consecutive: type 3 gives
  // kTextRefTypeFirst + 2, type 18 gives kTextRefTypeFrom17 + 1. A new id put between them would
  // shift the names of the types after it.
  if (type >= 1 && type <= 9) return kTextRefTypeFirst + static_cast<uint32_t>(type - 1);
  if (type >= 17 && type <= 25) return kTextRefTypeFrom17 + static_cast<uint32_t>(type - 17);
  switch (type) {
    case 11: return kTextRefTypeBoard;
    case 12: return kTextRefTypeSoftBoard;
    case 14: return kTextRefTypeSwitchLamp;
    case 16: return kTextRefTypeLampOff;
    case 15: return kTextRefTypeLampOffOnRequest;
    case 28: return kTextRefTypeFake;
    case 29: return kTextRefPermit;
    default: return kTextRefTypeUnknown;
  }
}

// One row of a state table: the exact state byte, the text for it, and whether that state counts
// as occupied for the unit lines that follow.
struct StateRow {
  int state;
  uint32_t text;
  bool occupied = false;
};
using StateRows = std::vector<StateRow>;

// 128 and 129 are the states 0 and 1 with the top bit set. The rows are matched on the whole byte,
// so such a combination needs a row of its own or it reads as unknown.
const StateRows kApproachOneBit{{0, kTextRefFree}, {1, kTextRefOccupied, true}, {128, kTextRefFreeLocked},
                                {129, kTextRefOccupiedLocked, true}};
const StateRows kApproachTwoBits{{0, kTextRefFree}, {1, kTextRefOccupied, true}, {128, kTextRefFreeInRoute},
                                 {129, kTextRefOccupiedLocked, true}};
const StateRows kTrackTwoBits{{0, kTextRefFree},           {1, kTextRefOccupied, true},
                              {2, kTextRefCutFree},        {128, kTextRefFree},
                              {129, kTextRefOccupiedInRoute, true}, {130, kTextRefFreeLockedInRoute}};
const StateRows kBoundOneBit{{0, kTextRefFree}, {1, kTextRefOccupied, true}, {129, kTextRefOccupiedLocked, true}};
const StateRows kDeadEndOneBit{{0, kTextRefFree}, {1, kTextRefOccupied, true}, {128, kTextRefFree},
                               {129, kTextRefOccupiedInRoute, true}};
const StateRows kShuntingSignal{{0, kTextRefClosed}, {1, kTextRefOpen}, {128, kTextRefOpenInvitation},
                                {129, kTextRefOpenInvitation}};
const StateRows kTrainSignalOneBit{{0, kTextRefClosed}, {1, kTextRefOpen}};
// The two-bit signal reads 0 as the invitation aspect and 2 as closed, while the one-bit table
// reads 0 as closed. Describe must therefore choose the table by HARD_BITS.
const StateRows kTrainSignalTwoBits{{0, kTextRefOpenInvitation}, {1, kTextRefOpen}, {2, kTextRefClosed}};
const StateRows kInvitationSignal{{0, kTextRefClosed}, {129, kTextRefOpen}};
const StateRows kLampOneBit{{0, kTextRefLampDark}, {1, kTextRefLampLit}, {129, kTextRefLampBlinking}};
const StateRows kLampTwoBits{{0, kTextRefLampDark},      {1, kTextRefLampLit},       {2, kTextRefLampLit},
                             {129, kTextRefLampBlinking}, {130, kTextRefLampBlinking}};
const StateRows kHumpSignal{{0, kTextRefClosed}, {1, kTextRefHumpOpenTo}, {2, kTextRefHumpOpenFrom},
                            {129, kTextRefHumpBlinking}};

// The first row with the same state wins. `occupied` is raised to 1 but never cleared here, and a
// state without a row adds the unknown text and leaves it alone. For kTrackTwoBits, state 129 adds
// the occupied-in-route text and sets `occupied`, which later lets SectionUnitsText report an
// occupied section with no unit on it.
void AddState(Texts& t, const StateRows& rows, int state, int& occupied) {
  for (const StateRow& row : rows) {
    if (row.state != state) continue;
    if (row.occupied) occupied = 1;
    t.Add(row.text);
    return;
  }
  t.Add(kTextRefStateUnknown);
}

// The units standing on the section and its length lines, in both texts.
void AddUnits(Texts& t, const o_base& object, int occupied) {
  std::string lines;
  // SectionUnitsText builds a single 8-bit text in the interface's code page, so it is collected
  // aside and then added to both forms by Lines. The unit address it returns is not needed here.
  SectionUnitsText(lines, object.Image(), occupied, object.Address(), static_cast<uint8_t>(object.OBJTYPE));
  t.Lines(lines);
}

// The switch's position line, its flags and the kinds of its pending timed
// commands.
void AddSwitchLines(Texts& t, const o_base& object, uint8_t state) {
  // The plus or minus position is told only when both low bits are 0, the state Describe words as
  // controlled.
  if ((state & 3) == 0) {
    t.Add(kTextRefSwitchPosition);
    t.Own(o_switch(object).Position() == 2 ? "+\n" : "-\n");
  }
  int32_t flags = 0;
  const std::string fullName = object.FullName();
  // The call's result is ignored: `flags` starts at 0, so no flag line appears unless the call
  // fills it in.
  Ask([&] { return model::rpcgetObjectFlags(fullName.c_str(), &flags); }, 0);
  if ((flags & 1) != 0) t.Add(kTextRefSwitchLocked);
  if ((flags & 2) != 0) t.Add(kTextRefSwitchClamped);
  // Goes in as the capacity of `kinds` and comes back as the number of commands.
  int32_t count = kPendingCommandsAsked;
  int32_t kinds[kPendingCommandsAsked] = {};
  // A result of 0 ends the lines, and a failed call also answers 0.
  if (Ask([&] { return model::rpcgetObjectIdList(static_cast<int32_t>(object.Address()), &count, kinds); }, 0) == 0) return;
  // The count returned may be larger than the array, so the loop stops at the array's end. Kinds
  // without a text are passed over silently.
  for (int32_t i = 0; i < std::min(count, kPendingCommandsAsked); ++i) {
    switch (kinds[i]) {
      case 38: t.Add(kTextRefPendingCrankPlus); break;
      case 39: t.Add(kTextRefPendingCrankMinus); break;
      case 45: t.Add(kTextRefPendingLock); break;
      case 46: t.Add(kTextRefPendingUnlock); break;
      default: break;
    }
  }
}

void AddHeader(Texts& t, DbAddr hit) {
  const o_base h(hit);
  t.Add(kTextRefHitHeader);
  t.Add(kTextTuStationOff);
  t.Own(StationShortName(h.StationNumber()));
  t.Own("\n");
  t.Add(kTextRefRecord);
  t.Own(h.BaseName());
  const uint32_t nature = NatureTextId(static_cast<uint8_t>(h.OBJ_NATURE));
  t.AddFormat(kTextRefRecordKind, "d s s", " (%d, %s, %s)\n", static_cast<int32_t>(static_cast<uint8_t>(h.HARD_BITS)),
              nature != 0 ? Res(nature) : Name1251("?"), Res(TypeTextId(static_cast<uint8_t>(h.OBJTYPE))));
  // The address is split into its top 8 bits and its low 24 bits. In the fixed format 0x02001234
  // reads "2:0x001234 ".
  t.AddFormat(kTextRefAddress, "d d", "%d:0x%06X ", static_cast<int32_t>(hit >> 24), static_cast<int32_t>(hit & 0xFFFFFF));
  t.Add(kTextRefHeaderEnd);
}

const char* ObserverKindName(int32_t status) {
  switch (status) {
    case 1: return "SPY_LZ";
    case 2: return "SPY_LS";
    case 5: return "SPY_ZN";
    case 6: return "SPY_SW";
    case 11: return "SPY_SEMA_OPEN";
    case 12: return "SPY_SEMA_CLOSE";
    default: return nullptr;
  }
}

std::string AddressOrNull(DbAddr address, const char* none) {
  return address != 0 ? StringPrintf("0x%lX", static_cast<unsigned long>(address)) : std::string(none);
}

// The diagnostic dump of the object, into the 8-bit text only.
void AddDump(std::string& text, const o_base& object, uint8_t state) {
  const int32_t index = object.HARD_POS;
  text += "\n";
  text += PulseBindingsText(index);
  text += " \nHARD_POS    " + std::to_string(index) + "\n";
  const DbAddr address = object.Address();
  RegisterResourceFormat(kTextRefAddress, "d d");
  const char* format = ResourceText(kTextRefAddress).narrow;
  text += StringPrintf(format != nullptr && format[0] != '\0' ? format : "%d:0x%06X ", static_cast<int32_t>(address >> 24),
                 static_cast<int32_t>(address & 0xFFFFFF));
  text += StringPrintf("x=%d, y=%d", static_cast<int>(object.OBJ_X), static_cast<int>(object.OBJ_Y)) + "\n";
  // At most three STATE entries are read, whatever STAT_COUNT holds. The count itself is printed
  // unclamped, so an odd value stays visible.
  const int states = std::clamp<int>(static_cast<uint8_t>(object.STAT_COUNT), 0, 3);
  text += Narrow(kTextRefStateCount) + std::to_string(static_cast<uint8_t>(object.STAT_COUNT)) + " ";
  for (int i = 0; i < states; ++i) text += StringPrintf(" 0x%X ", static_cast<unsigned>(static_cast<uint8_t>(object.STATE[i].CODE)));
  text += "\n";
  text += Narrow(kTextRefStateByte) + StringPrintf("%X", static_cast<unsigned>(state)) + "\n";
  // Without a status table there is no observer line at all. With one, an index of 0 or less, or
  // one without an entry, counts as -1 and reads as unknown, while a status of 0 reads as no
  // observer.
  if (!SpyTable().status.empty()) {
    const SpyObjectStatus* entry = index > 0 ? SpyStatusAt(static_cast<uint32_t>(index)) : nullptr;
    const int32_t status = entry != nullptr ? entry->status : -1;
    const char* kind = ObserverKindName(status);
    const std::string name = status == 0 ? Narrow(kTextRefObserverNone) : kind != nullptr ? kind : Narrow(kTextRefObserverUnknown);
    RegisterResourceFormat(kTextRefObserver, "s");
    const char* observer = ResourceText(kTextRefObserver).narrow;
    text += StringPrintf(observer != nullptr && observer[0] != '\0' ? observer : "%s\n", name.c_str());
  }
  if (static_cast<uint8_t>(object.OBJ_NATURE) == 1) {
    const NeighbourPair pair = AdjacencyNeighbours(address);
    text += Narrow(kTextRefNeighbours) + "\n";
    text += "One = " + AddressOrNull(pair.first, "NULL") + "\n";
    text += "Two = " + AddressOrNull(pair.second, "NULL") + "\n";
  }
  const DbAddr route = object.OBJ_IN_ROUTE;
  text += "obj_in_route=" + AddressOrNull(route, "NULL_DBA") + "\n";
  const bool exported = ExtYugStationBits(static_cast<unsigned char>(object.OBJTYPE),
                                          ModelMemory::Instance().RepeaterMaster(index), object.BaseName(), IsSimulatorMode());
  text += exported ? "ExtArmFlag=YES\n" : "ExtArmFlag= no\n";
}

// From the station line on, for the object at `address`; a number board
// with members gives way to its first member unless debugging. `station`
// code in brackets when the pointer was on another record.
void Describe(Texts& t, DbAddr address, bool debug, bool otherHit) {
  // Normally runs once and returns at the bottom. Only a number board handing over to its first
  // member starts another round, in which the record, its bits, type and state are all read
  // afresh.
  for (int followed = 0;; ++followed) {
    const o_base object(address);
    const int bits = static_cast<uint8_t>(object.HARD_BITS);
    const int type = static_cast<uint8_t>(object.OBJTYPE);
    const uint8_t state = ObjectStateByte(address);
    int occupied = 0;

    t.Own(StationShortName(object.StationNumber()));
    if (debug && otherHit) t.Own(StringPrintf(" (%d)", static_cast<int>(StationCodeByIndex(object.StationNumber()))));
    t.Own("\n");

    const auto nameLine = [&] { AppendNameLine(t.narrow, object.BaseName(), t.wide); };
    if (bits == 1 && (type == 11 || type == 12)) {
      t.Add(type == 11 ? kTextRefTitleBoard : kTextRefTitleSoftBoard);
      // Rounds 0 to 15 may step on to a member; in round 16 the board itself is described, so a
      // cycle of boards still ends with a text.
      if (!debug && object.SlaveCount() > 0 && followed < kBoardMembersFollowed) {
        const DbAddr member = object.SlaveRecordAt(0);
        if (member != 0) {
          // Drops the station line and board title already written, since the member writes its
          // own. No record header is lost: ObjectInfoText adds that only when debugging, and then
          // members are not followed.
          t = {};
          address = member;
          continue;
        }
      }
      nameLine();
      AddState(t, kLampOneBit, state, occupied);
    } else if ((bits == 1 || bits == 2) && type == 1) {
      t.Add(kTextRefTitleApproach);
      // Takes the place of nameLine here, because it writes the name itself before the lines of
      // the span.
      SpanSectionLines(address, t.narrow, t.wide);
      AddState(t, bits == 1 ? kApproachOneBit : kApproachTwoBits, state, occupied);
      AddUnits(t, object, occupied);
    } else if (bits == 2 && type == 2) {
      t.Add(kTextRefTitleSwitch);
      nameLine();
      // Only the two low bits tell the switch's control, so higher bits of the state byte do not
      // make it unknown, unlike in the tables of AddState.
      switch (state & 3) {
        case 0: t.Add(kTextRefSwitchControlled); break;
        case 1: t.Add(kTextRefSwitchNoControl); break;
        case 2: t.Add(kTextRefSwitchThrowing); break;
        default: t.Add(kTextRefStateUnknown); break;
      }
      AddSwitchLines(t, object, state);
    } else if (bits == 2 && (type == 3 || type == 4 || type == 5)) {
      t.Add(type == 3 ? kTextRefTitleTrack : type == 4 ? kTextRefTitleBound : kTextRefTitleDeadEnd);
      nameLine();
      AddState(t, kTrackTwoBits, state, occupied);
      AddUnits(t, object, occupied);
    } else if (bits == 1 && (type == 4 || type == 5)) {
      t.Add(type == 4 ? kTextRefTitleBound : kTextRefTitleDeadEnd);
      nameLine();
      AddState(t, type == 4 ? kBoundOneBit : kDeadEndOneBit, state, occupied);
      AddUnits(t, object, occupied);
    } else if (bits == 1 && type == 28) {
      t.Add(kTextRefTitleFake);
      nameLine();
      // No state is looked up for this type, so 0 is passed and the line about an occupied section
      // without a unit cannot appear.
      AddUnits(t, object, 0);
    } else if (bits == 1 && type == 6) {
      t.Add(kTextRefTitleShuntingSignal);
      nameLine();
      AddState(t, kShuntingSignal, state, occupied);
    } else if ((bits == 1 || bits == 2) && type == 7) {
      t.Add(kTextRefTitleTrainSignal);
      nameLine();
      AddState(t, bits == 1 ? kTrainSignalOneBit : kTrainSignalTwoBits, state, occupied);
    } else if (bits == 1 && type == 8) {
      t.Add(kTextRefTitleInvitationSignal);
      nameLine();
      AddState(t, kInvitationSignal, state, occupied);
    } else if ((bits == 1 || bits == 2) && type == 9) {
      t.Add(kTextRefTitleLamp);
      nameLine();
      AddState(t, bits == 1 ? kLampOneBit : kLampTwoBits, state, occupied);
    } else if (bits == 1 && (type == 18 || type == 14 || type == 15 || type == 16)) {
      t.Add(kTextRefTitleLamp);
      if (type == 18) t.Add(kTextRefTitleBlinking);
      if (type == 14) t.Add(kTextRefTitleOfSwitch);
      if (type == 15 || type == 16) t.Add(kTextRefTitleWithOff);
      if (type == 15) t.Add(kTextRefTitleOnRequest);
      if (type == 15 || type == 16) t.Own(") ");
      nameLine();
      AddState(t, kLampTwoBits, state, occupied);
    } else if ((bits == 1 || bits == 2) && type == 19) {
      t.OwnTranslated("лампа-звук ");
      nameLine();
      AddState(t, kLampTwoBits, state, occupied);
    } else if (bits == 2 && type == 20) {
      t.Add(kTextSignalTip);
      nameLine();
      AddState(t, kHumpSignal, state, occupied);
      // Two 4-bit numbers share the byte: 0x35 is shown as 3 and 5.
      const uint8_t gradient = static_cast<uint8_t>(object.GRADIENT);
      t.AddFormat(kTextSignalGradients, "d d", "%d %d", static_cast<int32_t>(gradient >> 4),
                  static_cast<int32_t>(gradient & 15));
      t.Own("\n");
    } else if (bits == 1 && type == 25) {
      t.Add(kTextRefTitleCounter);
      nameLine();
    } else if (bits == 1 && type == 29) {
      t.Add(kTextRefPermit);
      nameLine();
      AddState(t, kLampOneBit, state, occupied);
    } else {
      t.Add(kTextRefTitleOther);
      nameLine();
    }

    // If the call fails, the object is shown without the fault line.
    if (Ask([&] { return model::rpcisObjectFaulty(static_cast<int32_t>(address)); }, 0) != 0) {
      t.Own("\n");
      t.Add(kTextRefFaulty);
    }
    if (debug) AddDump(t.narrow, object, state);
    return;
  }
}

}  // namespace

// An index of 0 or less yields an empty text. Otherwise the three lookups are run in turn for the
// same index, and their entries are written in the protocol named by the setting, "trakt" if none
// is set.
std::string PulseBindingsText(int32_t index) {
  if (index <= 0) return {};
  char format[101] = {};
  ProfileReadString("настройка", "ФорматИмпульса", "trakt", format, sizeof format);
  const int kind = ProtocolCodeByName(format, 9);
  constexpr int kEntriesAsked = 20;
  const struct {
    int (*lookup)(uint32_t, int, uint32_t*);
    const char* label;
  } kinds[] = {{PulseEntriesIsh, " \nИмпульсы (ish)"}, {PulseEntriesEq, " \nИмпульсы (eq)"},
               {PulseEntriesDmp, " \nИмпульсы (лог)"}};
  std::string text;
  for (const auto& k : kinds) {
    uint32_t entries[kEntriesAsked] = {};
    // The count is brought into 0 to 20 before it is passed on, so a negative answer or one above
    // the array's size cannot make UartProtocolText read outside `entries`.
    const int n = std::clamp(k.lookup(static_cast<uint32_t>(index), kEntriesAsked, entries), 0, kEntriesAsked);
    UartProtocolText(text, kind, k.label, n, entries);
  }
  return text;
}

// Address 0 answers 0 without a record being read.
uint8_t ObjectStateByte(DbAddr object) {
  if (object == 0) return 0;
  return IndexStatePair(o_base(object)).second;
}

void AppendNameLine(std::string& text, const std::string& name, std::u16string& wide) {
  text += name + Narrow(kTextRefNameEnd);
  wide += plat::ToUtf16(name) + Wide(kTextRefNameEnd);
}

void SpanSectionLines(DbAddr address, std::string& text, std::u16string& wide) {
  const o_base object(address);
  if (object.Address() == 0) return;  // no record there: no lines
  const std::string name = object.BaseName();
  text += name + "\n";
  wide += plat::ToUtf16(name) + u"\n";
  // The lines after the name are built aside, so that AddFormat can fill both forms, and are
  // appended to the caller's texts at the end.
  Texts t;
  if (static_cast<uint8_t>(object.OBJ_NATURE) == 1 && static_cast<uint8_t>(object.OBJTYPE) == 1) {
    WarningEntry span{};
    if (ObjectPositionOnSpan(address, &span) != 0) {
      const int32_t from = qz::Value(span.ZoneFrom), to = qz::Value(span.ZoneTo);
      // Thousands give the kilometre, and the whole hundreds of the rest give the second number:
      // 12345 becomes 12 km 3 pk.
      t.AddFormat(kTextPlaceSpanFrom, "d d", " %d km %d pk", from / 1000, from % 1000 / 100);
      t.AddFormat(kTextPlaceSpanTo, "d d", " - %d km %d pk", to / 1000, to % 1000 / 100);
    } else if (Debug()) {
      // An unknown position is mentioned only when debugging; otherwise the line is simply left
      // out.
      t.Add(kTextPlaceSpanUnknown);
    }
  }
  t.Own("\n");
  // The top bit of STAGE_END is not part of the number: 0x82 is shown as 2.
  t.AddFormat(kTextRefMainTrack, "d", "%d\n", static_cast<int32_t>(static_cast<uint8_t>(object.STAGE_END) & 0x7F));
  int32_t first = 0, second = 0;
  std::string pair = "? - ?";
  // "? - ?" stays when the stations are not found, when both are 0, or when the pair has no text.
  // One known station is enough to ask for the text, which is then cut to 48 bytes.
  if (SpanStationsOfObject(address, first, second) && (first != 0 || second != 0)) {
    const char* stations = StationPairText(first, second);
    if (stations != nullptr && stations[0] != '\0') pair = std::string(stations).substr(0, 48);
  }
  t.AddFormat(kTextRefSpan, "s", "%s\n", Ui(pair));
  text += t.narrow;
  wide += t.wide;
}

// Appends the unit lines, the track's length, its capacity in wagons and, for some tracks, the
// yard text. Returns the address of the last unit listed, or 0 if there is none.
DbAddr SectionUnitsText(std::string& text, const recstore::ObjRec& record, int occupied, DbAddr address, int type) {
  // With neither a status table nor the simulator nothing is appended, not even the header or the
  // track length.
  if (SpyTable().status.empty() && !IsSimulatorMode()) return 0;
  text += Narrow(kTextRefUnitsHeader);
  int32_t units[kUnitsListed] = {};
  const int32_t found = std::clamp(Ask([&] { return UnitsOnObject(address, kUnitsListed, units); }, 0), 0, kUnitsListed);
  DbAddr last = 0;
  for (int32_t i = 0; i < found; ++i) {
    // Set before the snapshot is fetched, so a unit whose snapshot cannot be had still counts as
    // the last one and leaves an empty line.
    last = static_cast<DbAddr>(units[i]);
    if (std::unique_ptr<UnitSnapshot> snapshot = FetchUnitSnapshot(units[i])) {
      text += snapshot->Text(false);
      std::string index = FieldName(snapshot->record.INDEX_PE, sizeof snapshot->record.INDEX_PE);
      while (!index.empty() && index.back() == ' ') index.pop_back();
      // Either ending lets a double click find the unit again through UnitReferenceOfLine: the
      // index in angle brackets goes with the unit's number, while a unit with a blank index
      // carries its record address as a hidden reference. Trailing blanks were removed first so
      // that a blank field counts as empty.
      if (!index.empty()) text += " <" + BlanksToDashes(index) + ">";
      else text += HiddenReference(last);
    }
    text += "\n";
  }
  if (found == 0 && occupied == 1) text += Narrow(kTextRefOccupiedNoUnit);
  const int32_t length = record.EXTENT_WAY;
  text += "\n" + Narrow(kTextRefTrackLength) + std::to_string(length) + "\n";
  // Without a wagon length (no settings yet) the count is left at 0.
  const float wagon = SimulationParameters().TimeValue;
  // The cast drops the fraction, so only whole wagons count: a length of 850 with 14 per wagon
  // gives 60.
  const int32_t wagons = wagon > 0.0f ? static_cast<int32_t>(static_cast<float>(length) / wagon) : 0;
  text += Narrow(kTextRefTrackWagons) + std::to_string(wagons) + "\n";
  if (type == 3 || type == 5) {
    const NeighbourPair pair = AdjacencyNeighbours(address);
    // The yard text is asked for only when the track has no neighbour on at least one side.
    if (pair.first == 0 || pair.second == 0) {
      std::vector<char> yard(kYardTextSize, '\0');
      Ask([&] {
        model::rpcgetInfoText(kYardTextSize, yard.data(), static_cast<int32_t>(address));
        return 0;
      }, 0);
      // The buffer starts zeroed, so if nothing is written to it nothing is added; strnlen also
      // bounds a text that fills it without a terminator.
      text += std::string(yard.data(), strnlen(yard.data(), yard.size()));
    }
  }
  return last;
}

ObjectInfo ObjectInfoText(DbAddr main, DbAddr hit) {
  const bool debug = Debug();
  Texts t;
  const bool otherHit = hit != 0 && hit != main;
  if (debug && otherHit) {
    const o_base h(hit), m(main);
    // When debugging, the record under the pointer gets a header of its own, except where it has
    // nature 4 and shares its HARD_POS with the main object.
    if (!(h.HARD_POS == m.HARD_POS && static_cast<uint8_t>(h.OBJ_NATURE) == 4)) AddHeader(t, hit);
  }
  Describe(t, main, debug, otherHit);
  t.narrow += "\r";
  ObjectInfo info;
  info.narrow = std::move(t.narrow);
  info.wide = std::move(t.wide);
  return info;
}

// ---------------------------------------------------------------- the dialog

DEFINE_RESPONSE_TABLE1(SprEcObject, TRpcDialog,
  wl::EvChildNotify(kObjectReferenceList, wl::LBN_DBLCLK, &SprEcObject::EvLineDblClk))

SprEcObject::SprEcObject(wl::TWindow* parent, DbAddr main, DbAddr hit)
    : TRpcDialog(parent, wl::TResId(kObjectReferenceTemplate)), main_(main), hit_(hit) {
  list_ = new wl::TListBox(this, kObjectReferenceList);
}

void SprEcObject::SetupWindow() {
  TRpcDialog::SetupWindow();
  ObjectInfo info = ObjectInfoText(main_, hit_);
  // The low ten bits of a language id are its primary language: the Latvian id 1062 gives 38. That
  // language is shown from the wide text, so AddDump's lines do not appear there.
  if ((CurrentLanguageId() & 0x3FF) == 38) ShowWideTextLines(std::move(info.wide), kTextListBox, list_);
  else ShowTextLines(std::move(info.narrow), kTextListBox, list_);
  KeepOnScreen();
}

// Reads back the unit from a line of the list. The result is either a record address with the
// marker "@", or a unit number with its index, which may be empty. `out` is cleared first, so it
// holds no unit when false is returned.
bool UnitReferenceOfLine(const std::string& line, UnitLineReference& out) {
  out = {};
  static constexpr uint32_t kUnitPrefixes[] = {kTextKindTrain, kTextKindShunting, kTextKindWagons,
                                               kTextKindLocomotive};
  bool unitLine = false;
  for (const uint32_t id : kUnitPrefixes) {
    const std::string prefix = Narrow(id);
    // An empty prefix would match every line and is therefore skipped.
    if (!prefix.empty() && line.compare(0, prefix.size(), prefix) == 0) unitLine = true;
  }
  if (!unitLine) return false;
  // A reference that names no unit record is passed over.
  uint32_t hidden = HiddenReferenceNumber(line);
  if (!IsUnitRecordAddress(hidden)) hidden = 0;
  const size_t mark = line.find("№");
  if (mark == std::string::npos) return false;
  // The sign's length is measured rather than taken as one byte, so `start` is right in whatever
  // encoding the literal is stored.
  const size_t start = mark + std::strlen("№");
  // The number ends before the bracketed index or a "#", or runs to the end of the line.
  const size_t end = line.find_first_of("<#", start);
  const std::string number = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (number.empty()) return false;
  // A valid hidden address takes precedence over the number and index shown, though the line must
  // still have text after the sign.
  if (hidden != 0) {
    out = {static_cast<int32_t>(hidden), "@"};
    return true;
  }
  const std::string unnumbered = Narrow(kTextUnitUnnumbered);
  // For a unit without a number, the word is followed by its record address in hexadecimal: "1A2B"
  // after it gives 6699 with the marker "@".
  const size_t un = unnumbered.empty() ? std::string::npos : number.find(unnumbered);
  if (un != std::string::npos) {
    size_t p = un + unnumbered.size();
    while (p < number.size() && number[p] == ' ') ++p;
    const size_t stop = number.find_first_of(" \n", p);
    const std::string hex = number.substr(p, stop == std::string::npos ? std::string::npos : stop - p);
    char* rest = nullptr;
    const unsigned long v = hex.empty() ? 0 : std::strtoul(hex.c_str(), &rest, 16);
    // 0 stands both for no digits at all and for text that is not hexadecimal.
    if (v == 0 || v > 0xFFFFFFFFul) return false;
    out = {static_cast<int32_t>(static_cast<uint32_t>(v)), "@"};
    return true;
  }
  std::string index;
  if (end != std::string::npos && line[end] == '<') {
    // Without a closing bracket the index runs to the end of the line.
    const size_t close = line.find('>', end + 1);
    index = line.substr(end + 1, close == std::string::npos ? std::string::npos : close - end - 1);
  }
  char* rest = nullptr;
  // Parsing stops at the first character that is not a digit, so "№2305 <1234-56-7890>" gives 2305
  // with the index "1234-56-7890". Zero, negative and too large numbers are refused.
  const long v = std::strtol(number.c_str(), &rest, 10);
  if (v <= 0 || v > INT32_MAX) return false;
  out = {static_cast<int32_t>(v), index};
  return true;
}

void SprEcObject::EvLineDblClk() {
  const int selected = list_->GetSelIndex();
  if (selected < 0) return;
  std::string line = list_->GetString(selected).substr(0, kReferenceLineLimit);
  line = line.substr(0, line.find('\n'));
  if (line.empty()) return;
  // The depot and other-objects lines are recognised by comparing the whole line with the language
  // text, before any unit is looked for. The depot opens for the main object, not for the one
  // under the pointer.
  if (line == Narrow(kTextInfoDepot)) {
    OpenDepotDialog(this, static_cast<int32_t>(main_));
    return;
  }
  if (line == Narrow(kTextInfoOtherObjects)) return;
  UnitLineReference unit;
  if (UnitReferenceOfLine(line, unit)) ShowUnitReference(this, unit.unit, unit.marker);
}

// If the window cannot be created the dialog is deleted here and null is returned, so callers must
// check the result before using it.
SprEcObject* ShowSprEcObject(wl::TWindow* parent, DbAddr main, DbAddr hit) {
  auto* dialog = new SprEcObject(parent, main, hit);
  if (!dialog->Create()) {
    delete dialog;
    return nullptr;
  }
  dialog->Show(wl::SW_SHOW);
  return dialog;
}
