// The topology description (format in README.md) into "topology.stn", the
// file the program's topology reader takes (vel/Simulate/interlocking).
#include "Topology.h"

#include <cstdio>
#include <cstdlib>

#include "interlocking/Topology.h"
#include "platform/codepage.h"

namespace {

// Station names are looked up first, so a station whose name is made of digits stands for its ESR
// code and not for that number.
int32_t Code(const TopologyStatement& s, const std::string& word, const std::map<std::string, int32_t>& stations) {
  if (auto it = stations.find(word); it != stations.end()) return it->second;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || value < 0 || value > 99999)
    throw TopologyDescriptionError(s.where, "'" + word + "' is neither a station of the polygon nor a code of 5 digits");
  return static_cast<int32_t>(value);
}

// Pads with zeros: 42 becomes "00042".
std::string Five(int32_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "%05d", code);
  return text;
}

std::string Triple(char marker, int32_t a, int32_t b, int32_t c) {
  return std::string(1, marker) + Five(a) + "," + Five(b) + "," + Five(c) + "\n";
}

}  // namespace

std::string CompileTopology(const std::vector<TopologyStatement>& statements,
                            const std::map<std::string, int32_t>& stationCodes) {
  std::string text = "; The topology of the polygon, made by mkcomposition from its description.\n";
  for (const TopologyStatement& s : statements) {
    // Throws std::out_of_range for a statement without words; main leaves blank lines out before
    // it calls.
    const std::string& key = s.words.at(0);
    std::vector<int32_t> codes;
    for (size_t i = 1; i < s.words.size(); ++i) {
      // The star is a mark of the group's member and no part of its name, so it is taken off
      // before the lookup. A lone "*" is kept and refused by Code.
      const bool marked = key == "group" && s.words[i].size() > 1 && s.words[i][0] == '*';
      codes.push_back(Code(s, marked ? s.words[i].substr(1) : s.words[i], stationCodes));
    }
    // The branches below index `codes` without further tests, so each must call this first.
    auto need = [&](size_t low, size_t high) {
      if (codes.size() < low || codes.size() > high)
        throw TopologyDescriptionError(s.where, "'" + key + "' takes " + std::to_string(low) + " to " +
                                                    std::to_string(high) + " stations");
    };
    if (key == "line") {
      // Transitions both ways through every inner station, the stops at both
      // ends, and the line list.
      need(2, 255);
      // For stations A B C D this writes =A,B,C and =B,C,D, then the stops -B,A,0 and -C,D,0, then
      // @A,B,C,D. With two stations the loop does not run and both stops name the same pair in
      // opposite order. Writing i + 2 on the left avoids an unsigned subtraction.
      for (size_t i = 0; i + 2 < codes.size(); ++i) text += Triple('=', codes[i], codes[i + 1], codes[i + 2]);
      text += Triple('-', codes[1], codes[0], 0);
      text += Triple('-', codes[codes.size() - 2], codes.back(), 0);
      text += "@";
      for (size_t i = 0; i < codes.size(); ++i) text += (i ? "," : "") + Five(codes[i]);
      text += "\n";
    } else if (key == "transit" || key == "oneway") {
      need(3, 3);
      text += Triple(key == "transit" ? '=' : '-', codes[0], codes[1], codes[2]);
    } else if (key == "stop") {
      need(2, 2);
      text += Triple('-', codes[0], codes[1], 0);
    } else if (key == "section") {
      // The two ends, then the stations between them.
      need(2, 255);
      // A section given as A B C D is written *A,B,{A,C,D,B}: the second word is the far end and
      // closes the braces.
      text += "*" + Five(codes[0]) + "," + Five(codes[1]) + ",{" + Five(codes[0]);
      for (size_t i = 2; i < codes.size(); ++i) text += "," + Five(codes[i]);
      text += "," + Five(codes[1]) + "}\n";
    } else if (key == "group") {
      need(2, 255);
      text += "$" + Five(codes[0]);
      // `codes` lacks the keyword, so codes[i] belongs to words[i + 1], where the star still
      // stands.
      for (size_t i = 1; i < codes.size(); ++i) text += (s.words[i + 1][0] == '*' ? ",*" : ",") + Five(codes[i]);
      text += "\n";
    } else {
      throw TopologyDescriptionError(s.where, "unknown word '" + key + "'");
    }
  }
  return text;
}

std::string CheckTopologyWithReader(const std::string& path) {
  TopologyFault fault;
  if (ReadTopologyFile(plat::FromUtf8(path), {}, fault)) return {};
  std::string why = plat::ToUtf8(fault.message);
  for (const std::string& line : fault.logLines) why += "\n" + plat::ToUtf8(line);
  // An empty result means success to the caller, so a refusal without any message must still give
  // a text.
  return why.empty() ? "the file cannot be read" : why;
}
