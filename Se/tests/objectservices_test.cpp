// The workstation's services around element names and rolling units, on
// the sample polygon (two stations: 1 "Березино", 2 "Озёрная").
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Se/Lamps.h"
#include "Se/ObjectServices.h"
#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "Se/composition/StationLoading.h"
#include "recstore/engine.h"
#include "sample_fixture.h"

namespace {

using recstore::DbAddr;

// Checks the helpers that cut and read a name's last byte, turn names into the "name(station)"
// form and back, choose one unit out of a group, and raise a counter through its slave. Tests that
// need records run on a freshly read polygon with the object table loaded, and add their own
// through Created and Unit. Both return the address left as the store's current record, so each
// call moves that shared position.
class ObjectServicesTest : public SampleFixture {
 protected:
  void SetUp() override {
    // A fatal failure inside ReadSample returns only from that function; the wrapper also ends
    // SetUp, so the object table is not loaded from a sample that failed to read.
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  void TearDown() override {
    recstore::Close();
    SampleFixture::TearDown();
  }
  static DbAddr Created(const recstore::ObjRec& image) {
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns an address.
    EXPECT_EQ(recstore::CreateRecord(image), recstore::kOk);
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    return a;
  }
  static DbAddr Unit(int kind, int32_t number, int32_t features = 0) {
    recstore::PeRec u{};
    u.TIP_PE = static_cast<char>(kind);
    u.NOMER_PE = number;
    u.FEATURES = features;
    EXPECT_EQ(recstore::CreateRecord(u), recstore::kOk);
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    return a;
  }
};

TEST(ObjectNameSuffix, TheLastCharacterOfALongerNameAndTheOnlyOneOfAShortOne) {
  struct Case {
    const char* name;
    char suffix;
    const char* afterCut;
  } cases[] = {{"", '\0', ""}, {"A", 'A', ""}, {"AB", 'B', "A"}, {"IП\x02", '\x02', "IП"}};
  for (const Case& c : cases) {
    // Two copies are needed because cutting writes into its buffer, while the call with false must
    // leave the name as it was.
    char kept[16], cut[16];
    std::strcpy(kept, c.name);
    std::strcpy(cut, c.name);
    EXPECT_EQ(ObjectNameSuffix(kept, false), c.suffix) << c.name;
    EXPECT_STREQ(kept, c.name);
    EXPECT_EQ(ObjectNameSuffix(cut, true), c.suffix) << c.name;
    EXPECT_STREQ(cut, c.afterCut);
  }
  // The initializer zeroes the rest of the array, so the appended byte still has a terminator
  // after it.
  char text[8] = "12";
  AppendChar(text, '\x01');
  EXPECT_EQ(LastChar(text), '\x01');
  EXPECT_EQ(CutLastChar(text), '\x01');
  EXPECT_STREQ(text, "12");
  EXPECT_EQ(CutLastChar(text), '2');
  EXPECT_EQ(LastChar(""), '\0');
}

TEST_F(ObjectServicesTest, QualifiedNamesAndBack) {
  const o_base ip(std::string("IП") + '\x01', true);
  ASSERT_NE(ip.Address(), 0u);
  EXPECT_EQ(ip.QualifiedName(), "IП(Березино)");
  std::string base, station;
  ip.NameAndStation(&base, nullptr);
  ip.NameAndStation(nullptr, &station);
  EXPECT_EQ(base, "IП");
  EXPECT_EQ(station, "Березино");

  // The number form finds the element; the station byte replaces "(".
  char text[32] = "IП(1)";
  EXPECT_EQ(ObjectByQualifiedName(text, sizeof text), ip.Address());
  EXPECT_EQ(std::string(text), std::string("IП") + '\x01');

  // "AB(3)" is the element named "AB" and the byte 3.
  recstore::ObjRec ab{};
  // The record was zeroed, so these three bytes are followed by zeros as padding.
  std::memcpy(ab.OBJNAME, "AB\x03", 3);
  const DbAddr abAddress = Created(ab);
  char qualified[16] = "AB(3)";
  EXPECT_EQ(ObjectByQualifiedName(qualified, sizeof qualified), abAddress);
  char otherStation[16] = "AB(2)";
  EXPECT_EQ(ObjectByQualifiedName(otherStation, sizeof otherStation), 0u);
  // Four bytes are compared, not just the first, so an emptied string with "B(2" left behind it
  // would fail.
  EXPECT_EQ(std::memcmp(otherStation, "\0\0\0\0", 4), 0) << "a text that names nothing is zeroed";

  // A text that fills its buffer up to "(" leaves no room for the byte.
  char full[3] = {'A', 'B', '('};
  EXPECT_EQ(ObjectByQualifiedName(full, sizeof full), 0u);

    // Without "(" nothing is looked up and the text stays.
  char plain[16] = "AB";
  EXPECT_EQ(ObjectByQualifiedName(plain, sizeof plain), 0u);
  EXPECT_STREQ(plain, "AB");
}

TEST_F(ObjectServicesTest, TheUnitThatStandsForAGroup) {
  const DbAddr shunting = Unit(1, 5);
  const DbAddr special = Unit(1, 6, 4);
  const DbAddr kindNine = Unit(9, 7);
  const DbAddr train300 = Unit(8, 300);
  const DbAddr train200 = Unit(0, 200);
  const DbAddr other = Unit(3, 1);
  // The expected unit comes after train300 in the list, so taking the first train found would
  // fail.
  EXPECT_EQ(UnitGroupRepresentative({shunting, special, train300, train200, other}), train200);
  EXPECT_EQ(UnitGroupRepresentative({shunting, other, kindNine, special}), kindNine);
  EXPECT_EQ(UnitGroupRepresentative({other, shunting}), shunting);
  // A zero address among the units is accepted, and with only a kind 3 unit beside it the answer
  // is 0, as for an empty list.
  EXPECT_EQ(UnitGroupRepresentative({other, 0}), 0u);
  EXPECT_EQ(UnitGroupRepresentative({}), 0u);

  EXPECT_TRUE(IsTrainUnitKind(10));
  EXPECT_FALSE(IsTrainUnitKind(1));
  EXPECT_TRUE(IsShuntingUnitKind(7));
  EXPECT_FALSE(IsShuntingUnitKind(3));
}

// A button whose element is a slave of the counter СЧ raises its count;
// other names change nothing.
TEST_F(ObjectServicesTest, APressRaisesTheCounterThatIsTheMaster) {
  const o_base counterElement(std::string("СЧ") + '\x01', true);
  ASSERT_NE(counterElement.Address(), 0u);
  // A lamp like the switch lamps, under a name of its own.
  recstore::ObjRec button = o_base(std::string("+1") + '\x01', true).Image();
  // The image is a copy of another element's, so its old name is cleared before the new one goes
  // in.
  std::memset(button.OBJNAME, 0, sizeof button.OBJNAME);
  std::memcpy(button.OBJNAME, "КН\x01", 3);
  const DbAddr buttonAddress = Created(button);
  // Connect is given only the set: it links the current record to the set's current owner, so both
  // must be selected first.
  ASSERT_EQ(recstore::SetCurrentOwner(recstore::SLAVE_SET, counterElement.Address()), recstore::kOk);
  ASSERT_EQ(recstore::SetCurrentRecord(buttonAddress), recstore::kOk);
  ASSERT_EQ(recstore::Connect(recstore::SLAVE_SET), recstore::kOk);
  // Starting at 9998 lets two presses show both the plain step to 9999 and the wrap to 0.
  o_counter(counterElement.Address()).SetCount(9998);

  IncrementMasterCounter(std::string("КН") + '\x01');
  EXPECT_EQ(o_counter(counterElement.Address()).Count(), 9999);
  IncrementMasterCounter(std::string("КН") + '\x01');
  EXPECT_EQ(o_counter(counterElement.Address()).Count(), 0) << "four digits";
  IncrementMasterCounter(std::string("1") + '\x01');  // a switch, whose master is its section
  IncrementMasterCounter(std::string("КН"));           // no such element
  IncrementMasterCounter(std::string("К"));            // a prefix only
  // One check covers the three calls above, since up to three wrong raises from 0 could not wrap
  // back to 0.
  EXPECT_EQ(o_counter(counterElement.Address()).Count(), 0);
}

TEST(CommonPrefixLength, CountsTheEqualLeadingBytesUpToTheLimit) {
  // The equal "d" after the differing third byte is not counted.
  EXPECT_EQ(CommonPrefixLength("abcd", "abxd", 4), 2u);
  EXPECT_EQ(CommonPrefixLength("abcd", "abcd", 3), 3u);
  EXPECT_EQ(CommonPrefixLength("a", "b", 1), 0u);
}

}  // namespace
