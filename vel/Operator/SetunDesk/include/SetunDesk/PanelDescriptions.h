#pragma once
// The panel descriptions of a "Setun" desk, read from the control-panel
// extension table of the station files ("T.PultExt", movement/InitialState.h):
// each entry is one named description, its node the root item of a tree of
// controls. The fields of a node mean, for a panel item:
//
// | node field  | item field                                  |
// |-------------|---------------------------------------------|
// | name        | name (the root's: the station, "code(roles)") |
// | second text | caption                                     |
// | first value | kind                                        |
// | left, top, width, height | x, y, width, height, in inches |
// | values8     | colour, flags                               |
// | third text  | font face (the root's: the panel's font)    |
// | values11    | font size in points, style bits             |
// | fourth text | button list                                 |
// | values14    | text colour, alignment                      |
//
// Descriptions come from files: the builder bounds what it takes
// (SetunPanels.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PultExtEntry;
struct PultExtNode;

// In a namespace of its own: the layout's panel devices have a `PanelItem`
// of their own (Layout/PanelDevices.h), and one program holds both.
namespace setun {

struct PanelItem {
  std::string name, caption;
  int32_t kind = 0;
  double x = 0, y = 0, width = 0, height = 0;  // inches, relative to the panel
  uint32_t colour = 0, textColour = 0;
  uint32_t flags = 0, alignment = 0;
  std::string fontFace;
  int32_t fontSize = 0, fontStyle = 0;
  std::string buttonList;
  std::vector<PanelItem> children;
};

}  // namespace setun

using setun::PanelItem;

struct PanelDescription {
  std::string name;
  std::string fontFace;
  int32_t fontSize = 0, fontStyle = 0;
  PanelItem root;
};

// The kinds of items.
inline constexpr int32_t kPanelFrame = 1, kPanelGroupBox = 2, kPanelButton = 4, kPanelText = 5, kPanelText2 = 6,
                         kPanelFrameNoCaption = 7;
// Item flags of the panel window.
inline constexpr uint32_t kGroupByButtons = 0x1, kGroupByState = 0x2, kButtonOpensStation = 0x8,
                          kButtonMenuToggle = 0x400;
// The names of the menu strip's and the title bar's descriptions.
inline constexpr const char* kMenuPanelName = "Меню";
inline constexpr const char* kTitlePanelName = "Заголовок";

PanelDescription PanelDescriptionOf(const PultExtEntry& entry);
// Whether panel descriptions are loaded.
bool IsSetunPanelMode();
// The description meant for the station (1-based number; none for the
// dispatch post's codes 700 to 799), and by name.
std::optional<PanelDescription> PanelDescriptionFor(int32_t stationNumber);
std::optional<PanelDescription> PanelDescriptionByName(const std::string& name);
// The other way, for the sample's writer and the tests.
PultExtEntry PultExtEntryOf(const PanelDescription& description);
