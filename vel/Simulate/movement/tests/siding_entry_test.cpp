// Who may enter an industrial siding: units on the sample's Н2П with the
// consists of the cases, each asked with and without the refusal texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "track_fixture.h"

namespace {

class SidingEntryTest : public TrackFixture {};

TEST_F(SidingEntryTest, RefusalTexts) {
  enum Member { kLoco, kWagon };
  struct Case {
    const char* what;
    int kind;
    // From the head backwards.
    std::vector<Member> fromHead;
    bool may;
    std::string text;
  } cases[] = {
      {"a lone shunting locomotive", 1, {kLoco}, true, ""},
      {"a lone train locomotive", 0, {kLoco}, false, "Поездам запрещено въезжать на ПНП \n"},
      {"a train pushing its wagons", 0, {kWagon, kWagon, kLoco}, false, "Поездам запрещено въезжать на ПНП \n"},
      {"a train pulling its wagons", 0, {kLoco, kWagon}, false,
       "Поездам запрещено въезжать на ПНП \nЗаезжать на ПНП необходимо вагонами вперед \n"},
      {"two shunting locomotives", 1, {kLoco, kLoco}, false, "В составе ПЕ несколько локомотивов \n"},
      {"wagons pushed in", 1, {kWagon, kWagon, kLoco}, true, ""},
      {"wagons pulled in", 1, {kLoco, kWagon, kWagon}, false, "Заезжать на ПНП необходимо вагонами вперед \n"},
      {"wagons without a locomotive", 1, {kWagon, kWagon}, false, ""},
  };
  int32_t number = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Units of earlier cases stay on the track, so each head is set 100 m further on: 200 for
    // number 100, 900 for number 107. At 50 m long they do not overlap.
    recstore::PeRec pe = OnSection("Н2П", "Н1П", "Н3П'2", 200 + 100 * (number - 100), 50);
    pe.NOMER_PE = number;
    pe.TIP_PE = static_cast<char>(c.kind);
    bool traction = false;
    for (Member m : c.fromHead) traction = traction || m == kLoco;
    // The flag has to agree with the members added below. Wagons alone get 0, and that case
    // expects a refusal with an empty text, so the verdict cannot be read from the text.
    pe.FEATURES = traction ? kPeHasLocomotive : 0;
    const DbAddr at = Create(pe);
    // The consist's first member stands at the head with orientation 1.
    std::vector<Member> order = c.fromHead;
    // With the other orientation the list is reversed, so that the case still reads from the head:
    // locomotive, wagon, wagon is then added as wagon, wagon, locomotive.
    if (CPe(at).Orientation() != 1) order.assign(c.fromHead.rbegin(), c.fromHead.rend());
    for (Member m : order) AddMember(at, m == kLoco ? MemberLocomotive(number * 10) : MemberWagon(50000000 + number));
    ++number;

    const CPe unit(at);
    std::string text;
    EXPECT_EQ(unit.MayEnterSiding(&text), c.may);
    EXPECT_EQ(text, c.text);
    // The verdict has to be the same when no text is asked for, including the refusal that gives
    // no reason.
    EXPECT_EQ(unit.MayEnterSiding(nullptr), c.may);
  }
}

}  // namespace
