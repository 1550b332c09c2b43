// The byte form of the fault subsystem's saved stores: strings, counts,
// section names, markers and sequences, and what a damaged file gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lgk/FaultFile.h"

namespace {

using namespace faultfile;

// Shifting out the lowest byte first fixes the order whatever the host's own is: 7 becomes 07 00
// 00 00.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The ParseError a read of `bytes` raises; code -1 when it raised none.
template <class Read>
ParseError ErrorOf(const std::string& bytes, Read read) {
  qz::ByteReader r(bytes);
  try {
    read(r);
  } catch (const ParseError& e) {
    // Just ParseError is turned into a result; an exception of another type passes through and
    // fails the calling test.
    return e;
  }
  return ParseErrorText(-1, false);
}

TEST(FaultFile, AnEmptyStringIsFourZeroBytesAndReadsBackEmpty) {
  qz::ByteWriter w;
  write_string(w, "");
  EXPECT_EQ(w.Out(), std::string(4, '\0'));
  qz::ByteReader r(w.Out());
  // The old text shows that reading a zero length clears the destination and does not leave it as
  // it was.
  std::string text = "earlier";
  read_string(r, text);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(r.AtEnd());
}

TEST(FaultFile, CountsOutsideTheirRangeAreRefusedWithTheValueAndThePlace) {
  struct Case {
    uint32_t raw;
    bool accepted;
    const char* additional;
  } cases[] = {
      {0, true, ""},
      {32000, true, ""},
      {32001, false, " Считан неверный размер вектора =0x7D01 ,позиция в файле  =0x8"},
      {0xFFFFFFFFu, false, " Считан неверный размер вектора =0xFFFFFFFF ,позиция в файле  =0x8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // Four bytes before the count, so the place is not the count's own.
    const std::string bytes = Le32(7) + Le32(c.raw);
    // The place in the message is the one after the count: four bytes of the leading number and
    // four of the count give 0x8. The bound itself, 32000, is accepted, and 0xFFFFFFFF is refused
    // as a large unsigned value, not taken as -1.
    const ParseError e = ErrorOf(bytes, [](qz::ByteReader& r) {
      read_i32(r);
      read_count(r);
    });
    EXPECT_EQ(e.code, c.accepted ? -1 : 100);
    EXPECT_EQ(e.detail, c.additional);
    if (!c.accepted) {
      EXPECT_EQ(e.text, "Содержимое файла разрушено");
      EXPECT_TRUE(e.showLine);
    }
  }
}

// These inputs share code 100 with a refused count but carry no detail. The length 31999 passes
// the range check, so the failure comes later, when the letters run out. Inputs with zero bytes
// are built with an explicit length, since a plain literal would end at its first zero.
TEST(FaultFile, ShortInputIsCode100WithoutTheCountText) {
  struct Case {
    const char* what;
    std::string bytes;
    bool section;
  } cases[] = {
      {"inside a string's letters", Le32(5) + "abc", false},
      {"inside a string's length", std::string("\x05\x00", 2), false},
      {"a string longer than the file, far below the bound", Le32(31999) + "x", false},
      {"inside a section name", std::string("BodyFault\0\0\0", 12), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ParseError e = ErrorOf(c.bytes, [&](qz::ByteReader& r) {
      if (c.section) {
        read_section_name(r, "BodyFault");
      } else {
        read_string(r);
      }
    });
    EXPECT_EQ(e.code, 100);
    EXPECT_EQ(e.detail, "");
  }
}

TEST(FaultFile, SectionNamesKeepNineteenLettersAndAreChecked) {
  qz::ByteWriter w;
  write_section_name(w, "ProtocolFault");
  // A name takes 20 bytes, zero padded. Of these 26 letters 19 are kept, so that the last byte
  // stays a terminator.
  write_section_name(w, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ASSERT_EQ(w.Size(), 40u);
  EXPECT_EQ(w.Out().substr(0, 20), std::string("ProtocolFault") + std::string(7, '\0'));
  EXPECT_EQ(w.Out().substr(20), std::string("ABCDEFGHIJKLMNOPQRS") + '\0');

  qz::ByteReader r(w.Out());
  EXPECT_EQ(read_section_name(r, "ProtocolFault"), "ProtocolFault");
  // A null expected name turns the comparison off and the stored name is returned as it is; with a
  // name given, a mismatch raises the same code 100 as a short file.
  EXPECT_EQ(read_section_name(r, nullptr), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(ErrorOf(w.Out(), [](qz::ByteReader& rr) { read_section_name(rr, "BodyFault"); }).code, 100);
}

TEST(FaultFile, MarkersSayWhetherAnOwnedMemberFollows) {
  qz::ByteWriter w;
  write_marker(w, "m_Behavior", true);
  write_marker(w, "m_Behavior", false);
  // A present member is marked by the first four characters of its name, an absent one by four
  // zero bytes. The reader is given no name, so it can tell presence but not which member follows.
  EXPECT_EQ(w.Out(), std::string("m_Be") + std::string(4, '\0'));
  qz::ByteReader r(w.Out());
  EXPECT_TRUE(read_marker(r));
  EXPECT_FALSE(read_marker(r));
}

TEST(FaultFile, ASequenceReadReplacesItsDestination) {
  qz::ByteWriter w;
  write_vector(w, std::vector<int32_t>{5, -6});
  write_vector(w, std::vector<std::string>{"а", ""});
  std::vector<int32_t> numbers{1, 2, 3};
  std::vector<std::string> texts{"old"};
  qz::ByteReader r(w.Out());
  read_vector(r, numbers);
  read_vector(r, texts);
  EXPECT_EQ(numbers, (std::vector<int32_t>{5, -6}));
  EXPECT_EQ(texts, (std::vector<std::string>{"а", ""}));
  // Reaching the end shows that the two reads took exactly the bytes the two writes made, the
  // empty last string included.
  EXPECT_TRUE(r.AtEnd());
}

}  // namespace
