#include "qzlib/GameSlots.h"

#include "qzlib/error.h"

namespace {

constinit std::atomic<size_t> g_slotCount{0};

// The chain of installed tables, newest first (each links to the one it
// covers); changed under g_chainLock.
constinit std::atomic<GameSlots*> g_current{nullptr};
constinit std::mutex g_chainLock;

// The process's table before any game is installed. Never destroyed: its
// objects may be in use by statics that end after main.
GameSlots& ProcessTable() {
  static GameSlots* table = new GameSlots();
  return *table;
}

}  // namespace

size_t GameSlotBase::FirstIndex() const {
  const size_t taken = g_slotCount.fetch_add(1) + 1;
  if (taken > kMaxSlots) SYSTEM_FAILURE_HERE("too many game slots");
  size_t expected = 0;
  // Two first uses at once: the one that stores first wins, the other's
  // number stays unused.
  if (index_.compare_exchange_strong(expected, taken, std::memory_order_acq_rel)) return taken - 1;
  return expected - 1;
}

GameSlots::GameSlots()
    : objects_(new std::atomic<void*>[GameSlotBase::kMaxSlots]),
      ends_(new End[GameSlotBase::kMaxSlots]),
      order_(new size_t[GameSlotBase::kMaxSlots]) {
  for (size_t i = 0; i < GameSlotBase::kMaxSlots; ++i) objects_[i].store(nullptr, std::memory_order_relaxed);
}

GameSlots::~GameSlots() {
  // Ended while still in hand, so that an object's end that asks for an
  // object of the game finds this game's (made before it), not another's.
  {
    std::lock_guard<std::recursive_mutex> guard(makeLock_);
    while (made_ > 0) {
      const size_t index = order_[--made_];
      void* object = objects_[index].exchange(nullptr);
      if (object != nullptr) ends_[index](object);
    }
  }
  if (!installed_) return;
  std::lock_guard<std::mutex> guard(g_chainLock);
  GameSlots* top = g_current.load();
  if (top == this) {
    g_current.store(previous_);
  } else {
    // Ended out of turn: the newer table that covered it now covers the older.
    for (GameSlots* t = top; t != nullptr; t = t->previous_) {
      if (t->previous_ == this) {
        t->previous_ = previous_;
        break;
      }
    }
  }
  installed_ = false;
}

void GameSlots::Install() {
  if (installed_) return;
  std::lock_guard<std::mutex> guard(g_chainLock);
  previous_ = g_current.load();
  installed_ = true;
  g_current.store(this);
}

void* GameSlots::MakeObjectOf(const GameSlotBase& slot) {
  const size_t index = slot.Index();
  // Recursive: the constructor of one object may ask for another's, which
  // is then made first and so ends after it.
  std::lock_guard<std::recursive_mutex> guard(makeLock_);
  void* object = objects_[index].load(std::memory_order_relaxed);
  if (object != nullptr) return object;
  object = slot.make_();
  ends_[index] = slot.end_;
  order_[made_++] = index;
  objects_[index].store(object, std::memory_order_release);
  return object;
}

void* GameSlots::FindObjectOf(const GameSlotBase& slot) const {
  return objects_[slot.Index()].load(std::memory_order_acquire);
}

size_t GameSlots::ObjectCount() const {
  std::lock_guard<std::recursive_mutex> guard(makeLock_);
  return made_;
}

GameSlots& GameSlots::Current() {
  GameSlots* table = g_current.load(std::memory_order_acquire);
  return table != nullptr ? *table : ProcessTable();
}

bool GameSlots::AnyInstalled() { return g_current.load(std::memory_order_acquire) != nullptr; }
