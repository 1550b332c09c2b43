// The cache of station numbers and ESR codes in front of the installed
// creator.
#include "qzlib/OrdEsr.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A creator over a fixed table that counts how often it is asked.
class TableCreator : public OE_t::Creator {
 public:
  explicit TableCreator(std::map<int32_t, int32_t> codes) : codes_(std::move(codes)) {}
  void CodeOfNumber(int32_t& code, int32_t number) const override {
    ++asked;
    auto it = codes_.find(number);
    // A number outside the table is answered with kInvalid, which the cache must take as no
    // answer.
    code = it == codes_.end() ? OE_t::kInvalid : it->second;
  }
  void NumberOfCode(int32_t& number, int32_t code) const override {
    ++asked;
    number = OE_t::kInvalid;
    // The table is keyed by number, so the way back from a code is a search through it.
    for (const auto& [n, c] : codes_)
      if (c == code) {
        number = n;
        return;
      }
  }
  // Mutable because the two overridden methods are const. The tests read it to tell an answer of
  // the cache from one of the creator.
  mutable int asked = 0;

 private:
  std::map<int32_t, int32_t> codes_;
};

class OrdEsrTest : public ::testing::Test {
 protected:
  // The creators are locals of the tests, so the installed pointer must be cleared before the next
  // test could ask through it.
  void TearDown() override { SetOrdEsrCreator(nullptr); }
};

TEST_F(OrdEsrTest, WithoutACreatorNothingIsKnown) {
  SetOrdEsrCreator(nullptr);
  EXPECT_EQ(EsrOfStationNumber(1), OE_t::kInvalid);
  EXPECT_EQ(StationNumberOfEsr(12340), OE_t::kInvalid);
}

// Station 2 is learnt from its number and station 1 from its code. Each pair must then answer both
// ways without a second question.
TEST_F(OrdEsrTest, AnswersAreCachedAndMisssesAskedAgain) {
  TableCreator creator({{1, 12340}, {2, 12350}, {300, 99990}});
  SetOrdEsrCreator(&creator);
  EXPECT_EQ(EsrOfStationNumber(2), 12350);
  EXPECT_EQ(EsrOfStationNumber(2), 12350);
  EXPECT_EQ(StationNumberOfEsr(12350), 2) << "the pair learnt one way answers the other";
  EXPECT_EQ(creator.asked, 1);

  EXPECT_EQ(StationNumberOfEsr(12340), 1);
  EXPECT_EQ(EsrOfStationNumber(1), 12340);
  EXPECT_EQ(creator.asked, 2);

  EXPECT_EQ(EsrOfStationNumber(9), OE_t::kInvalid);
  // Raises asked from 3 to 4: a miss goes to the creator each time.
  EXPECT_EQ(EsrOfStationNumber(9), OE_t::kInvalid);
  EXPECT_EQ(creator.asked, 4) << "no answer is not kept";
  // The table does hold 300 for this code, but the answer is refused.
  EXPECT_EQ(StationNumberOfEsr(99990), OE_t::kInvalid) << "station 300 is no one-byte number";
}

TEST_F(OrdEsrTest, ANewCreatorForgetsThePairsOfTheOldOne) {
  TableCreator first(std::map<int32_t, int32_t>{{3, 11110}});
  TableCreator second(std::map<int32_t, int32_t>{{3, 22220}});
  SetOrdEsrCreator(&first);
  ASSERT_EQ(EsrOfStationNumber(3), 11110);
  SetOrdEsrCreator(&second);
  EXPECT_EQ(EsrOfStationNumber(3), 22220);
  EXPECT_EQ(second.asked, 1);
  // The old pair is gone and the second creator does not know the code, so nothing is found.
  EXPECT_EQ(StationNumberOfEsr(11110), OE_t::kInvalid);
  SetOrdEsrCreator(nullptr);
  EXPECT_EQ(EsrOfStationNumber(3), OE_t::kInvalid) << "no creator, no pairs";
}

}  // namespace
