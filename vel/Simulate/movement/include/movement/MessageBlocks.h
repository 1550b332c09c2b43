#pragma once
// The driver's situations as message blocks: what a driver reports about
// his train (a text, a unit, a unit before an object) in the byte form that
// travels to the workstations concerned. The blocks themselves are the
// network's (Net/MsgBlocks.h); here they travel as heap blocks: a
// little-endian int32 size of the data that follows, then the block's
// packed data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Lgk/MessageTemplates.h"
#include "recstore/schema.h"

class CBaseMsgBlock;
class CPe;

// The block as a heap block (size prefix and packed data); empty when the
// block packs to nothing (both texts empty).
std::string SizedBlock(const CBaseMsgBlock& block);
// The kind named in a heap block; 0 when it is too short to tell.
int32_t PackedBlockKind(std::string_view packed);

// ---- The driver's situations ----
// The message template of a situation kind: UnitSituationName
// (Lgk/MessageTemplates.h).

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

// The unit's place text, detail text and the codes of the stations
// concerned, from its head section: on a span the section's main track,
// the span's stations and, where the span table places the section, its
// kilometre posts; at a station the station's short name and the
// section's name. False when the unit has no head section, it is hidden
// or its station or span is not known.
bool UnitPlaceTexts(const CPe& unit, std::string& place, std::string& detail, std::vector<int32_t>& stations);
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
