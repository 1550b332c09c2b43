// The fault blank: its step kinds, behaviour kind, readying for running,
// completion from a template, duration warning and stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultFile.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Packed.h"

namespace {

// Builds fault blanks by hand and checks what their methods make of them: the kind a step gets,
// what Finalize fills in, how a template is merged, which durations are warned about, which blanks
// are refused and which fields the stored form keeps. Step makes one behaviour or repair step for
// these blanks, and its defaults describe a step with nothing set. The tests share no blanks, so
// each one can be read by itself.
BlankCommonAct Step(int32_t duration = 0, std::vector<int32_t> states = {}, int32_t speed = kNoSpeed,
                    std::string text = {}, uint32_t explicitKind = 0) {
  BlankCommonAct s;
  s.duration = duration;
  s.states = std::move(states);
  s.speed = speed;
  s.text = std::move(text);
  s.explicitKind = explicitKind;
  return s;
}

// Several fields can be set at once, and the cases fix which one decides. The speed of -1 shows
// that kNoSpeed is a value of its own and that a negative speed still counts as set.
TEST(FaultBlank, AStepsKindComesFromWhatIsSet) {
  struct Case {
    const char* what;
    BlankCommonAct step;
    int32_t kind;
  } cases[] = {
      {"nothing set", Step(), kStepWaitState},
      {"a speed", Step(0, {}, 40), kStepSpeedLimit},
      {"a speed of -1", Step(0, {}, -1), kStepSpeedLimit},
      {"a state list", Step(0, {0, 2}), kStepControl},
      {"a duration beats a state list", Step(30, {0, 2}), kStepPause},
      {"an explicit kind beats the list", Step(0, {1}, kNoSpeed, "", 11), kStepSetLock},
      {"a text", Step(0, {}, kNoSpeed, "Прибыл"), kStepMessage},
  };
  for (const Case& c : cases) EXPECT_EQ(c.step.Kind(), c.kind) << c.what;
}

TEST(FaultBlank, FinalizeReadiesTheBlankForRunning) {
  SimSecond() = 500;
  BlankFault_t b("", "Крушение", 77, 0);
  b.objectBehaviour.push_back(Step(10));
  b.unitBehaviour.push_back(Step(0, {0}));
  b.criteria = {{1, 1, 0, 0, 0}, {9, 1, 0, 0, 0}, {10, 2, 0, 0, 0}, {22, 1, 0, 0, 1}};
  b.repairs = {{{Step(60)}, "НВП", 0}, {{Step(30)}, "ЭЧК", 1}, {{}, "ШЧ", 2}};
  b.Finalize();
  EXPECT_EQ(b.behaviourKind, 2) << "unit behaviour wins";
  EXPECT_EQ(b.objectCriteria, 2);
  EXPECT_EQ(b.unitCriteria, 1);
  EXPECT_EQ(b.start, 500);
  EXPECT_EQ(b.objectBehaviour[0].unitFlag, 0);
  EXPECT_EQ(b.unitBehaviour[0].unitFlag, 1);
  auto shape = [](const RepairGroup& g) {
    std::vector<std::string> out;
    for (const BlankCommonAct& s : g.steps) out.push_back(std::to_string(s.Kind()) + ":" + s.argument);
    return out;
  };
  // Finalize puts its own steps before the group's: the 60 s pause, kind 2, now follows a kind 5
  // step that names the duty with a plus sign.
  EXPECT_EQ(shape(b.repairs[0]), (std::vector<std::string>{"5:НВП+", "2:"}));
  EXPECT_EQ(shape(b.repairs[1]), (std::vector<std::string>{"6:ЭЧД", "5:ЭЧД+", "2:"}));
  EXPECT_TRUE(b.repairs[2].steps.empty());
}

// The comment and the behaviour lists are taken from the template only where the blank has none,
// while types, criteria and criteria text are joined and repair groups are matched by duty.
TEST(FaultBlank, MergingATemplateCompletesWithoutOverwriting) {
  BlankFault_t t;
  t.names = {"КРУШЕНИЕ"};
  t.comment = "шаблонный";
  t.faultClass = 3;
  t.types = {1, 2};
  t.criteriaText = "Т";
  t.criteria = {{10, 2, 0, 0, 0}};
  t.unitBehaviour = {Step(0, {0})};
  t.objectBehaviour = {Step(5)};
  t.repairs = {{{Step(60)}, "НВП", 0}, {{Step(30)}, "ПЧ", 0}};

  BlankFault_t f("", "своё", 5, 0);
  f.types = {7};
  f.criteriaText = "Ф";
  f.criteria = {{1, 1, 0, 0, 0}};
  f.objectBehaviour = {Step(1), Step(2)};
  f.repairs = {{{Step(10)}, "ПЧ", 2}};
  f.MergeTemplate(t);
  EXPECT_EQ(f.faultClass, 3);
  // The template's types and criteria go in front of the blank's own, but its criteria text goes
  // behind: "Ф" and "Т" give "ФТ".
  EXPECT_EQ(f.types, (std::vector<int32_t>{1, 2, 7}));
  EXPECT_EQ(f.templateName, "КРУШЕНИЕ");
  EXPECT_EQ(f.comment, "своё");
  EXPECT_EQ(f.criteriaText, "ФТ");
  ASSERT_EQ(f.criteria.size(), 2u);
  EXPECT_EQ(qz::Value(f.criteria[0].type), 10);
  EXPECT_EQ(f.objectBehaviour.size(), 2u) << "its own behaviour stays";
  EXPECT_EQ(f.unitBehaviour.size(), 1u);
  ASSERT_EQ(f.repairs.size(), 2u);
  EXPECT_EQ(f.repairs[0].flag, 2) << "its own ПЧ group stays";
  EXPECT_EQ(f.repairs[1].duty, "НВП");

  BlankFault_t bare("", "", 5, 0);
  bare.MergeTemplate(t);
  EXPECT_EQ(bare.comment, "шаблонный");
}

TEST(FaultBlank, ABehaviourLongerThanTheRepairWarns) {
  struct Case {
    int32_t objectSeconds, unitSeconds;
    const char* text;
  } cases[] = {
      {600, 0, " Предупреждение! В неисправности \"Н\"\n время модели поведения объекта больше времени исправления.\n"},
      {500, 0, ""},
      {0, 501, " Предупреждение! В неисправности \"Н\"\nвремя модели поведения ПЕ больше времени исправления.\n"},
      {600, 700,
       " Предупреждение! В неисправности \"Н\"\n время модели поведения объекта больше времени исправления.\n"
       "время модели поведения ПЕ больше времени исправления.\n"},
  };
  // The limit is the longest repair group, not the sum: groups of 300 s and 200 + 300 s give 500
  // s, so a behaviour of 500 s passes and one of 501 s warns.
  for (const Case& c : cases) {
    BlankFault_t b("Н", "", 1, 0);
    if (c.objectSeconds) b.objectBehaviour = {Step(c.objectSeconds)};
    if (c.unitSeconds) b.unitBehaviour = {Step(c.unitSeconds)};
    // Only pauses count for the repair: the 900 s speed step does not.
    b.repairs = {{{Step(300)}, "ПЧ", 0}, {{Step(200), Step(300), Step(0, {}, 40)}, "ШЧ", 0}};
    std::string text;
    EXPECT_EQ(b.DurationWarning(text), *c.text != '\0');
    EXPECT_EQ(text, c.text) << c.objectSeconds << "/" << c.unitSeconds;
  }
}

TEST(FaultBlank, ValidationAndControlSteps) {
  BlankFault_t b("Н", "", 1, 0);
  // One blank is filled step by step because Validate returns a single code: 55 while it has no
  // behaviour, then 51 while it has no criteria, then 0.
  EXPECT_EQ(b.Validate([](int32_t) { return true; }), 55);
  b.unitBehaviour = {Step(0, {0})};
  EXPECT_EQ(b.Validate([](int32_t) { return true; }), 51);
  b.criteria = {{10, 2, 0, 0, 0}};
  EXPECT_EQ(b.Validate([](int32_t) { return true; }), 0);
  b.repairs = {{{Step(0, {}, kNoSpeed, "", kStepSetClamp)}, "ШЧ", 0}};
  // The callback now answers false to any question, and with the clamp step added the blank
  // accepted before fails with 47.
  EXPECT_EQ(b.Validate([](int32_t) { return false; }), 47);

  EXPECT_TRUE(IsValidControl({0, 2}, kNoSpeed, kLeaveState));
  EXPECT_FALSE(IsValidControl({}, kNoSpeed, kLeaveState));
  // The last argument must be one of the listed states unless it is kLeaveState: 2 is in {0, 2}, 1
  // is not.
  EXPECT_TRUE(IsValidControl({0, 2}, kNoSpeed, 2));
  EXPECT_FALSE(IsValidControl({0, 2}, kNoSpeed, 1));
  EXPECT_TRUE(IsValidControl({}, 40, kLeaveState));
  // States and a speed together are refused, just as neither of them is.
  EXPECT_FALSE(IsValidControl({1}, 40, kLeaveState));
}

TEST(FaultBlank, ABodySavesAndRestoresWithoutItsTemplateFields) {
  BodyFault f;
  f.key = 12;
  f.start = 300;
  f.names = {"КРУШЕНИЕ(12)", "алиас"};
  f.comment = "Крушение поезда";
  f.criteriaText = "КР";
  f.objects = {101, 102};
  f.criteria = {{10, 2, 40, 0, 1}};
  f.repairs = {{{Step(60, {}, kNoSpeed, "готово")}, "НВП", 1}};
  f.unitBehaviour = {Step(0, {0, 1}, kNoSpeed, "", 0)};
  f.unitBehaviour[0].targetState = -1;
  f.unitBehaviour[0].unitFlag = 1;
  f.faultClass = 2;
  f.types = {3};
  f.templateName = "КРУШЕНИЕ";
  f.status = 3;
  f.objectAddress = 101;
  f.unitAddress = 900;
  f.enabled = 0;
  qz::ByteWriter w;
  f.Save(w);

  BodyFault back;
  qz::ByteReader r(w.Out());
  back.Load(r);
  // Load has to consume each byte that Save wrote, or whatever is stored after a fault would be
  // read from the wrong place.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(back.names, f.names);
  EXPECT_EQ(back.objects, f.objects);
  EXPECT_EQ(back.status, 3);
  EXPECT_EQ(back.unitAddress, 900);
  EXPECT_EQ(back.enabled, 0);
  // behaviourKind is not set on f in this test; the 2 follows from its unit behaviour.
  EXPECT_EQ(back.behaviourKind, 2);
  ASSERT_EQ(back.repairs.size(), 1u);
  EXPECT_EQ(back.repairs[0].steps[0].text, "готово");
  EXPECT_EQ(back.unitBehaviour[0].states, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(back.unitBehaviour[0].targetState, -1);
  EXPECT_EQ(back.templateName, "") << "the template fields are not stored";
  EXPECT_EQ(back.faultClass, 0);
  EXPECT_TRUE(back.types.empty());
  // Saved again, the same bytes.
  qz::ByteWriter again;
  back.Save(again);
  EXPECT_EQ(again.Out(), w.Out());
}

}  // namespace
