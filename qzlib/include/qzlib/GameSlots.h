#pragma once
// The per-game objects of a game in hand, and the slots that name them.
//
// Each library that keeps state of a game declares one `GameSlot<T>` beside
// its own code, at namespace scope:
//
//   const GameSlot<RedCapList> kRedCaps("red caps");
//   RedCapList& list = *kRedCaps;     // the game in hand's list
//
// A slot is a key, not a game's state: it holds no object. The objects live in
// a `GameSlots` table, one per game, made on first use and destroyed with the
// table, latest made first (an object may use those made before it). So a
// library below the owner of the game (`ModelState`, in vel/Simulate) keeps
// its state in that owner without knowing it, and a library above registers
// its own in the same way.
//
// The game in hand is the table installed last and not yet destroyed; before
// any is installed, a table of the process stands in (the state of a program
// that has not loaded a game yet). Installing and ending games belong to the
// GUI thread, with no other thread inside the model; any thread may read the
// game in hand.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

class GameSlots;

// What a table needs to know of a slot: its index and how to make and end
// its object.
class GameSlotBase {
 public:
  // At most this many slots in the process.
  static constexpr size_t kMaxSlots = 128;

  // The slot's place in a table, given on its first use (so that a slot is
  // usable whatever the order in which the program's statics are made).
  size_t Index() const {
    const size_t index = index_.load(std::memory_order_acquire);
    return index != 0 ? index - 1 : FirstIndex();
  }
  const char* Name() const { return name_; }

 protected:
  using Make = void* (*)();
  using End = void (*)(void*);
  // Constant: a slot at namespace scope is ready before any code runs.
  constexpr GameSlotBase(const char* name, Make make, End end) : name_(name), make_(make), end_(end) {}
  GameSlotBase(const GameSlotBase&) = delete;
  GameSlotBase& operator=(const GameSlotBase&) = delete;

 private:
  friend class GameSlots;
  // Gives the slot its index on its first use.
  size_t FirstIndex() const;
  const char* name_;
  Make make_;
  End end_;
  // 1 + the index; 0 before the first use.
  mutable std::atomic<size_t> index_{0};
};

class GameSlots {
 public:
  GameSlots();
  // Ends every object of the table, latest made first, and takes the table
  // out of the chain of games in hand.
  virtual ~GameSlots();
  GameSlots(const GameSlots&) = delete;
  GameSlots& operator=(const GameSlots&) = delete;

  // Makes this table the game in hand until it is destroyed or another is
  // installed; the one in hand before comes back when this one ends.
  void Install();
  bool IsInstalled() const { return installed_; }

  // The object of `slot`, made now when the table has none yet. Inline: the
  // model asks for its objects many times in each step.
  void* ObjectOf(const GameSlotBase& slot) {
    void* object = objects_[slot.Index()].load(std::memory_order_acquire);
    return object != nullptr ? object : MakeObjectOf(slot);
  }
  // The object of `slot`, or null when none was made.
  void* FindObjectOf(const GameSlotBase& slot) const;
  // How many objects the table has made.
  size_t ObjectCount() const;

  // The game in hand.
  static GameSlots& Current();
  // Whether any table is installed (else the process's table is in hand).
  static bool AnyInstalled();

 private:
  using End = void (*)(void*);
  void* MakeObjectOf(const GameSlotBase& slot);
  std::unique_ptr<std::atomic<void*>[]> objects_;
  std::unique_ptr<End[]> ends_;
  // Indices in the order their objects were made.
  std::unique_ptr<size_t[]> order_;
  size_t made_ = 0;
  mutable std::recursive_mutex makeLock_;
  GameSlots* previous_ = nullptr;
  bool installed_ = false;
};

template <class T>
class GameSlot : public GameSlotBase {
 public:
  explicit constexpr GameSlot(const char* name)
      : GameSlotBase(name, [] { return static_cast<void*>(new T()); },
                     [](void* p) { delete static_cast<T*>(p); }) {}

  T& In(GameSlots& game) const { return *static_cast<T*>(game.ObjectOf(*this)); }
  T* FindIn(const GameSlots& game) const { return static_cast<T*>(game.FindObjectOf(*this)); }
  // The object of the game in hand.
  T& operator*() const { return In(GameSlots::Current()); }
  T* operator->() const { return &In(GameSlots::Current()); }
};
