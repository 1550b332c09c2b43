#pragma once
// The layout transit image: the rolling units with all their records and
// the switch positions of a model that drives a physical layout, carried
// from one run of the program to the next in "maket_transit.xml" beside the
// station composition file. The document (UTF-8 XML):
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
//   <!--память макета - поезда и объекты-->
//   <Root Total="n" Exe="5.2 build 1214" Mnc="<CRC-32 of the composition, signed>">
//     <PE typ="8" len="191">Base64 of the PE_REC</PE>   one per unit, with
//       <sub typ="9|10|11" len="74|43|29">...</sub>       its wagons and
//                                                         locomotives in set
//                                                         order, each
//                                                         locomotive's crews
//                                                         after it
//     <Obj>Base64 of the model memory</Obj>
//   </Root>
//
// Base64 is that of RFC 2045 (CR LF after every 76 characters) over the
// bytes without their trailing zeros; reading pads a record with zeros to
// its size and ignores "len" and "Total".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kTransitImageName = "maket_transit.xml";
inline constexpr const char* kTransitImageVersion = "5.2 build 1214";

std::string TransitBase64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> TransitUnBase64(const std::string& text);

// The image's content: each unit's record and its members (wagons,
// locomotives, each locomotive's crews after it) as record bytes, and the
// model memory's bytes.
struct TransitRecord {
  int type = 0;  // recstore::WAG_REC, LOK_REC or LBR_REC
  std::vector<uint8_t> bytes;
  bool operator==(const TransitRecord&) const = default;
};
struct TransitUnit {
  std::vector<uint8_t> record;  // the PE_REC
  std::vector<TransitRecord> members;
  bool operator==(const TransitUnit&) const = default;
};
struct TransitImageContent {
  std::vector<TransitUnit> units;
  std::vector<uint8_t> objects;
};

// The size of a unit's or member's record of the image by its record type
// (unit, wagon, locomotive, crew); 0 for any other type.
size_t TransitRecordSize(int type);

// The document of the content for the composition's CRC-32.
std::string TransitImageText(const TransitImageContent& content, uint32_t composition);
// The content of a document of this version and composition, or nothing
// (not well-formed XML of the plain kind, another root, version or
// composition, a composition number that is no number: logged). Records
// come back padded with zeros to their size; a record longer than its type's
// is left out (a unit's with all its members), so are members of another
// type and crews with no locomotive before them.
std::optional<TransitImageContent> ParseLayoutTransit(std::string_view text, uint32_t composition);

// Only with a layout of kind 1. Load: false when there is no image of this
// version and composition (missing, unreadable, another version or
// composition, a number that is not one: the lesson's initial state is
// used instead); otherwise the units are copied into the record store, the
// switches take their image's positions and every unit stands still.
bool LoadLayoutTransit();
// Writes the image through a temporary file and a rename; false (logged)
// when it cannot be written.
bool SaveLayoutTransit();
