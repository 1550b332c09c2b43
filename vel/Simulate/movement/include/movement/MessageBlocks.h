#pragma once
// The message blocks of the rolling units: what a driver reports about his
// train (a text, a unit, a unit before an object) in the byte form that
// travels to the workstations concerned, and the situation kinds of the
// driver that become such blocks.
//
// Packed form (little-endian): int32 size of the data that follows, int32
// kind, the kind's own part (none, int32 unit value, or int32 object then
// int32 unit value), text 2 with its zero when not empty, text 1 with its
// zero when not empty. A block whose two texts are both empty is not
// packed. Unpacking reads text 2 first; text 1 follows only when more than
// one byte remains, else it is the language text 12583.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recstore/schema.h"

class CPe;
namespace qz {
class ByteReader;
class ByteWriter;
}  // namespace qz

class CBaseMsgBlock {
 public:
  virtual ~CBaseMsgBlock() = default;

  // The size of the kind's own part, its writing and its reading.
  virtual size_t PartSize() const { return 0; }
  virtual void WritePart(qz::ByteWriter&) const {}
  virtual void ReadPart(qz::ByteReader&) {}
  // The packed block, empty when both texts are empty.
  std::string Pack() const;
  // Shows the received block to the operator (GUI thread).
  virtual void Show() const {}

  // False when the packed block it was made from was damaged: its size
  // prefix beyond the bytes received, its part or a text cut short. A
  // damaged block keeps kind 0 and empty texts.
  bool Valid() const { return valid_; }

  int32_t kind = 0;
  std::string text1;
  std::string text2;

 protected:
  CBaseMsgBlock() = default;
  CBaseMsgBlock(int32_t k, std::string_view t1, std::string_view t2) : kind(k), text1(t1), text2(t2) {}
  // Called by the unpacking constructors of the classes below, after their
  // own members are set up.
  void Unpack(std::string_view packed);

 private:
  bool valid_ = true;
};

// A text: kind 1 for the drivers' texts; any kind is carried, only kind 1
// shows (a self-closing box with text 2 as its text and text 1 as its
// caption).
class CTxtMsgBlock : public CBaseMsgBlock {
 public:
  CTxtMsgBlock() = default;
  CTxtMsgBlock(int32_t k, std::string_view t1, std::string_view t2) : CBaseMsgBlock(k, t1, t2) {}
  explicit CTxtMsgBlock(std::string_view packed) { Unpack(packed); }
  void Show() const override;
};

// A message about a unit (kind 2): the unit's value travels with it.
class CPeMsgBlock : public CBaseMsgBlock {
 public:
  CPeMsgBlock() = default;
  CPeMsgBlock(int32_t value, std::string_view t1, std::string_view t2) : CBaseMsgBlock(2, t1, t2), unitValue(value) {}
  explicit CPeMsgBlock(std::string_view packed) { Unpack(packed); }
  size_t PartSize() const override { return 4; }
  void WritePart(qz::ByteWriter& out) const override;
  void ReadPart(qz::ByteReader& in) override;
  void Show() const override;

  int32_t unitValue = 0;
};

// A message about a unit before a station object (kind 3): the object
// travels before the unit value.
class CPeObjMsgBlock : public CPeMsgBlock {
 public:
  CPeObjMsgBlock(int32_t object, int32_t value, std::string_view t1, std::string_view t2)
      : CPeMsgBlock(value, t1, t2), object(object) {
    kind = 3;
  }
  explicit CPeObjMsgBlock(std::string_view packed) { Unpack(packed); }
  size_t PartSize() const override { return 8; }
  void WritePart(qz::ByteWriter& out) const override;
  void ReadPart(qz::ByteReader& in) override;
  void Show() const override;

  int32_t object = 0;
};

// The kind named in a packed block; 0 when it is too short to tell.
int32_t PackedBlockKind(std::string_view packed);

// ---- The driver's situations ----
// The message template of a situation kind (3 to 19); none (nullptr) for
// the other kinds.
const char* UnitSituationName(int kind);

// The raw situation record of kinds 1 and 2 (the data part of its block).
#pragma pack(push, 1)
struct UnitSituationRecord {
  int32_t number;  // NOMER_PE without the marker bit
  int32_t kind;
  int32_t value;
  char empty[30];
  char place[100];   // at most 99 characters
  char detail[1024];
};
#pragma pack(pop)
static_assert(sizeof(UnitSituationRecord) == 1166);

// The raw situation record of the unit packed with its size prefix: the
// place cut at 99 characters, the detail at 1023.
std::string RawSituationBlock(const CPe& unit, int kind, int32_t value, const std::string& place,
                              const std::string& detail);
// The message of one situation of the unit, packed (size prefix and data),
// with the stations it concerns; empty for none: a unit whose place is not
// known, a kind without a message, a unit without traction that is not of
// kind 9 (kinds 1 to 18), a template without text.
std::string SituationMessage(const CPe& unit, int kind, int32_t value, std::vector<int32_t>& stations);

// What the situation messages use of the reference information, not built
// yet (stand-ins in src/StopStandIns.cpp):
// the unit's place text, detail text and the stations concerned; false when
// the unit has no head section or it is hidden.
bool UnitLocationTexts(const CPe& unit, std::string& place, std::string& detail, std::vector<int32_t>& stations);
// The template expanded for the unit; empty when the template gives none.
std::string PeTemplateTextBlock(const CPe& unit, const char* templateName);

// Until the pupils' exchange carries them: the situations reported in the
// game in hand, oldest first, each with its block (empty when it gave
// none) and the stations it was meant for.
struct SentSituation {
  recstore::DbAddr unit = 0;
  int kind = 0;
  std::string block;
  std::vector<int32_t> stations;
};
std::vector<SentSituation>& SentSituationMessages();
