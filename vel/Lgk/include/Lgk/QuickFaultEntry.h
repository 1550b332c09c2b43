#pragma once
// The quick fault entry (`ExpressDialog`): the teacher picks one of the
// fault templates that suit a station object (or a rolling unit), adds the
// conditions under which the fault starts and its start time, and the
// fault is added to the game's faults and scheduled.
#include <cstdint>
#include <string>
#include <vector>

#include "Lgk/FaultBlank.h"

class Heaven;

// A row of the object condition table: its text, criterion type, the state
// it compares and the object natures it applies to (1 track section, 2
// signal, 4 switch).
struct QuickCriterionRow {
  const char* text;
  int32_t type;
  int32_t state;
  int32_t natures;
};
// The rows for an object of that nature, "Нет" first.
std::vector<QuickCriterionRow> QuickObjectCriteria(int32_t nature);

// What the entry is made on.
struct QuickEntryTarget {
  int32_t nature = 0;        // OBJ_NATURE of the object
  int32_t objectType = 0;    // its OBJTYPE
  bool pairedSwitch = false; // a switch whose name more than one object carries
  bool unitMode = false;     // opened on a rolling unit
  int32_t unitKind = -1;     // the unit's kind code; -1 without a unit
};
// Whether the template is offered on the tab (`objectTab`: the objects'
// tab of a dialog with two tabs; `tabs` 1 or 2).
bool QuickTemplateOffered(const BlankFault_t& faultTemplate, const QuickEntryTarget& target, bool objectTab,
                          int tabs);
// The names of the first six templates offered, in the templates' order.
std::vector<std::string> QuickTemplates(const Heaven& faults, const QuickEntryTarget& target, bool objectTab,
                                        int tabs);

// The choices of the dialog: the template's name, the object condition
// (index into QuickObjectCriteria of the object), the unit selection (0
// "Нет", 1 "Любая ПЕ", 2 ".номер", 3 ".тип") with its number text or type
// row, the parameter row (0 "Нет", 1..6 ".длина<" to ".скорость>") with
// its value text, and the start (now, or the time of day in seconds).
struct QuickEntryChoice {
  std::string templateName;
  int objectCondition = 0;
  int unitSelection = 0;
  std::string unitNumber;
  int unitType = 0;
  int parameter = 0;
  std::string parameterValue;
  bool startNow = true;
  int32_t startTimeOfDay = 0;
};

// The outcome: the new fault's key, or the refusal's box text (and
// caption); a choice on no object closes without a fault (key 0, no text).
struct QuickEntryResult {
  int32_t key = 0;
  std::string box, caption;
};
// Makes the fault on the object (and unit) of the choices at the game time
// `now` (calendar seconds) and schedules it.
QuickEntryResult CreateQuickFault(Heaven& faults, int32_t object, int32_t unit, const QuickEntryChoice& choice,
                                  int32_t now);
