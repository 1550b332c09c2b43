/*
 * Fills the "WinCommand" collection of the station logic files from the telecontrol's general-call
 * windows. One pass loads the readable files into a map, the next empties their old collections,
 * the third builds a "Panel" for each window that has elements, and the last writes the loaded
 * files back. The documents stay in memory until that last pass, so nothing on disk changes before
 * the panels are complete.
 */
#include "ProjectLinker/CommandPanels.h"

#include <tinyxml.h>

#include <cstdio>
#include <map>
#include <memory>

#include "ProjectLinker/LinkDocum.h"
#include "ProjectLinker/LinkerPolygon.h"
#include "Tu/TuCommand.h"
#include "Tu/TuSystem.h"
#include "Tu/WcmFile.h"
#include "platform/codepage.h"
#include "qzlib/parse_error.h"

namespace fs = std::filesystem;

namespace {

struct WindowName {
  const char* knob;
  const char* comment;
};
// The five general-call windows by kind (1..5), in the order they are written.
constexpr WindowName kWindows[kWcmKinds] = {
    {"ОВПМК", "Общий вызов поездных маршрутных и немаршрутных команд"},
    {"ОВММК", "Общий вызов маневровых команд"},
    {"ОВНММК", "Общий вызов немарш. маневров"},
    {"ОВНМК", "Общий вызов немаршрутных команд"},
    {"ОВОТК", "Общий вызов ответственных команд"},
};

void SetInt(TiXmlElement& e, const char* name, int32_t value) { e.SetAttribute(name, std::to_string(value).c_str()); }

// Only a key looks up its command, by number among the station's commands. When the lookup does
// not return 1, the button is still written, but without "crucial" and "Comment". Command 12 gives
// the "LTU" value "S12".
void WriteElement(TiXmlElement& panel, const WcmElement& element, const TuSystem& tu, const TuStationEntry& entry) {
  const char* tag = element.kind == WcmElementKind::Group   ? "Group"
                    : element.kind == WcmElementKind::Label ? "Text"
                    : element.kind == WcmElementKind::Key   ? "Button"
                                                            : nullptr;
  // An element of another kind has no tag and is left out of the panel.
  if (tag == nullptr) return;
  TiXmlElement e(tag);
  SetLinkAttr(e, "name", element.text);
  if (element.kind == WcmElementKind::Key) e.SetAttribute("LTU", ("S" + std::to_string(element.command)).c_str());
  SetInt(e, "X", element.x);
  SetInt(e, "Y", element.y);
  SetInt(e, "W", element.width);
  SetInt(e, "H", element.height);
  if (element.kind == WcmElementKind::Key) {
    TuCommand command{};
    if (FindTuCommand(element.command, command, tu.Commands(entry)) == 1) {
      if (command.flags & kTuFlagResponsible) e.SetAttribute("crucial", "1");
      char text[256] = {};
      if (TuCodeToText(tu, command.textOffset, text, sizeof text, entry.station) > 0) SetLinkAttr(e, "Comment", text);
    }
  }
  // TinyXML inserts a clone, so the attributes must be complete before this call.
  panel.InsertEndChild(e);
}

}  // namespace

void WriteCommandPanels(const fs::path& folder, const TuSystem& tu, const LinkerPolygon& polygon) {
  // Keyed by station number, the same number a window carries; a window whose station has no entry
  // here is passed over below.
  std::map<int, std::pair<fs::path, std::unique_ptr<TiXmlDocument>>> files;
  std::string name;
  for (int n = 1; polygon.StationName(n, name); ++n) {
    const fs::path path = folder / plat::ToUtf8(name + ".oec");
    auto doc = std::make_unique<TiXmlDocument>();
    // A file that cannot be read is left alone.
    if (LoadLinkXml(path, *doc)) files[n] = {path, std::move(doc)};
  }
  for (auto& [n, file] : files) {
    TiXmlElement* root = file.second->RootElement();
    if (std::string(root->Value()) != "LOGIC_COLLECTION") continue;
    // Clear drops the children and keeps the element itself. It runs for the files before the
    // first panel is added, because windows of several kinds append to one collection; without it
    // a second run over the same folder would double the panels.
    if (TiXmlElement* panels = root->FirstChildElement("WinCommand")) panels->Clear();
  }
  for (int kind = 1; kind <= kWcmKinds; ++kind) {
    // The windows are indexed by the kind itself, kWindows by kind - 1.
    for (const WcmWindow& window : tu.windows[size_t(kind)]) {
      if (window.elements.empty()) continue;
      const auto file = files.find(window.station);
      if (file == files.end()) continue;
      TiXmlElement* root = file->second.second->RootElement();
      if (std::string(root->Value()) != "LOGIC_COLLECTION") continue;
      TiXmlElement* panels = root->FirstChildElement("WinCommand");
      if (panels == nullptr) panels = root->InsertEndChild(TiXmlElement("WinCommand"))->ToElement();
      TiXmlElement panel("Panel");
      SetLinkAttr(panel, "Knob", kWindows[kind - 1].knob);
      SetLinkAttr(panel, "Comment", kWindows[kind - 1].comment);
      SetLinkAttr(panel, "Source", WcmFileName(kind));
      const TuStationEntry entry = FindStationEntry(tu, window.station);
      // The window values are its place and its text colour (red, green and
      // blue in the low three bytes); the flags its font's.
      const uint32_t colour = uint32_t(window.values[2]);
      // Keeps the low three bytes and drops the top one: 0x12345678 becomes 0x345678. A result of
      // 0 writes no "TextColor" at all.
      const uint32_t rgb = (colour & 0xFF) + ((colour >> 8) & 0xFF) * 256 + ((colour >> 16) & 0xFF) * 65536;
      if (rgb != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", rgb);
        panel.SetAttribute("TextColor", text);
      }
      static constexpr const char* kFont[4] = {"bold", "italic", "underline", "strikeout"};
      for (size_t i = 0; i < 4; ++i)
        if (window.flags[i] != 0) panel.SetAttribute(kFont[i], "1");
      SetInt(panel, "Xw", window.values[0]);
      SetInt(panel, "Yw", window.values[1]);
      for (const WcmElement& element : window.elements) WriteElement(panel, element, tu, entry);
      panels->InsertEndChild(panel);
    }
  }
  // A loaded file is written even if it got no panel, since its old ones may have been cleared.
  for (auto& [n, file] : files)
    if (!SaveLinkXml(*file.second, file.first))
      throw ParseErrorFromText("Ошибка сохранения файла \"" + plat::FromUtf8(file.first.string()) + "\"");
}
