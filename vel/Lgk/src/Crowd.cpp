/*
 * Hands out named repair crews and takes them back. A Crowd names its fixed set of crews from the
 * surname table when it is built; Allocate marks one busy and returns a copy, Release frees the
 * stored one by id, and Retake claims one again by surname. New crews draw their ids from one
 * shared counter.
 */
#include "Lgk/Crowd.h"

#include "Lgk/FaultFile.h"
#include "platform/tick.h"
#include "qzlib/GameSlots.h"

namespace {

constexpr const char* kSurnames[Crowd::kCount] = {
    "Абрамов",  "Белов",    "Воронин",  "Гусев",    "Данилов",  "Егоров",   "Жуков",    "Зайцев",   "Ильин",
    "Карпов",   "Лебедев",  "Макаров",  "Никитин",  "Орлов",    "Павлов",   "Романов",  "Соболев",  "Тихонов",
    "Уваров",   "Фомин",    "Харитонов", "Цветков", "Чернов",   "Шаров",    "Щукин",    "Юдин",     "Яковлев",
    "Антонов",  "Борисов",  "Власов",   "Герасимов", "Дмитриев", "Ершов",   "Зуев",     "Исаев",    "Калинин",
    "Логинов",  "Медведев", "Назаров",  "Осипов",   "Петров",   "Родионов", "Семёнов",  "Тарасов",  "Ушаков",
    "Филиппов", "Хохлов",   "Цыганов",  "Чистяков", "Шилов",    "Щербаков", "Юрьев",    "Ярцев",    "Аксёнов"};
constexpr const char* kSpare = "Запасной";

constinit const GameSlot<int32_t> kCrewCounterSlot("repair crew counter");

}  // namespace

using namespace faultfile;

int32_t& RepairCrewCounter() { return *kCrewCounterSlot; }

RepairCrew::RepairCrew() : id(++RepairCrewCounter()) {}

RepairCrew::RepairCrew(qz::ByteReader& r) { Load(r); }

void RepairCrew::Save(qz::ByteWriter& w) const {
  w.U8(busy);
  w.I32(duty);
  w.I32(assignment);
  w.I32(RepairCrewCounter());
  write_string(w, name);
}

void RepairCrew::Load(qz::ByteReader& r) {
  name.clear();
  busy = static_cast<uint8_t>(read_i8(r));
  duty = read_i32(r);
  assignment = read_i32(r);
  RepairCrewCounter() = read_i32(r);
  id = RepairCrewCounter();
  read_string(r, name);
}

Crowd::Crowd(uint32_t nameOffset) : crews_(kCount) {
  for (int32_t i = 0; i < kCount; ++i) crews_[i].name = kSurnames[(nameOffset + i) % kCount];
}

// The tick count only varies the starting surname: with kCount at 54, the size of the table above,
// 54 / 10 + 1 is 6, so the offset is 0 to 5.
Crowd::Crowd() : Crowd(plat::GetTickCount() % (kCount / 10 + 1)) {}

RepairCrew Crowd::Allocate(int32_t duty, int32_t assignment) {
  for (RepairCrew& crew : crews_) {
    if (crew.busy != 0) continue;
    // Release clears only busy, so a nonzero assignment ties a crew to its old job until FreeAll.
    // A crew released from duty 3, assignment 7 fits a request for (3, 7) but not for (3, 8).
    if (crew.assignment != 0 && (crew.assignment != assignment || crew.duty != duty)) continue;
    crew.busy = 1;
    crew.duty = duty;
    crew.assignment = assignment;
    return crew;
  }
  // The spare is not stored in crews_, so nothing is marked busy and several callers can hold one
  // at the same time.
  RepairCrew spare;
  spare.name = kSpare;
  return spare;
}

void Crowd::Release(const RepairCrew& crew) {
  for (RepairCrew& c : crews_)
    if (c.id == crew.id) {
      c.busy = 0;
      return;
    }
}

void Crowd::FreeAll() {
  for (RepairCrew& c : crews_) {
    c.busy = 0;
    c.duty = 0;
    c.assignment = 0;
  }
}

// The match goes by surname, and crew takes over the id of the entry found, which Release needs
// later. If crew was not busy or no free namesake exists, its id becomes 0.
bool Crowd::Retake(RepairCrew& crew) {
  if (crew.busy != 0)
    for (RepairCrew& c : crews_)
      if (c.busy == 0 && c.name == crew.name) {
        c.busy = 1;
        c.duty = crew.duty;
        c.assignment = crew.assignment;
        crew.id = c.id;
        return true;
      }
  crew.id = 0;
  return false;
}

const char* Crowd::SpareSurname() { return kSpare; }
