/*
 * Moves chains of approach sections out of the station files into the file of their haul.
 * LinkApproachSections takes the sections of one file through SelectNext, finds or makes the haul
 * file and lets a ChainMove carry the whole chain over. For each section ChainMove copies the
 * element, brings its joints along, makes missing ones and then rewrites the references in the
 * project's files; the number boards come last. The order matters, because each step searches for
 * the names and codes the steps before it have left.
 */
#include "ProjectLinker/LinkOEC.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/codepage.h"
#include "qzlib/parse_error.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The whole text must be a decimal number: "12a" fails although `value` has then been set to 12,
// so use `value` only after true.
bool ReadInt(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

// The station number a link's code names (a haul code by its first part).
int LinkStation(const LinkerPolygon& polygon, const std::string& code) {
  // atol stops at the colon, so "00123:00456" asks for station 123.
  return polygon.StationNumber(int32_t(std::atol(code.c_str())));
}

// A name that already holds '@' is returned as it is, so applying this twice does not add a second
// number: "1A" of station 3 gives "1A@3", and "1A@3" stays.
std::string WithStation(const std::string& name, int station) {
  if (name.find('@') != std::string::npos) return name;
  return name + "@" + std::to_string(station);
}

// The name a moved section takes.
std::string UniqueName(const LinkerObject& section) { return WithStation(section.plainName, section.station); }

std::vector<TiXmlElement*> Links(TiXmlElement& element, const char* cls = nullptr) {
  std::vector<TiXmlElement*> links;
  for (TiXmlElement* l = element.FirstChildElement("link"); l != nullptr; l = l->NextSiblingElement("link"))
    if (cls == nullptr || LinkAttr(*l, "class") == cls) links.push_back(l);
  return links;
}

TiXmlElement MakeLink(const std::string& name, const std::string& code, const char* cls) {
  TiXmlElement link("link");
  SetLinkAttr(link, "name", name);
  SetLinkAttr(link, "ESR_code", code);
  link.SetAttribute("class", cls);
  link.SetAttribute("link_type", "0");
  return link;
}

// One chain's move into the haul file `haul` (code `haulCode`).
class ChainMove {
 public:
  ChainMove(TLinkStprj& project, TLinkOEC& haul, std::string haulCode)
      : project_(project), polygon_(project.Polygon()), haul_(haul), haulCode_(std::move(haulCode)) {}

  void Run(const std::vector<uint32_t>& chain) {
    std::vector<LinkerObject> sections;
    for (uint32_t id : chain) sections.push_back(polygon_.ObjectAt(id));
    // The haul's station list must be complete before the first section moves, because AddJoint
    // goes through it to find the files that need links back. It keeps the stations of chains
    // handled earlier.
    for (const LinkerObject& s : sections) {
      const int32_t code = polygon_.StationCode(s.station);
      auto& stations = haul_.HaulStations();
      if (std::find(stations.begin(), stations.end(), code) == stations.end()) stations.push_back(code);
    }
    // An end section has one neighbour and an inner one two; the count later tells MoveSection how
    // many joints to expect. The pointers stay valid because `sections` no longer grows.
    for (size_t i = 0; i < sections.size(); ++i) {
      std::vector<const LinkerObject*> neighbours;
      if (i > 0) neighbours.push_back(&sections[i - 1]);
      if (i + 1 < sections.size()) neighbours.push_back(&sections[i + 1]);
      MoveSection(sections[i], neighbours);
    }
    // A single section has no span between a first and a last one, so no board needs extending.
    if (moved_.size() > 1) ExtendBoards();
  }

 private:
  struct Moved {
    std::string name;
    TiXmlElement* copy;
  };

  // Works on one section in the fixed order (a) to (f). Once the single description is found,
  // `file` cannot be null.
  void MoveSection(const LinkerObject& c, const std::vector<const LinkerObject*>& neighbours) {
    const std::string stationCode = StationCodeText(polygon_.StationCode(c.station));
    // (a) The section's one description in its station's file.
    TLinkOEC* file = project_.FindLogicFile(stationCode);
    std::vector<TiXmlElement*> found;
    if (file != nullptr) found = file->Elements("STRIPS", &c.plainName);
    if (found.size() != 1)
      throw ParseErrorFromText(c.plainName + " для ЕСР=" + stationCode +
                               (found.empty() ? " не найдено описание" : " найдено повторное описание"));
    // (b) Its copy under the unique name moves to the haul file.
    TiXmlElement copy(*found.front());
    // The old name is kept in "basic" and is needed again in (f), where references still carry it.
    const std::string basic = LinkAttr(copy, "name");
    SetLinkAttr(copy, "basic", basic);
    SetLinkAttr(copy, "name", UniqueName(c));
    // Remove deletes the original, so the copy above has to exist by now.
    file->Remove("STRIPS", found.front());
    TiXmlElement* added = haul_.Add("STRIPS", copy);
    moved_.push_back({UniqueName(c), added});
    // (c) The joints it points to follow, named after their sides.
    std::vector<std::pair<std::string, std::string>> renamed;
    // The links are listed once, and MoveJoints changes only their attributes, so the pointers
    // hold. It may rename the very link that led to it.
    for (TiXmlElement* link : Links(*added, "64")) MoveJoints(*file, LinkAttr(*link, "name"), renamed);
    // (d, e) Joints towards the chain's neighbours where it has too few.
    if (Links(*added, "64").size() < neighbours.size())
      for (const LinkerObject* n : neighbours) AddJoint(*added, c, *n);
    // (f) Every file's references to the section and to its joints.
    const std::vector<std::string> jointNames = LinkNames(*added, "64");
    // Taken after the renaming and adding, jointNames holds the current names. The first loop
    // therefore changes only the code of links that already use them, the second catches links
    // under a joint's old name, and the last line turns the section's old name and station code
    // into its unique name and the haul code.
    const auto relink = [&](TLinkDocum& doc) {
      for (const std::string& joint : jointNames) doc.Relink(joint, stationCode, joint, haulCode_);
      // A renamed joint is found under its old name in the files of other
      // stations too (their sections beyond the joint point to it).
      for (const auto& [old, now] : renamed) doc.Relink(old, stationCode, now, haulCode_);
      doc.Relink(basic, stationCode, UniqueName(c), haulCode_);
    };
    for (auto& g : project_.GraphicFiles()) relink(*g);
    // The haul file is in this list as well, so links between moved elements are also rewritten.
    for (auto& l : project_.LogicFiles()) relink(*l);
  }

  static std::vector<std::string> LinkNames(TiXmlElement& element, const char* cls) {
    std::vector<std::string> names;
    for (TiXmlElement* l : Links(element, cls)) names.push_back(LinkAttr(*l, "name"));
    return names;
  }

  void MoveJoints(TLinkOEC& file, const std::string& jointName,
                  std::vector<std::pair<std::string, std::string>>& renamedJoints) {
    // A joint shared by two sections comes over with the first of them; for the second this loop
    // finds nothing and the loop below meets the joint in the haul file.
    for (TiXmlElement* joint : file.Elements("JOINTS", &jointName)) {
      const TiXmlElement copy(*joint);
      file.Remove("JOINTS", joint);
      haul_.Add("JOINTS", copy);
    }
    for (TiXmlElement* joint : haul_.Elements("JOINTS", &jointName)) {
      // "basic" marks a joint that has been through here, which keeps its first name from being
      // overwritten.
      if (joint->Attribute("basic") != nullptr) continue;
      const std::string old = LinkAttr(*joint, "name");
      const size_t tilde = old.find('~');
      // Without a '~' the whole name becomes the first side and the second stays empty.
      std::string a = old.substr(0, tilde), b = tilde == std::string::npos ? std::string() : old.substr(tilde + 1);
      for (TiXmlElement* link : Links(*joint)) {
        const std::string name = LinkAttr(*link, "name");
        const int station = LinkStation(polygon_, LinkAttr(*link, "ESR_code"));
        const std::optional<LinkerObject> target = polygon_.Object(name, station);
        // Only sides that are approach sections or lamps get a station number. If "1A" is a
        // section of station 3 and "5B" is neither, "1A~5B" becomes "1A@3~5B".
        if (!target || !(target->approach || target->lamp)) continue;
        if (name == a) a = WithStation(a, station);
        else if (name == b) b = WithStation(b, station);
      }
      const std::string renamed = a + "~" + b;
      SetLinkAttr(*joint, "name", renamed);
      SetLinkAttr(*joint, "basic", old);
      renamedJoints.emplace_back(old, renamed);
      // The section beyond the joint may still be in the station's file or already in the haul
      // file, so the strips of both are searched.
      for (TLinkOEC* doc : {&file, &haul_})
        for (TiXmlElement* strip : doc->Elements("STRIPS"))
          for (TiXmlElement* link : Links(*strip))
            if (LinkAttr(*link, "name") == old) {
              SetLinkAttr(*link, "name", renamed);
              SetLinkAttr(*link, "ESR_code", haulCode_);
            }
    }
  }

  // Makes a joint between `c`, already moved, and its neighbour `n`, unless `copy` has a link to
  // one under either order of the sides, with the neighbour's name plain or numbered. The
  // neighbour's own move then finds the joint by that test and adds no second one.
  void AddJoint(TiXmlElement& copy, const LinkerObject& c, const LinkerObject& n) {
    const std::string l = UniqueName(c), h = n.plainName;
    const std::string g = (n.approach || n.lamp) ? WithStation(h, n.station) : h;
    const std::vector<std::string> existing = LinkNames(copy, "64");
    for (const std::string& name : {l + "~" + h, h + "~" + l, l + "~" + g, g + "~" + l})
      if (std::find(existing.begin(), existing.end(), name) != existing.end()) return;
    const std::string jointName = l + "~" + g;
    TiXmlElement joint("element");
    SetLinkAttr(joint, "name", jointName);
    joint.SetAttribute("type", "0");
    // The neighbour is named by its plain name and station code, as its station's file has it
    // before it moves; its own move rewrites this link through relink.
    joint.InsertEndChild(MakeLink(h, StationCodeText(polygon_.StationCode(n.station)), "1"));
    joint.InsertEndChild(MakeLink(LinkAttr(copy, "name"), haulCode_, "1"));
    TiXmlElement* added = haul_.Add("JOINTS", joint);
    // The elements the joint names get a link back to it.
    std::vector<std::string> codes;
    for (int32_t code : haul_.HaulStations()) codes.push_back(StationCodeText(code));
    codes.push_back(haulCode_);
    // Each link is followed in the file whose code it carries. The haul file must already be in
    // the project's list, or the search for haulCode_ ends in the ParseError.
    for (const std::string& code : codes) {
      TLinkOEC* file = project_.FindLogicFile(code);
      if (file == nullptr) throw ParseErrorFromText("Не найден файл для ЕСР= " + Quoted(code));
      for (TiXmlElement* link : Links(*added)) {
        if (!SameLinkCode(LinkAttr(*link, "ESR_code"), file->Code())) continue;
        // A name not found in that file is passed over without an error.
        if (TiXmlElement* target = file->FindNamed(LinkAttr(*link, "name")))
          target->InsertEndChild(MakeLink(jointName, haulCode_, "64"));
      }
    }
  }

  static bool HasLink(TiXmlElement& board, const std::string& name, const std::string& code) {
    for (TiXmlElement* l : Links(board))
      if (LinkAttr(*l, "name") == name && SameLinkCode(LinkAttr(*l, "ESR_code"), code)) return true;
    return false;
  }

  // The number board over the chain's first and last sections gets links
  // to the sections between them, and its picture enough points.
  void ExtendBoards() {
    // Boards are searched by unique names and the haul code, which their links have only after
    // relink has run for the first and last sections; hence the call at the end of Run.
    const std::string& first = moved_.front().name;
    const std::string& last = moved_.back().name;
    std::string boardName;
    for (auto& file : project_.LogicFiles()) {
      for (TiXmlElement* board : file->Elements("BOARDS")) {
        if (!HasLink(*board, first, haulCode_) || !HasLink(*board, last, haulCode_)) continue;
        TiXmlElement* toFirst = nullptr;
        for (TiXmlElement* l : Links(*board))
          if (LinkAttr(*l, "name") == first && SameLinkCode(LinkAttr(*l, "ESR_code"), haulCode_)) toFirst = l;
        // Only the inner sections are added: for a chain of four these are indexes 1 and 2, for a
        // chain of two none. Copying the link to the first section carries its other attributes
        // over.
        for (size_t i = 1; i + 1 < moved_.size(); ++i) {
          if (HasLink(*board, moved_[i].name, haulCode_)) continue;
          TiXmlElement link(*toFirst);
          SetLinkAttr(link, "name", moved_[i].name);
          board->InsertEndChild(link);
        }
        boardName = LinkAttr(*board, "name");
        break;
      }
      if (!boardName.empty()) break;
    }
    if (boardName.empty()) return;
    for (auto& graphic : project_.GraphicFiles())
      for (TiXmlElement* board : graphic->Elements("BOARDS")) {
        TiXmlElement* firstLink = board->FirstChildElement("link");
        // The picture is recognised by its first link, which names the board of the logic file.
        if (firstLink == nullptr || LinkAttr(*firstLink, "name") != boardName) continue;
        int points = 0;
        for (TiXmlElement* p = board->FirstChildElement("point"); p != nullptr; p = p->NextSiblingElement("point"))
          ++points;
        // A picture with 2 points for 4 sections gets 2 empty ones; one with more points than
        // sections keeps them.
        for (; points < int(moved_.size()); ++points) {
          TiXmlElement point("point");
          point.SetAttribute("value", "");
          board->InsertEndChild(point);
        }
        return;
      }
  }

  TLinkStprj& project_;
  const LinkerPolygon& polygon_;
  TLinkOEC& haul_;
  std::string haulCode_;
  std::vector<Moved> moved_;
};

}  // namespace

TLinkOEC::TLinkOEC(fs::path path, TLinkStprj& project) : TLinkDocum(std::move(path)), project_(project) {
  TiXmlElement* root = Root();
  if (root == nullptr || std::string(root->Value()) != "LOGIC_COLLECTION" || root->Attribute("ESR_code") == nullptr)
    throw ParseErrorFromText("Ошибка в файле " + Quoted(PathText()));
  code_ = LinkAttr(*root, "ESR_code");
  long code = 0;
  // For a haul code such as "00123:00456" the text is no plain integer and the station number
  // stays 0.
  if (ReadInt(code_, code)) station_ = project.Polygon().StationNumber(int32_t(code));
  // The names are fixed at loading, so sections that chains add to this file later are not handed
  // out by SelectNext.
  for (TiXmlElement* e : Elements("STRIPS")) sectionNames_.push_back(LinkAttr(*e, "name"));
}

// Only the document is made here, with a path in the project's folder; nothing is written to disk.
// It has no section names, so SelectNext returns false at once.
TLinkOEC::TLinkOEC(const std::string& haulName, const std::string& haulCode, TLinkStprj& project)
    : TLinkDocum(project.Path().parent_path() / plat::ToUtf8(HaulFileName(haulName)), "LOGIC_COLLECTION"),
      project_(project),
      code_(haulCode) {
  TiXmlElement* root = Root();
  // The last four characters cut off are ".oec".
  SetLinkAttr(*root, "name", HaulFileName(haulName).substr(0, HaulFileName(haulName).size() - 4));
  SetLinkAttr(*root, "ESR_code", haulCode);
  root->SetAttribute("station", "0");
}

bool TLinkOEC::SelectNext(TiXmlElement*& element, LinkerObject& object) {
  while (!sectionNames_.empty()) {
    const std::string name = sectionNames_.front();
    sectionNames_.pop_front();
    const std::vector<TiXmlElement*> found = Elements("STRIPS", &name);
    if (found.size() > 1)
      throw ParseErrorFromText("В файле " + Quoted(PathText()) + " дублируется участок " + name);
    // The section has left the file since loading, carried off with the chain of an earlier one.
    if (found.empty()) continue;
    long type = 0;
    if (!ReadInt(LinkAttr(*found.front(), "type"), type))
      throw ParseErrorFromText("Ошибка типа участка " + Quoted(name));
    element = found.front();
    const std::optional<LinkerObject> o = project_.Polygon().Object(name, station_);
    // An object unknown to the polygon comes back with id 0, which LinkApproachSections skips.
    object = o.value_or(LinkerObject{});
    return true;
  }
  return false;
}

std::string HaulFileName(const std::string& haulName) {
  std::string name;
  // The cut to 64 comes before the blanks are dropped, so the name can end up shorter. "Aa - Bb/2"
  // gives "Aa-Bb_2.oec".
  for (char c : haulName.substr(0, 64)) {
    if (c == ' ') continue;
    name += std::string("?\\/<>*\"|").find(c) != std::string::npos ? '_' : c;
  }
  return name + ".oec";
}

void LinkApproachSections(TLinkOEC& file) {
  TLinkStprj& project = file.Project();
  const LinkerPolygon& polygon = project.Polygon();
  TiXmlElement* element = nullptr;
  LinkerObject x;
  while (file.SelectNext(element, x)) {
    if (x.id == 0 || !x.approach) continue;
    int32_t a = 0, b = 0;
    // A section on no haul falls back to its station's own code, so the search below finds the
    // station's file when the project lists it, and the chain is renamed within that file.
    const std::string code =
        polygon.SpanStations(x.id, a, b) ? HaulCodeText(a, b) : StationCodeText(polygon.StationCode(x.station));
    TLinkOEC* haul = project.FindLogicFile(code);
    if (haul == nullptr)
      haul = project.AddHaulFile(std::make_unique<TLinkOEC>(polygon.SpanName(x.id), code, project));
    // The whole chain moves at once, including sections of other stations. Their names are then
    // missing when their own turn comes, and SelectNext steps over them, so no section is moved
    // twice.
    ChainMove(project, *haul, code).Run(polygon.Chain(x.id));
  }
}
