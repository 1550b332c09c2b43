// The command-window panels written into the stations' logic files: the
// sample's train-route window for Березино, a second run replacing the
// first's panels, and the attributes of colours, fonts and element kinds.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectLinker/CommandPanels.h"
#include "linker_fixture.h"
#include "testsupport/support.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// "tag name=value ..." of an element, its attributes in their order (1251).
std::string Shape(const TiXmlElement& e) {
  std::string text = e.Value();
  for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next())
    text += std::string(" ") + a->Name() + "=" + plat::FromUtf8(a->Value());
  return text;
}
Names Children(const TiXmlElement* e) {
  Names shapes;
  for (const TiXmlElement* c = e ? e->FirstChildElement() : nullptr; c; c = c->NextSiblingElement())
    shapes.push_back(Shape(*c));
  return shapes;
}

class CommandPanelsTest : public LinkerFixture {
 protected:
  const TiXmlElement* Panels(Doc& d) { return d.Root()->FirstChildElement("WinCommand"); }
};

TEST_F(CommandPanelsTest, TheSampleWindowGoesIntoItsStationsFileOnceHoweverOftenItRuns) {
  Link();
  const std::string ozernayaBefore = testsupport::ReadFile(Out("Озёрная.oec"));
  WriteCommandPanels(dir_ / "linked", TheTuSystem(), StoreLinkerPolygon());
  Doc berezino(Out("Березино.oec"));
  ASSERT_NE(Panels(berezino), nullptr);
  const Names panels = Children(Panels(berezino));
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0],
            "Panel Knob=ОВПМК Comment=Общий вызов поездных маршрутных и немаршрутных команд Source=poezdn.wcm Xw=0 Yw=0");
  // The group, keys and label in the window's order; a key's command named
  // by its display name.
  EXPECT_EQ(Children(Panels(berezino)->FirstChildElement("Panel")),
            (Names{"Group name=Чётные маршруты X=3 Y=1 W=81 H=50",
                   "Button name=Ч на IIП LTU=S1 X=6 Y=10 W=36 H=12 Comment=Маршрут Ч на IIП",
                   "Text name=Отмена X=5 Y=26 W=77 H=8",
                   "Button name=Отмена LTU=S3 X=6 Y=35 W=36 H=12 Comment=Отмена маршрута",
                   "Button name=Ч2 LTU=S2 X=45 Y=10 W=36 H=12 Comment=Маршрут Ч2"}));
  // A station without a panel and without an earlier collection keeps its
  // file as it was.
  EXPECT_EQ(Doc(Out("Озёрная.oec")).Root()->FirstChildElement("WinCommand"), nullptr);
  EXPECT_EQ(testsupport::ReadFile(Out("Озёрная.oec")), ozernayaBefore);
}

TEST_F(CommandPanelsTest, ColourFontAndKindsOfAPanelGiveItsAttributes) {
  Link();
  TuSystem tu = TheTuSystem();
  const WcmWindow sample = tu.windows[1].at(0);
  const struct {
    int32_t colour;
    std::array<uint8_t, 4> flags;
    const char* panel;
  } cases[] = {
      {0, {0, 0, 0, 0}, "Panel Knob=ОВНМК Comment=Общий вызов немаршрутных команд Source=nomarsh.wcm Xw=7 Yw=9"},
      {0xFF, {1, 0, 0, 1},
       "Panel Knob=ОВНМК Comment=Общий вызов немаршрутных команд Source=nomarsh.wcm TextColor=0xFF bold=1 "
       "strikeout=1 Xw=7 Yw=9"},
      {0xFF0000, {0, 1, 1, 0},
       "Panel Knob=ОВНМК Comment=Общий вызов немаршрутных команд Source=nomarsh.wcm TextColor=0xFF0000 italic=1 "
       "underline=1 Xw=7 Yw=9"},
      // Only the three colour bytes count.
      {int32_t(0x7F00FF00), {0, 0, 0, 0},
       "Panel Knob=ОВНМК Comment=Общий вызов немаршрутных команд Source=nomarsh.wcm TextColor=0xFF00 Xw=7 Yw=9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.panel);
    WcmWindow window = sample;
    window.values = {7, 9, c.colour};
    window.flags = c.flags;
    window.elements = {
        {.kind = WcmElementKind::Key, .text = "Нет", .x = 1, .y = 2, .width = 3, .height = 4, .command = 999},
        {.kind = WcmElementKind(9), .text = "Иное", .x = 1, .y = 1, .width = 1, .height = 1},
        {.kind = WcmElementKind::Key, .text = "Да", .x = 5, .y = 6, .width = 7, .height = 8, .command = 1},
    };
    tu.windows[1].clear();
    tu.windows[4] = {window};
    // A responsible command is marked crucial.
    std::string& table = tu.blocks.at(FindStationEntry(tu, 1).commands - 1);
    TuCommand first = TuCommandAt(table, 0);
    ASSERT_EQ(first.number, 1);
    first.flags |= kTuFlagResponsible;
    table.replace(0, sizeof first, reinterpret_cast<const char*>(&first), sizeof first);
    WriteCommandPanels(dir_ / "linked", tu, StoreLinkerPolygon());
    Doc berezino(Out("Березино.oec"));
    const Names panels = Children(Panels(berezino));
    ASSERT_EQ(panels, Names{c.panel});
    // An unknown command leaves the bare key; an element of another kind
    // leaves nothing.
    EXPECT_EQ(Children(Panels(berezino)->FirstChildElement("Panel")),
              (Names{"Button name=Нет LTU=S999 X=1 Y=2 W=3 H=4",
                     "Button name=Да LTU=S1 X=5 Y=6 W=7 H=8 crucial=1 Comment=Маршрут Ч на IIП"}));
  }
}

}  // namespace
