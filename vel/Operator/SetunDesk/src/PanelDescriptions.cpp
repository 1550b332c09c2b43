// The panel descriptions over the extension table (SetunDesk/PanelDescriptions.h).
#include "SetunDesk/PanelDescriptions.h"

#include "Se/StationIdentity.h"
#include "movement/InitialState.h"

namespace {

// Converts entries of the extension table into panel descriptions and back. A lookup by station or
// by name fetches one entry, which then passes through PanelDescriptionOf and, node by node,
// through ItemOf; a failed lookup gives an empty optional. ItemOf and NodeOf are mirror images
// that copy the same fields in opposite directions, so a field added to one must be added to the
// other or it is lost on the way back.
PanelItem ItemOf(const PultExtNode& n) {
  PanelItem item;
  item.name = n.name;
  item.caption = n.second;
  item.kind = n.first;
  item.x = n.left;
  item.y = n.top;
  item.width = n.width;
  item.height = n.height;
  item.colour = static_cast<uint32_t>(n.values8[0]);
  item.flags = static_cast<uint32_t>(n.values8[1]);
  item.fontFace = n.third;
  item.fontSize = n.values11[0];
  item.fontStyle = n.values11[1];
  item.buttonList = n.fourth;
  item.textColour = static_cast<uint32_t>(n.values14[0]);
  item.alignment = static_cast<uint32_t>(n.values14[1]);
  for (const PultExtNode& child : n.children) item.children.push_back(ItemOf(child));
  return item;
}

PultExtNode NodeOf(const PanelItem& item) {
  PultExtNode n;
  n.name = item.name;
  n.second = item.caption;
  n.first = item.kind;
  n.left = item.x;
  n.top = item.y;
  n.width = item.width;
  n.height = item.height;
  n.values8[0] = static_cast<int32_t>(item.colour);
  n.values8[1] = static_cast<int32_t>(item.flags);
  n.third = item.fontFace;
  n.values11[0] = item.fontSize;
  n.values11[1] = item.fontStyle;
  n.fourth = item.buttonList;
  n.values14[0] = static_cast<int32_t>(item.textColour);
  n.values14[1] = static_cast<int32_t>(item.alignment);
  for (const PanelItem& child : item.children) n.children.push_back(NodeOf(child));
  return n;
}

}  // namespace

// The root's font is copied out as the panel's font, so after reading, the description holds it
// twice: in its own fields and in root.
PanelDescription PanelDescriptionOf(const PultExtEntry& entry) {
  PanelDescription d;
  d.name = entry.header;
  d.root = ItemOf(entry.node);
  d.fontFace = d.root.fontFace;
  d.fontSize = d.root.fontSize;
  d.fontStyle = d.root.fontStyle;
  return d;
}

PultExtEntry PultExtEntryOf(const PanelDescription& description) {
  PultExtEntry entry;
  entry.header = description.name;
  // Works on a copy of the root because the description's own font fields win over the root's; the
  // caller's description stays unchanged.
  PanelItem root = description.root;
  root.fontFace = description.fontFace;
  root.fontSize = description.fontSize;
  root.fontStyle = description.fontStyle;
  entry.node = NodeOf(root);
  return entry;
}

bool IsSetunPanelMode() { return PultExtTableFilled(); }

std::optional<PanelDescription> PanelDescriptionFor(int32_t stationNumber) {
  PultExtEntry entry;
  // The station is looked up by its number together with its role flags.
  if (!FindPultExtForStation(entry, stationNumber, StationRoleFlags(stationNumber))) return std::nullopt;
  return PanelDescriptionOf(entry);
}

std::optional<PanelDescription> PanelDescriptionByName(const std::string& name) {
  PultExtEntry entry;
  if (!FindPultExtByHeader(entry, name)) return std::nullopt;
  return PanelDescriptionOf(entry);
}
