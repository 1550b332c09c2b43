// The register of pupils, their presence and their entries into games.
#include "fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tallyhold_test {
namespace {

// The tests fill this by position, so the order of the fields matters: the five texts, then sex,
// year, month and day. Fields left out keep the defaults below.
struct NewUser {
  std::u16string surname, name, patronymic, group, education;
  int sex = 0;
  uint16_t year = 1990, month = 5, day = 17;
};

// The record's texts as BSTRs the call borrows.
class UserRecord {
 public:
  // The record holds bare pointers into texts_, so it may be used only while this object lives.
  explicit UserRecord(const NewUser& u) {
    rec_.m_Surname = Own(u.surname);
    rec_.m_Name = Own(u.name);
    rec_.m_Patronymic = Own(u.patronymic);
    rec_.m_Group = Own(u.group);
    rec_.m_Education = Own(u.education);
    rec_.m_Sex = u.sex;
    rec_.m_Birth_time.wYear = u.year;
    rec_.m_Birth_time.wMonth = u.month;
    rec_.m_Birth_time.wDay = u.day;
    rec_.m_Birth_time.wHour = 13;  // the time of day is not stored
  }
  const tagNetUserStruct& Get() const { return rec_; }

 private:
  // Keeps the string in texts_ and hands out its pointer. When the vector grows, the owners move
  // but the strings stay where they are, so pointers given out earlier remain valid.
  BSTR Own(const std::u16string& text) {
    texts_.emplace_back(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size())));
    return texts_.back().get();
  }
  tagNetUserStruct rec_{};
  std::vector<com::UniqueBstr> texts_;
};

std::u16string Str(BSTR b) { return std::u16string(b ? b : u"", SysStringLen(b)); }

// Frees the five texts but not the record, whose pointers are dangling afterwards. An array of
// records needs its own CoTaskMemFree after this.
void FreeUser(tagNetUserStruct& u) {
  for (BSTR b : {u.m_Surname, u.m_Name, u.m_Patronymic, u.m_Group, u.m_Education}) SysFreeString(b);
}

class PupilTest : public DbTest {
 protected:
  // The record lives until the return, so the borrowed texts outlast the call.
  HRESULT Add(const NewUser& u, I4* err) {
    UserRecord rec(u);
    return pupils_->AddNewUser(rec.Get(), err);
  }
  // AddNewUser does not return the new id, so the highest one in the table is taken, which holds
  // as long as ids grow and nobody else adds pupils. EXPECT is used because ASSERT cannot stand in
  // a function that returns a value.
  I4 AddOk(const NewUser& u) {
    I4 err = 0;
    EXPECT_EQ(Add(u, &err), S_OK);
    return static_cast<I4>(SelectInt("SELECT MAX(Pupil_ID) FROM Users"));
  }
  int64_t Users() { return SelectInt("SELECT COUNT(*) FROM Users"); }
  // An inOut of 1 is an entry and 0 an exit. NOW() counts whole seconds, so events added in a row
  // can share a time, and the order of the calls is what makes one the newest.
  void Event(int game, int pupil, int inOut, int role = 0, int place = 0) {
    Insert("INSERT INTO sim_events (Game_ID, Pupil_ID, IN_OUT, Role_ID, Place_ID, Time) VALUES (" +
           std::to_string(game) + ", " + std::to_string(pupil) + ", " + std::to_string(inOut) + ", " +
           std::to_string(role) + ", " + std::to_string(place) + ", NOW())");
  }
};

TEST_F(PupilTest, NamesRoundTripByteForByteAndStayLiteral) {
  // The first row has an apostrophe, the second Latvian letters that 1251 lacks, and the third a
  // piece of SQL, a backslash with quotes, and the LIKE wildcards. Each would come back changed or
  // break the statement if it were not quoted and encoded properly.
  const NewUser users[] = {
      {u"О'Брайен", u"Иван", u"Петрович", u"ДСП-1", u"высшее", 1, 1985, 2, 28},
      {u"Bērziņš", u"Jānis", u"", u"ДНЦ", u"", 0, 2001, 12, 1},
      {u"'); DROP TABLE Users; --", u"\\'\"", u"%_", u"x", u"y", 1, 1970, 1, 1},
  };
  for (const auto& u : users) AddOk(u);
  EXPECT_EQ(Users(), 3);

  // Stored as UTF-8.
  const std::string surnameHex = ToHex(U8(u8"О'Брайен"));
  // HEX sends plain digits, so a character set conversion on the way to the test cannot hide
  // wrongly stored bytes.
  EXPECT_EQ(Select("SELECT HEX(Surname) FROM Users ORDER BY Pupil_ID")[0][0].c_str(), surnameHex);

  I4 num = 0;
  tagNetUserStruct* got = nullptr;
  ASSERT_EQ(pupils_->GetAllUsers(&num, &got), S_OK);
  ASSERT_EQ(num, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const NewUser& u = users[i];
    EXPECT_EQ(Str(got[i].m_Surname), u.surname);
    EXPECT_EQ(Str(got[i].m_Name), u.name);
    EXPECT_EQ(Str(got[i].m_Patronymic), u.patronymic);
    EXPECT_EQ(Str(got[i].m_Group), u.group);
    EXPECT_EQ(Str(got[i].m_Education), u.education);
    EXPECT_EQ(got[i].m_Sex, u.sex);
    EXPECT_EQ(got[i].m_Birth_time.wYear, u.year);
    EXPECT_EQ(got[i].m_Birth_time.wMonth, u.month);
    EXPECT_EQ(got[i].m_Birth_time.wDay, u.day);
    // The record was sent with hour 13, so 0 shows that only the date was kept.
    EXPECT_EQ(got[i].m_Birth_time.wHour, 0);

    tagNetUserStruct one{};
    // The single lookup has to agree with the list. It returns texts of its own, which are freed
    // on each pass apart from those in the array.
    ASSERT_EQ(pupils_->GetUserByID(got[i].m_pupil_ID, &one), S_OK);
    EXPECT_EQ(one.m_pupil_ID, got[i].m_pupil_ID);
    EXPECT_EQ(Str(one.m_Surname), u.surname);
    EXPECT_EQ(Str(one.m_Group), u.group);
    EXPECT_EQ(one.m_Sex, u.sex);
    FreeUser(one);
  }
  for (int i = 0; i < num; ++i) FreeUser(got[i]);
  CoTaskMemFree(got);

  I4 count = 0;
  EXPECT_EQ(pupils_->GetUsersCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  tagNetUserStruct none{};
  // The mark shows that a miss does not touch the record.
  none.m_pupil_ID = -5;
  EXPECT_EQ(pupils_->GetUserByID(9999, &none), S_FALSE);
  EXPECT_EQ(none.m_pupil_ID, -5);
  EXPECT_EQ(pupils_->GetUserByID(1, nullptr), S_FALSE);
}

TEST_F(PupilTest, TheSamePupilTwiceIsRefused) {
  const NewUser first{u"Иванов", u"Иван", u"Иванович", u"группа 1", u"среднее", 1, 1990, 5, 17};
  AddOk(first);
  // Group and sex do not count when pupils are compared, so this is still the same pupil, and the
  // refusal comes with error 3.
  NewUser sameOtherGroup = first;
  sameOtherGroup.group = u"группа 2";
  sameOtherGroup.sex = 0;
  I4 err = 0;
  EXPECT_EQ(Add(sameOtherGroup, &err), S_FALSE);
  EXPECT_EQ(err, 3);

  // Any difference in the names or the date makes another pupil.
  NewUser otherDay = first, otherPatronymic = first, otherCase = first;
  otherDay.day = 18;
  otherPatronymic.patronymic = u"Петрович";
  // Only the case of the surname differs, and that is enough for a separate pupil. The three
  // variants and the first one make the four rows counted below, so the refused pupil left none.
  otherCase.surname = u"ИВАНОВ";
  for (const NewUser* u : {&otherDay, &otherPatronymic, &otherCase}) AddOk(*u);
  EXPECT_EQ(Users(), 4);
}

TEST_F(PupilTest, TooLongTextsAreRefusedNotCut) {
  // 259 UTF-8 bytes fit; one byte more is refused in every text field.
  std::u16string longest(129, u'Ж');
  // The Cyrillic letter takes two bytes in UTF-8: 129 of them make 258, and this one makes 259.
  // The text has only 130 characters, so a limit counted in characters would give a different
  // result.
  longest += u'a';
  const std::u16string tooLong = longest + u'a';
  NewUser fits{longest, longest, longest, longest, longest};
  I4 id = AddOk(fits);
  // LENGTH counts bytes, where CHAR_LENGTH would give 130 here.
  EXPECT_EQ(SelectInt("SELECT LENGTH(Surname) FROM Users WHERE Pupil_ID=" + std::to_string(id)), 259);

  // Pointers to members let one loop put the long text into each field in turn while the others
  // stay short.
  std::u16string NewUser::* fields[] = {&NewUser::surname, &NewUser::name, &NewUser::patronymic, &NewUser::group,
                                         &NewUser::education};
  for (auto field : fields) {
    NewUser u{u"Петров", u"Пётр", u"", u"", u"", 0, 2000, 1, 2};
    u.*field = tooLong;
    I4 err = 0;
    EXPECT_EQ(Add(u, &err), S_FALSE);
    EXPECT_EQ(err, 4);
  }
  // Only the pupil whose texts fit is there: none of the five refusals left a row.
  EXPECT_EQ(Users(), 1);
}

TEST_F(PupilTest, StateAndEntriesComeFromTheNewestEvents) {
  // Pupil 1: entry, entry, exit, entry. Pupil 2: entry, exit. Pupil 3: only assigned.
  Event(5, 1, 1, 10, 100);
  // Each entry has its own role and place, so the values returned later show which entry was
  // picked.
  Event(5, 1, 1, 11, 101);
  Event(5, 1, 0);
  Event(5, 1, 1, 12, 102);
  Event(5, 2, 1, 20, 200);
  Event(5, 2, 0);
  // Pupil 2 has left game 5 but is inside game 6. His state in game 5 must still be 0.
  Event(6, 2, 1);  // another game
  Insert("INSERT INTO sim_particular_game (Game_ID, User_ID) VALUES (5, 3)");

  // Pupil 1's last event is an entry and pupil 2's an exit. Pupil 3 has no events, but his
  // assignment alone gives 1. Pupil 4 has neither, and the call returns S_OK while leaving the
  // starting value of -7.
  struct {
    int pupil;
    I4 expected;
  } states[] = {{1, 1}, {2, 0}, {3, 1}, {4, -7}};
  for (const auto& c : states) {
    I4 state = -7;
    EXPECT_EQ(pupils_->GetPupilState(5, c.pupil, &state), S_OK);
    EXPECT_EQ(state, c.expected) << "pupil " << c.pupil;
  }

  I4 num = 0;
  I4* inside = nullptr;
  ASSERT_EQ(pupils_->GetSavedGameUsers(5, &num, &inside), S_OK);
  // Pupil 3 is missing although his state is 1: this list needs an actual entry, not just an
  // assignment.
  ASSERT_EQ(num, 1);
  EXPECT_EQ(inside[0], 1);
  CoTaskMemFree(inside);

  tagEventsTable* events = nullptr;
  ASSERT_EQ(pupils_->GetLastInputEventsForUserAndGame(5, 1, &num, &events), S_OK);
  // Only the entry after the last exit is returned, so roles 10 and 11 are left out. For pupil 2,
  // whose last event is an exit, the call succeeds with a count of 0.
  ASSERT_EQ(num, 1);
  EXPECT_EQ(events[0].role_ID, 12);
  EXPECT_EQ(events[0].place_ID, 102);
  // The pupil's id is not filled in and reads as 0; the caller has it already.
  EXPECT_EQ(events[0].pupil_ID, 0);
  CoTaskMemFree(events);
  ASSERT_EQ(pupils_->GetLastInputEventsForUserAndGame(5, 2, &num, &events), S_OK);
  EXPECT_EQ(num, 0);
  CoTaskMemFree(events);
}

TEST_F(PupilTest, AutoExitClosesOnlyOpenEntries) {
  EXPECT_EQ(pupils_->PupilsAutoExit(), S_FALSE) << "no current game";
  const int64_t game =
      Insert("INSERT INTO sim_common_game (End_time, End_play_time, Lesson_ID, Polygon_ID) VALUES "
             "('2024-03-01 12:30:00', '2024-03-01 08:15:00', 1, 1)");
  Event(static_cast<int>(game), 1, 1);
  Event(static_cast<int>(game), 2, 1);
  Event(static_cast<int>(game), 2, 0);
  // The values go by position: pupil, last heartbeat, online flag. The pupil starts online so that
  // the check below can see the automatic exit clear the flag.
  Insert("INSERT INTO sim_users_presence VALUES (1, 100, 1)");
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_events"), 3) << "nothing written without a game";

  ASSERT_EQ(games_->SetGameID(static_cast<I4>(game)), S_OK);
  ASSERT_EQ(pupils_->PupilsAutoExit(), S_OK);
  // Three events were there and only pupil 1 was still inside, so exactly one exit is added.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_events"), 4);
  auto last = Select("SELECT Pupil_ID, IN_OUT, Time, Play_time FROM sim_events ORDER BY Event_ID DESC LIMIT 1");
  ASSERT_EQ(last.num_rows(), 1u);
  EXPECT_EQ(std::string(last[0]["Pupil_ID"].c_str()), "1");
  EXPECT_EQ(std::string(last[0]["IN_OUT"].c_str()), "0");
  // The exit takes its times from the game's row, End_time for Time and End_play_time for
  // Play_time, not from the clock.
  EXPECT_EQ(std::string(last[0]["Time"].c_str()), "2024-03-01 12:30:00");
  EXPECT_EQ(std::string(last[0]["Play_time"].c_str()), "2024-03-01 08:15:00");
  EXPECT_EQ(SelectInt("SELECT Is_online FROM sim_users_presence WHERE Pupil_ID=1"), 0);

  // Again: every entry is closed now.
  ASSERT_EQ(pupils_->PupilsAutoExit(), S_OK);
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_events"), 4);

  // A game that has not ended yet: the exit carries no times.
  const int64_t running = Insert("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (1, 1)");
  Event(static_cast<int>(running), 3, 1);
  ASSERT_EQ(games_->SetGameID(static_cast<I4>(running)), S_OK);
  ASSERT_EQ(pupils_->PupilsAutoExit(), S_OK);
  // The game's end is not set, so the exit is written with a null time. The test needs IS NULL,
  // since a comparison with NULL is never true.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_events WHERE Pupil_ID=3 AND IN_OUT=0 AND Time IS NULL"), 1);

  // SetGameID accepts an id that has no row; the failure shows only when the game is needed.
  ASSERT_EQ(games_->SetGameID(999), S_OK);
  EXPECT_EQ(pupils_->PupilsAutoExit(), S_FALSE) << "no game row";
}

// The presence logic with a marking interval of one second: the check
// watches a heartbeat for two seconds.
class PresenceTest : public PupilTest {
 protected:
  // The check lasts two intervals, so this value sets how long the tests below wait.
  int32_t MarkingInterval() const override { return 1000; }

  int64_t Online(int pupil) {
    return SelectInt("SELECT Is_online FROM sim_users_presence WHERE Pupil_ID=" + std::to_string(pupil));
  }
  int64_t Heartbeat(int pupil) {
    return SelectInt("SELECT Last_presence_time FROM sim_users_presence WHERE Pupil_ID=" + std::to_string(pupil));
  }
};

// Marks a pupil through the object every 100 ms while it lives, as the
// presence-marking thread of the workstation that holds him does.
class Marker {
 public:
  // The object is held by a bare pointer and must outlive the marker. The thread starts at once,
  // and the results of its calls are not checked.
  Marker(IDBPupilManager* pupils, I4 pupil)
      : thread_([this, pupils, pupil] {
          while (!stop_) {
            pupils->MarkPupil(pupil);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }) {}
  // The flag has to be set before the join, or the loop would never end. The join itself is needed
  // because destroying a running std::thread terminates the program.
  ~Marker() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Declared before the thread because members are initialised in this order, and the thread reads
  // the flag as soon as it starts.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(PresenceTest, LogInMarkAndLogOut) {
  I4 interval = 0;
  ASSERT_EQ(pupils_->GetMarkingInterval(&interval), S_OK);
  EXPECT_EQ(interval, 1000);

  // Never logged in: the row is created and the log-in granted at once.
  I4 res = -1;
  ASSERT_EQ(pupils_->CheckOutPupil(1, &res), S_OK);
  EXPECT_EQ(res, 1);
  EXPECT_EQ(Online(1), 1);
  EXPECT_GT(Heartbeat(1), 0);

  ASSERT_EQ(pupils_->CheckInPupil(1), S_OK);
  EXPECT_EQ(Online(1), 0);

  // An offline pupil's heartbeat is not touched.
  Insert("INSERT INTO sim_users_presence VALUES (2, 123, 0)");
  ASSERT_EQ(pupils_->MarkPupil(2), S_OK);
  EXPECT_EQ(Heartbeat(2), 123);
  EXPECT_EQ(Online(2), 0);
}

TEST_F(PresenceTest, AnActiveSessionKeepsItsPupil) {
  I4 res = -1;
  ASSERT_EQ(pupils_->CheckOutPupil(1, &res), S_OK);
  ASSERT_EQ(res, 1);
  {
    // The marking runs on the same object while the check waits: the wait
    // must not hold the object.
    Marker marker(pupils_.Get(), 1);
    // The earlier log-in left 1 here, so the value is reset to make sure the 0 below was written
    // by this call.
    res = -1;
    ASSERT_EQ(pupils_->CheckOutPupil(1, &res), S_OK);
    // A refused log-in is still S_OK; only the result tells it from a granted one. The heartbeat
    // moved during the wait, which is why the pupil counts as active.
    EXPECT_EQ(res, 0);
  }
  EXPECT_EQ(Online(1), 1);
}

TEST_F(PresenceTest, ADeadSessionIsTakenOver) {
  // The row says online, but nothing renews its heartbeat of 123. After the wait the session
  // counts as dead, and the log-in is granted with a new heartbeat.
  Insert("INSERT INTO sim_users_presence VALUES (1, 123, 1)");
  I4 res = -1;
  ASSERT_EQ(pupils_->CheckOutPupil(1, &res), S_OK);
  EXPECT_EQ(res, 1);
  EXPECT_EQ(Online(1), 1);
  EXPECT_GT(Heartbeat(1), 123);
}

TEST_F(PresenceTest, DeletesOnlyPupilsWhoAreNotActive) {
  I4 res = -1;
  I4* none = nullptr;
  ASSERT_EQ(pupils_->DeletePupils(2, 0, &none, &res), S_OK);
  EXPECT_EQ(res, 1) << "an empty register deletes nothing";

  const I4 neverLoggedIn = AddOk({u"Первый", u"А", u"", u"", u""});
  const I4 offline = AddOk({u"Второй", u"Б", u"", u"", u""});
  const I4 active = AddOk({u"Третий", u"В", u"", u"", u""});
  const I4 dead = AddOk({u"Четвёртый", u"Г", u"", u"", u""});
  const I4 kept = AddOk({u"Пятый", u"Д", u"", u"", u""});
  // The five pupils cover the possible states: no presence row, offline, online with a live
  // heartbeat, online with a stale one, and one who is not on the list at all.
  Insert("INSERT INTO sim_users_presence VALUES (" + std::to_string(offline) + ", 50, 0)");
  Insert("INSERT INTO sim_users_presence VALUES (" + std::to_string(dead) + ", 60, 1)");
  ASSERT_EQ(pupils_->CheckOutPupil(active, &res), S_OK);
  ASSERT_EQ(res, 1);

  I4 list[] = {dead, active, offline, neverLoggedIn};
  I4* listPtr = list;
  {
    // Without the marker this pupil's heartbeat would stand still during the check, and he would
    // be deleted like the dead one.
    Marker marker(pupils_.Get(), active);
    res = -1;
    ASSERT_EQ(pupils_->DeletePupils(4, 4, &listPtr, &res), S_OK);
  }
  // The 1 reports that a pupil was kept back, but the other three on the list are deleted all the
  // same. When everyone on the list can go, the result is 0, as in the last call.
  EXPECT_EQ(res, 1);
  auto left = Select("SELECT Pupil_ID FROM Users ORDER BY Pupil_ID");
  ASSERT_EQ(left.num_rows(), 2u);
  EXPECT_EQ(static_cast<I4>(left[0][0]), active);
  EXPECT_EQ(static_cast<I4>(left[1][0]), kept);
  // The rows are those of the offline, the dead and the active pupil; the one who never logged in
  // had none.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_users_presence"), 3) << "presence rows stay";

  I4 last[] = {kept};
  listPtr = last;
  ASSERT_EQ(pupils_->DeletePupils(1, 1, &listPtr, &res), S_OK);
  EXPECT_EQ(res, 0);
  EXPECT_EQ(Users(), 1);
}

}  // namespace
}  // namespace tallyhold_test
