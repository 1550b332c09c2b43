#pragma once
// The logic files of the station project linker (root "LOGIC_COLLECTION")
// and the linking of their approach sections: every chain of approach
// sections on a haul moves, with the joints that bound it, into a logic
// file of the haul; the moved elements get names unique over the polygon
// ("<name>@<station number>", joints "<side>~<side>"), joints between
// consecutive sections are made where missing, and every reference in the
// project's files follows.
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "ProjectLinker/LinkDocum.h"
#include "ProjectLinker/LinkerPolygon.h"

class TLinkOEC : public TLinkDocum {
 public:
  // A station's logic file: a ParseError "Ошибка в файле "<path>"" when its
  // root is not "LOGIC_COLLECTION" with an "ESR_code".
  TLinkOEC(std::filesystem::path path, TLinkStprj& project);
  // A new haul file named after the haul, with the haul's code.
  TLinkOEC(const std::string& haulName, const std::string& haulCode, TLinkStprj& project);

  TLinkStprj& Project() { return project_; }
  const std::string& Code() const { return code_; }
  int StationNumber() const { return station_; }
  // The station codes of the sections a haul file holds, each once.
  std::vector<int32_t>& HaulStations() { return haulStations_; }
  // The next section of the file to handle (its names as they were at
  // loading, each taken once): its element and object; false when no name
  // is left. A name found twice, or a section without an integer "type",
  // is a ParseError.
  bool SelectNext(TiXmlElement*& element, LinkerObject& object);

 private:
  TLinkStprj& project_;
  std::string code_;
  int station_ = 0;
  std::deque<std::string> sectionNames_;
  std::vector<int32_t> haulStations_;
};

// The file name of a haul's logic file: the haul's name, at most 64
// characters, without blanks and with each of ?\/<>*"| made '_', + ".oec".
std::string HaulFileName(const std::string& haulName);

// Moves the approach-section chains of one logic file (see above).
void LinkApproachSections(TLinkOEC& file);
