// The facade's start schedule and the header check of the saved fault
// block, without a model: faults without objects start no behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lgk/FaultManager.h"
#include "qzlib/ByteImage.h"
#include "qzlib/parse_error.h"

namespace {

BlankFault_t Named(const char* name) {
  BlankFault_t b;
  b.names = {name};
  return b;
}


// Two faults due at one second start in the order they were scheduled (the
// later one scheduled first starts first); an entry whose fault is gone is
// still taken off at its second and makes no process.
TEST(FaultSchedule, SameSecondStartsInScheduleOrderAndAGoneFaultMakesNoProcess) {
  FaultManagerFacade facade;
  Heaven& h = facade.Manager();
  const int32_t a = h.Add(Named("А"));
  const int32_t b = h.Add(Named("Б"));
  facade.ScheduleStart(500, b);
  facade.ScheduleStart(500, a);
  facade.ScheduleStart(400, 77);  // no such fault
  facade.ScheduleStart(900, a);

  facade.Tick(399);
  EXPECT_EQ(facade.PendingStarts().size(), 4u);
  facade.Tick(400);
  EXPECT_EQ(facade.PendingStarts().size(), 3u) << "the gone fault's entry is removed";
  EXPECT_EQ(facade.Processes().Size(), 0u);

  facade.Tick(650);  // a second already passed starts at the next tick
  ASSERT_EQ(facade.Processes().Size(), 2u);
  EXPECT_EQ(facade.Processes().At(0)->Key(), b);
  EXPECT_EQ(facade.Processes().At(1)->Key(), a);
  EXPECT_EQ(h.FindByKey(a)->status, kStatusStarted);
  EXPECT_EQ(h.FindByKey(b)->status, kStatusStarted);
  EXPECT_EQ(facade.PendingStarts().size(), 1u);

  // A queued release removes the process at the next tick.
  facade.QueueFaultRelease(b);
  EXPECT_EQ(facade.Processes().Size(), 2u);
  facade.Tick(651);
  ASSERT_EQ(facade.Processes().Size(), 1u);
  EXPECT_EQ(facade.Processes().At(0)->Key(), a);
}

// The header is read to its zero, at most 63 letters; its text after
// "ver=" must be "01.00" exactly. Each refusal leaves the faults as they
// were.
TEST(FaultBlockHeader, OnlyVersionOneReadsAndARefusalChangesNothing) {
  FaultManagerFacade source;
  source.Manager().Add(Named("Исходная"));
  const std::string block = source.SaveBlock();
  const size_t zero = block.find('\0');
  ASSERT_EQ(zero, 48u);
  const std::string body = block.substr(zero + 1);
  const std::string head = block.substr(0, zero);

  struct Case {
    const char* what;
    std::string header;  // without its zero
    int code;            // 0: read
  } cases[] = {
      {"as written", head, 0},
      {"text after the version", head + "x", 102},
      {"another version", head.substr(0, head.size() - 5) + "01.01", 102},
      {"no ver=", head.substr(0, head.find(" ver=")), 101},
      {"ver= beyond 63 letters", std::string(60, 'a') + " ver=01.00", 101},
      {"short version", head.substr(0, head.size() - 1), 102},
  };
  for (const Case& c : cases) {
    FaultManagerFacade target;
    target.Manager().Add(Named("Своя"));
    std::string image = c.header + '\0' + body;
    try {
      target.LoadBlock(image);
      EXPECT_EQ(c.code, 0) << c.what << ": taken";
      ASSERT_EQ(target.Manager().Count(), 1u) << c.what;
      EXPECT_EQ(target.Manager().At(0)->Name(), "Исходная") << c.what;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.code, c.code) << c.what;
      ASSERT_EQ(target.Manager().Count(), 1u) << c.what;
      EXPECT_EQ(target.Manager().At(0)->Name(), "Своя") << c.what << ": the running faults stay";
    }
  }
}

// A block whose processes do not fit its faults is refused whole: a
// process of a fault the block does not hold fails with 104, one whose
// units include an address that is no rolling unit with 103 (here no unit
// record exists at all). The running faults stay in both cases.
TEST(FaultBlockHeader, AProcessWithoutItsFaultOrWithANonUnitIsRefused) {
  FaultManagerFacade source;
  const int32_t key = source.Manager().Add(Named("Исходная"));
  source.ScheduleStart(100, key);
  source.Tick(100);
  ASSERT_EQ(source.Processes().Size(), 1u);
  const std::string block = source.SaveBlock();
  const std::string header = block.substr(0, block.find('\0') + 1);
  qz::ByteWriter processes;
  source.Processes().Save(processes);

  // The same header and processes after a manager that has no fault.
  FaultManagerFacade empty;
  qz::ByteWriter noFaults;
  empty.Manager().Save(noFaults);
  const std::string orphan = header + noFaults.Take() + processes.Take();

  source.Processes().At(0)->StreamSend("НВП+", 4242);
  ASSERT_EQ(source.Processes().At(0)->Units(), std::vector<int32_t>{4242});
  const std::string strayUnit = source.SaveBlock();

  struct Case {
    const char* what;
    const std::string& image;
    int code;
  } cases[] = {{"a process without its fault", orphan, 104}, {"a unit that is not one", strayUnit, 103}};
  for (const Case& c : cases) {
    FaultManagerFacade target;
    target.Manager().Add(Named("Своя"));
    try {
      target.LoadBlock(c.image);
      ADD_FAILURE() << c.what << ": taken";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.code, c.code) << c.what;
    }
    ASSERT_EQ(target.Manager().Count(), 1u) << c.what;
    EXPECT_EQ(target.Manager().At(0)->Name(), "Своя") << c.what << ": the running faults stay";
    EXPECT_EQ(target.Processes().Size(), 0u) << c.what;
  }
}

}  // namespace
