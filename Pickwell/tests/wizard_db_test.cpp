// The game selection wizard in process: its pages driven through the window
// layer's test access, over the real controller, storage and reports
// database holding the sample polygon and lesson.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "controller_env.h"
#include "sample_db.h"
#include "texts.h"
#include "wizard.h"
#include "wl/geometry.h"
#include "wl/testing.h"

namespace {

namespace fs = std::filesystem;
namespace wt = wl::testing;
using orchestrix_db_test::kSampleLesson;
using orchestrix_db_test::kSamplePolygon;
using pickwell::U8;
using Sheet = wl::TPropertySheet;

GUID G(const char* text) {
  GUID g{};
  EXPECT_TRUE(com::ParseGuid(text, g));
  return g;
}

tagGameRole StationRole(int32_t esr, int32_t type = kRoleStation) {
  tagGameRole r{};
  r.type = type;
  std::strcpy(r.RoleName, type == kRoleStation ? "ДСП" : "ДНЦ");
  r.StationESR = esr;
  r.StationNum = 1;
  return r;
}

class WizardTest : public orchestrix_db_test::SampleDbTest {
 protected:
  void SetUp() override {
    SampleDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StoreFiles();
    wt::BoxLog().clear();
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    games_m_.Reset();
    parts_.Reset();
    info_.Reset();
    SampleDbTest::TearDown();
  }

  // The controller as vel makes it: created, then Init with the reports
  // object and whether the workstation is the local trainer.
  void MakeController(int32_t isLocal = 0) {
    ASSERT_EQ(com::CreateInstance(CLSID_NSController, info_), S_OK);
    ASSERT_EQ(info_.As(games_m_), S_OK);
    ASSERT_EQ(info_.As(parts_), S_OK);
    IUnknown* reports = common_.Get();
    ASSERT_EQ(info_->Init(&reports, nullptr, 0, isLocal), S_OK);
  }

  // Runs SelectGame; `act` clicks inside the wizard's modal loop. A flow
  // that leaves the wizard open is a failure, and the wizard is cancelled.
  HRESULT Run(std::function<void(Sheet&)> act, GUID* polygon = nullptr, bool withReports = true) {
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* sheet = dynamic_cast<Sheet*>(&w);
      if (!sheet) return;
      act(*sheet);
      if (sheet->IsWindow()) {
        ADD_FAILURE() << "the flow left the wizard open on page " << Page(*sheet);
        wt::Click(*sheet, wl::IDCANCEL);
      }
    });
    GUID chosen{};
    const HRESULT hr = pickwell::RunWizard(info_.Get(), withReports ? common_.Get() : nullptr, &chosen,
                                           PICKWELL_PACK_PATH);
    wt::SetModalHook(nullptr);
    if (polygon) *polygon = chosen;
    return hr;
  }

  static unsigned Page(Sheet& s) { return s.ActivePage() ? s.ActivePage()->TemplateId() : 0; }
  static wl::TWindow& Active(Sheet& s) { return *s.ActivePage(); }
  template <class T>
  static T* Control(Sheet& s, int id) {
    return dynamic_cast<T*>(s.ActivePage() ? s.ActivePage()->ChildWithId(id) : nullptr);
  }
  // Selects a line of a list box by its text, as a click does.
  static bool Choose(Sheet& s, int listId, const std::string& utf8) {
    auto* list = Control<wl::TListBox>(s, listId);
    if (!list) return false;
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetStringUtf8(i) == utf8) {
        list->SetSelIndex(i);
        Active(s).SendMessage(wl::WM_COMMAND, wl::MakeWParam(static_cast<uint16_t>(listId), wl::LBN_SELCHANGE),
                              static_cast<wl::LPARAM>(list->GetHandle()));
        return true;
      }
    return false;
  }
  static bool SelectRow(Sheet& s, int row) {
    auto* rows = Control<wl::TListView>(s, 10007);
    if (!rows || !rows->SetSelectedIndex(row)) return false;
    Active(s).SendMessage(wl::WM_COMMAND, wl::MakeWParam(10007, wl::LVN_SELCHANGE),
                          static_cast<wl::LPARAM>(rows->GetHandle()));
    return true;
  }
  // T "Новая игра", then N with the sample polygon and lesson, then Next.
  static void NewSampleGame(Sheet& s) {
    ASSERT_EQ(Page(s), 10000u);
    ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
    ASSERT_EQ(Page(s), 10001u);
    ASSERT_TRUE(Choose(s, 10002, U8(u8"Образец")));
    ASSERT_TRUE(Choose(s, 10003, U8(u8"Урок образца")));
    ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
  }

  size_t StoredGames() const {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_ / "SAVE", ec))
      if (e.is_directory()) ++n;
    return n;
  }
  bool HasActiveGame() {
    ISimulatorGame* game = nullptr;
    const HRESULT hr = games_m_->GetActiveGame(&game);
    if (game) game->Release();
    return hr == S_OK && game;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const wt::BoxRecord& b : wt::BoxLog()) texts.push_back(b.text);
    return texts;
  }
  // A participant known to the controller before the wizard runs.
  void AddParticipant(uint32_t ip, int32_t dbId, std::vector<tagGameRole> roles = {}) {
    const orchestrix_test::Address a(ip);
    uint8_t name[] = "pupil";
    ASSERT_EQ(parts_->AddActiveParticipant(a, name, sizeof name), S_OK);
    tagPartData p{};
    int32_t at = -1;
    ASSERT_EQ(parts_->GetPupilByIP(a, &p, &at), S_OK);
    p.DB_id = dbId;
    p.roles_count = static_cast<int32_t>(roles.size());
    for (size_t i = 0; i < roles.size(); ++i) p.roles[i] = roles[i];
    ASSERT_EQ(parts_->SetPart(at, &p), S_OK);
  }

  // A saved game of the sample in the reports database, as a save leaves
  // it: the files of a new game of the sample lesson under `savedGuid`, a
  // game of the networked exercise (common game type 1).
  // With `withFiles` false the saved game has no files (making a game from
  // it gives nothing). The saved files name the game of the results
  // database they belong to, as a save writes them.
  void StoreSavedGame(const char* savedGuid, bool withFiles = true) {
    MakeController();
    GUID polygon = G(kSamplePolygon), lesson = G(kSampleLesson), game{};
    ASSERT_EQ(games_m_->AddNewGame(&polygon, &lesson, &game), S_OK);
    const uint64_t common = Insert(
        "INSERT INTO sim_common_game (Lesson_ID, Polygon_ID, Type) SELECT LessID, Polygon_ID, 1 FROM sim_lesson "
        "WHERE GUID = '" + std::string(kSampleLesson) + "'");
    const uint64_t saved = Insert("INSERT INTO sim_saved_games (Game_ID, GUID, Name, Descr) VALUES (" +
                                  std::to_string(common) + ", '" + savedGuid + "', " +
                                  Quote(U8(u8"Сохранённая")) + ", " + Quote(U8(u8"строка 1\nстрока 2")) + ")");
    const fs::path folder = root_ / "SAVE" / pickwell::GuidText(game);
    {
      // [Описание] "ИдентификаторИгры" of the game's description file.
      std::string ini = testsupport::ReadFile(folder / "game.ini");
      const std::string section = "[Описание]", key = "ИдентификаторИгры=" + std::to_string(common) + "\r\n";
      const size_t at = ini.find(section);
      if (at == std::string::npos) ini += "\r\n" + section + "\r\n" + key;
      else ini.insert(ini.find('\n', at) + 1, key);
      testsupport::WriteFile(folder / "game.ini", ini);
    }
    for (const auto& e : fs::directory_iterator(folder)) {
      if (!withFiles || !e.is_regular_file()) continue;
      const uint64_t file = Insert("INSERT INTO sim_files_storage (File_Name, File) VALUES (" +
                                   Quote(e.path().filename().string()) + ", 0x" +
                                   tallyhold_test::ToHex(testsupport::ReadFile(e.path())) + ")");
      Exec("INSERT INTO sim_saved_games_files (SavedGame_ID, File_ID) VALUES (" + std::to_string(saved) + ", " +
           std::to_string(file) + ")");
    }
    ASSERT_EQ(games_m_->RemoveGame(&game), S_OK);
    ForgetGames();
  }
  size_t SavedGamesInDatabase(const char* guid) {
    GUID* list = nullptr;
    int32_t count = 0;
    EXPECT_EQ(info_->GetAllGame(&list, &count, 0), S_OK);
    size_t found = 0;
    for (int32_t i = 0; list && i < count; ++i) found += list[i] == G(guid) ? 1 : 0;
    CoTaskMemFree(list);
    return found;
  }

  // Ends the controller and leaves only the polygon in the storage, for a
  // fresh controller of the next case.
  void ForgetGames() {
    info_.Reset();
    games_m_.Reset();
    parts_.Reset();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_, ec))
      if (e.path().filename() != "sample") fs::remove_all(e.path(), ec);
  }

  com::ComPtr<IGeneralInformator> info_;
  com::ComPtr<IGameManager> games_m_;
  com::ComPtr<IParticipantManager> parts_;
};

// Each flow ends as the wizard's table says: what SelectGame answers, the
// polygon it names, whether a game is active and how many stay stored.
TEST_F(WizardTest, PageFlowsEndWithTheirAnswers) {
  struct Flow {
    const char* name;
    int32_t local;
    std::function<void(Sheet&)> act;
    HRESULT result;
    bool active;
  };
  const Flow flows[] = {
      {"cancel on the first page", 0, [](Sheet& s) { ASSERT_TRUE(wt::Click(s, wl::IDCANCEL)); }, S_FALSE, false},
      {"teacher, new game: T N R Finish", 0,
       [](Sheet& s) {
         NewSampleGame(s);
         ASSERT_EQ(Page(s), 10003u);
         ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
       },
       S_OK, true},
      {"local trainer: T N L Finish", 1,
       [](Sheet& s) {
         NewSampleGame(s);
         ASSERT_EQ(Page(s), 10015u);
         ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
       },
       S_OK, true},
      {"teacher: T N R Back, Cancel on N", 0,
       [](Sheet& s) {
         NewSampleGame(s);
         ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZBACK));
         ASSERT_EQ(Page(s), 10001u);
         ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
       },
       S_FALSE, false},
      {"teacher: T N R Cancel", 0,
       [](Sheet& s) {
         NewSampleGame(s);
         ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
       },
       S_FALSE, false},
  };
  for (const Flow& f : flows) {
    SCOPED_TRACE(f.name);
    MakeController(f.local);
    GUID polygon{};
    EXPECT_EQ(Run(f.act, &polygon), f.result);
    EXPECT_EQ(HasActiveGame(), f.active);
    if (f.result == S_OK) {
      EXPECT_EQ(polygon, G(kSamplePolygon));
    }
    // Only the active game stays: a game the wizard made and left is removed.
    EXPECT_EQ(StoredGames(), f.active ? 1u : 0u);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    ForgetGames();
  }
}

// A 24-bit picture file of one colour, as the storage root's banner.
std::string BitmapFile(int w, int h) {
  const int row = (w * 3 + 3) / 4 * 4, size = 54 + row * h;
  std::string b(static_cast<size_t>(size), '\0');
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(size), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(54 + static_cast<size_t>(y * row + x * 3), 0x2040C0, 3);
  return b;
}

// The storage root's picture stands as a banner while the wizard runs:
// centred on the screen at its own size, never taking input, gone with the
// wizard; a missing or damaged picture gives no banner and the wizard runs.
TEST_F(WizardTest, TheStoragePictureIsShownAsABannerWhileTheWizardRuns) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    bool banner;
  };
  const Case cases[] = {
      {"no picture", "", false},
      {"a picture 40 x 30", BitmapFile(40, 30), true},
      {"a file that is no picture", "BM not a picture at all", false},
  };
  const std::string caption = U8(u8"Сетевой тренажер");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root_ / "substrate.bmp";
    fs::remove(file);
    if (!c.bytes.empty()) testsupport::WriteFile(file, c.bytes);
    MakeController();
    bool seen = false;
    EXPECT_EQ(Run([&](Sheet& s) {
                wl::TWindow* banner = wt::FindTopLevel(caption);
                seen = banner != nullptr;
                if (banner) {
                  EXPECT_FALSE(banner->IsWindowEnabled());
                  EXPECT_TRUE(banner->IsWindowVisible());
                  const wl::TRect r = banner->GetClientRect();
                  EXPECT_EQ(r.Width(), 40);
                  EXPECT_EQ(r.Height(), 30);
                  const wl::TSize screen = ::ScreenFacts().ScreenSize();
                  const wl::TPoint at = banner->ClientToScreen(wl::TPoint(0, 0));
                  EXPECT_NEAR(at.x, (screen.cx - 40) / 2, 2);
                  EXPECT_NEAR(at.y, (screen.cy - 30) / 2, 2);
                }
                ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
              }),
              S_FALSE);
    EXPECT_EQ(seen, c.banner);
    EXPECT_EQ(wt::FindTopLevel(caption), nullptr);
    EXPECT_EQ(StoredGames(), 0u);
    ForgetGames();
  }
}

// The darkest pixel of a control as it is painted now.
wl::TColor DarkestPixel(wl::TWindow& control, const fs::path& png) {
  EXPECT_TRUE(wt::SaveScreenshot(control, png.string()));
  wl::TDib shot;
  EXPECT_TRUE(shot.LoadFile(png.string()));
  wl::TColor darkest = wl::Rgb(255, 255, 255);
  auto sum = [](wl::TColor c) { return wl::GetRValue(c) + wl::GetGValue(c) + wl::GetBValue(c); };
  // Inside the border: the frame's own dark lines are not the items'.
  for (int y = 3; y < shot.Height() - 3; ++y)
    for (int x = 3; x < shot.Width() - 3; ++x)
      if (const wl::TColor c = shot.GetPixel(x, y); sum(c) < sum(darkest)) darkest = c;
  return darkest;
}

// The selected participant's roles are written in the window-text colour
// once it has logged on, and in the grey-text colour before.
TEST_F(WizardTest, TheRolesOfAParticipantNotLoggedOnAreGrey) {
  MakeController();
  AddParticipant(0x0A000001, 0, {StationRole(12350)});  // announced only
  AddParticipant(0x0A000002, 7, {StationRole(12350)});  // logged on
  std::vector<wl::TColor> text;
  testsupport::TempFolder shots{"vel-pickwell-shots"};
  EXPECT_EQ(Run([&](Sheet& s) {
              NewSampleGame(s);
              ASSERT_EQ(Page(s), 10003u);
              for (int row : {0, 1}) {
                ASSERT_TRUE(SelectRow(s, row));
                auto* mine = Control<wl::TListBox>(s, 10008);
                ASSERT_NE(mine, nullptr);
                ASSERT_EQ(mine->GetCount(), 1);
                wt::Pump();
                text.push_back(DarkestPixel(*mine, shots.path() / ("row" + std::to_string(row) + ".png")));
              }
              ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
            }),
            S_FALSE);
  ASSERT_EQ(text.size(), 2u);
  auto near = [](wl::TColor a, wl::TColor b) {
    return std::abs(wl::GetRValue(a) - wl::GetRValue(b)) + std::abs(wl::GetGValue(a) - wl::GetGValue(b)) +
               std::abs(wl::GetBValue(a) - wl::GetBValue(b)) <
           40;
  };
  ASSERT_FALSE(near(wl::GetSysColor(wl::COLOR_GRAYTEXT), wl::GetSysColor(wl::COLOR_WINDOWTEXT)));
  EXPECT_TRUE(near(text[0], wl::GetSysColor(wl::COLOR_GRAYTEXT))) << std::hex << text[0];
  EXPECT_TRUE(near(text[1], wl::GetSysColor(wl::COLOR_WINDOWTEXT))) << std::hex << text[1];
}

// Each participant row carries the icon of its activity: icon 10004 for a
// participant that is active, icon 10005 for one that is not.
TEST_F(WizardTest, ParticipantRowsShowTheIconOfTheirActivity) {
  const wl::TColor active = wl::Rgb(0, 170, 0), inactive = wl::Rgb(158, 158, 174);
  struct Case {
    const char* name;
    bool announced;  // else restored from a saved game, never connected
    int image;
  };
  const Case cases[] = {{"announced and active", true, 1}, {"restored, not active", false, 0}};
  testsupport::TempFolder shots{"vel-pickwell-icons"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeController();
    if (c.announced) {
      AddParticipant(0x0A000001, 7);
    } else {
      tagPartData restored{};
      restored.DB_id = 11;
      std::strcpy(restored.name, "saved");
      ASSERT_EQ(parts_->AddSavedParticipant(&restored), S_OK);
    }
    std::set<wl::TColor> colours;
    EXPECT_EQ(Run([&](Sheet& s) {
                NewSampleGame(s);
                ASSERT_EQ(Page(s), 10003u);
                auto* rows = Control<wl::TListView>(s, 10007);
                ASSERT_NE(rows, nullptr);
                ASSERT_EQ(rows->GetItemCount(), 1);
                EXPECT_EQ(rows->GetItemImage(0), c.image);
                wt::Pump();
                const fs::path png = shots / "rows.png";
                ASSERT_TRUE(wt::SaveScreenshot(*rows, png.string()));
                wl::TDib shot;
                ASSERT_TRUE(shot.LoadFile(png.string()));
                for (int y = 0; y < shot.Height(); ++y)
                  for (int x = 0; x < shot.Width(); ++x) colours.insert(shot.GetPixel(x, y));
                ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
              }),
              S_FALSE);
    EXPECT_EQ(colours.count(active), c.image == 1 ? 1u : 0u);
    EXPECT_EQ(colours.count(inactive), c.image == 0 ? 1u : 0u);
    ForgetGames();
  }
}

TEST_F(WizardTest, BackFromTheRolePageRemovesItsGameAndNextMakesAnother) {
  MakeController();
  std::vector<size_t> stored;
  EXPECT_EQ(Run([&](Sheet& s) {
              NewSampleGame(s);
              stored.push_back(StoredGames());
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZBACK));
              stored.push_back(StoredGames());
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              ASSERT_EQ(Page(s), 10003u);
              stored.push_back(StoredGames());
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
            }),
            S_OK);
  EXPECT_EQ(stored, (std::vector<size_t>{1, 0, 1}));
  EXPECT_TRUE(HasActiveGame());
}

TEST_F(WizardTest, TheLocalTrainerFinishesWithoutTheReportsObjectAndRefusesSpeedUpsOutsideOneToTen) {
  MakeController(1);
  std::vector<std::string> refused;
  GUID polygon{};
  EXPECT_EQ(Run(
                [&](Sheet& s) {
                  NewSampleGame(s);
                  ASSERT_EQ(Page(s), 10015u);
                  auto* edit = Control<wl::TEdit>(s, 10012);
                  ASSERT_NE(edit, nullptr);
                  for (const char* bad : {"0", "11", "", "3x"}) {
                    edit->SetTextUtf8(bad);
                    ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
                    ASSERT_TRUE(s.IsWindow()) << bad;
                  }
                  refused = Boxes();
                  edit->SetTextUtf8("10");
                  ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
                },
                &polygon, /*withReports=*/false),
            S_OK);
  const std::string range = U8(u8"Введите целое число в диапазоне от 1 до 10.");
  const std::string integer = U8(u8"Введите целое число.");
  EXPECT_EQ(refused, (std::vector<std::string>{range, range, integer, integer}));
  EXPECT_EQ(wt::BoxLog().front().caption, U8(u8"Локальный тренажер"));
  EXPECT_EQ(polygon, G(kSamplePolygon));
  EXPECT_TRUE(HasActiveGame());
  ISimulatorGame* game = nullptr;
  ASSERT_EQ(games_m_->GetActiveGame(&game), S_OK);
  int32_t speed = 0;
  game->GetSpeedUp(&speed);
  game->Release();
  EXPECT_EQ(speed, 10);
}

// The rules of giving roles, each with the message it shows.
TEST_F(WizardTest, TheRolePageGivesRolesByItsRules) {
  MakeController();
  std::vector<tagGameRole> sixteen, fifteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(StationRole(50000 + i));
  fifteen.assign(sixteen.begin(), sixteen.begin() + 15);
  AddParticipant(0x0A000001, 0);                                      // announced only
  AddParticipant(0x0A000002, 7, {StationRole(12350, kRoleDispatcher)});  // a dispatcher
  AddParticipant(0x0A000003, 8, sixteen);
  AddParticipant(0x0A000004, 9, fifteen);
  AddParticipant(0x0A000005, 10);
  tagPartData restored{};
  restored.DB_id = 11;
  std::strcpy(restored.name, "saved");
  ASSERT_EQ(parts_->AddSavedParticipant(&restored), S_OK);

  struct Case {
    int row;
    const char8_t* message;  // none: accepted
    int32_t roles;           // the participant's roles afterwards
  };
  const Case cases[] = {
      {0, u8"Игрок еще не авторизован!", 0},
      {1, u8"Роль ДНЦ(ДСЦ) должна быть единственна", 1},
      {2, u8"Превышено допустимое число ролей!", 16},
      {3, nullptr, 16},
      {4, nullptr, 1},
  };
  std::vector<std::string> addresses;
  EXPECT_EQ(Run([&](Sheet& s) {
              NewSampleGame(s);
              ASSERT_EQ(Page(s), 10003u);
              auto* rows = Control<wl::TListView>(s, 10007);
              ASSERT_NE(rows, nullptr);
              ASSERT_EQ(rows->GetItemCount(), 6);
              for (int r = 0; r < rows->GetItemCount(); ++r) addresses.push_back(rows->GetItemText(r, 0));
              EXPECT_EQ(rows->GetColumnHeader(0), U8(u8"IP адрес"));
              EXPECT_EQ(rows->GetColumnHeader(1), U8(u8"Имя игрока"));
              for (const Case& c : cases) {
                SCOPED_TRACE(c.row);
                wt::BoxLog().clear();
                ASSERT_TRUE(SelectRow(s, c.row));
                auto* avail = Control<wl::TListBox>(s, 10004);
                ASSERT_GT(avail->GetCount(), 0);
                ASSERT_TRUE(Choose(s, 10004, avail->GetStringUtf8(0)));
                ASSERT_TRUE(wt::Click(s, 10009));
                EXPECT_EQ(Boxes(), c.message ? std::vector<std::string>{U8(c.message)} : std::vector<std::string>{});
                if (c.message) {
                  EXPECT_EQ(wt::BoxLog().front().caption, U8(u8"Тренажер"));
                }
                tagPartData p{};
                ASSERT_EQ(parts_->GetPart(c.row, &p), S_OK);
                EXPECT_EQ(p.roles_count, c.roles);
                EXPECT_EQ(rows->GetItemText(c.row, 2), c.roles ? std::to_string(c.roles) : std::string());
              }
              // The speed-up is read at Finish: outside 1..10 the page stays.
              auto* speed = Control<wl::TEdit>(s, 10012);
              for (const char* bad : {"0", "11"}) {
                wt::BoxLog().clear();
                speed->SetTextUtf8(bad);
                ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
                EXPECT_TRUE(s.IsWindow());
                EXPECT_EQ(Boxes(), std::vector<std::string>{U8(u8"Введите целое число в диапазоне от 1 до 10.")});
              }
              speed->SetTextUtf8("1");
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
            }),
            S_OK);
  EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5",
                                                 U8(u8"неизвестен")}));
}

// Restored pupils of a saved game that have not reconnected when the
// teacher presses Finish have no address; the game gets none of them and
// their kept roles stay free for whoever logs on later. (Every such record
// answers to the address 0: handed over by address, the first one's role
// was marked used twice and the second one's was left free.)
TEST_F(WizardTest, RestoredPupilsThatHaveNotReconnectedLeaveTheirRolesFree) {
  MakeController();
  AddParticipant(0x0A000001, 7);  // logged on, no role yet
  for (const auto& [id, esr] : {std::pair{11, 12340}, std::pair{12, 12350}}) {
    tagPartData restored{};
    restored.DB_id = id;
    std::strcpy(restored.name, "saved");
    restored.roles_count = 1;
    restored.roles[0] = StationRole(esr);
    ASSERT_EQ(parts_->AddSavedParticipant(&restored), S_OK);
  }
  EXPECT_EQ(Run([&](Sheet& s) {
              NewSampleGame(s);
              ASSERT_EQ(Page(s), 10003u);
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
            }),
            S_OK);
  ISimulatorGame* game = nullptr;
  ASSERT_EQ(games_m_->GetActiveGame(&game), S_OK);
  tagGameRole* roles = nullptr;
  int32_t count = 0;
  ASSERT_EQ(game->GetAllRoles(&roles, &count, 0), S_OK);
  std::set<int32_t> free;
  for (int32_t i = 0; i < count; ++i) free.insert(roles[i].StationESR);
  CoTaskMemFree(roles);
  game->Release();
  EXPECT_EQ(free, (std::set<int32_t>{12340, 12350}));
  // The restored records went with the wizard; the logged-on pupil stays.
  tagPartData p{};
  int32_t at = -1;
  EXPECT_EQ(parts_->GetPupilByDB_ID(11, &p, &at), S_FALSE);
  EXPECT_EQ(parts_->GetPupilByDB_ID(12, &p, &at), S_FALSE);
  EXPECT_EQ(parts_->GetPupilByDB_ID(7, &p, &at), S_OK);
}

// Pupils that announce themselves on other threads while the page is up
// are each listed once, in the controller's order.
TEST_F(WizardTest, ParticipantsAnnouncedOnOtherThreadsAreListedOnce) {
  MakeController();
  AddParticipant(0x0A000001, 0);
  std::vector<std::string> shown;
  EXPECT_EQ(Run([&](Sheet& s) {
              NewSampleGame(s);
              ASSERT_EQ(Page(s), 10003u);
              std::thread announce([this] {
                for (uint32_t i = 2; i <= 4; ++i) {
                  const orchestrix_test::Address a(0x0A000000 + i);
                  uint8_t name[] = "pupil";
                  parts_->AddActiveParticipant(a, name, sizeof name);
                }
              });
              announce.join();
              for (int i = 0; i < 5; ++i) wt::Pump();
              auto* rows = Control<wl::TListView>(s, 10007);
              for (int r = 0; r < rows->GetItemCount(); ++r) shown.push_back(rows->GetItemText(r, 0));
              EXPECT_EQ(Control<wl::TEdit>(s, 10011)->GetTextUtf8(), "4");
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
            }),
            S_OK);
  EXPECT_EQ(shown, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));
}

TEST_F(WizardTest, PupilsPermissionIsOneCharacterZeroOrOne) {
  const std::pair<const char*, unsigned> cases[] = {{"1", 1}, {"0", 0}, {"2", 0}, {"11", 0}, {"", 0}};
  for (const auto& [stored, checked] : cases) {
    SCOPED_TRACE(stored);
    SetRegistry("Software\\Ambrin\\Vel", "PupilsPermission", stored);
    MakeController();
    unsigned shown = 9;
    Run([&](Sheet& s) {
      NewSampleGame(s);
      ASSERT_EQ(Page(s), 10003u);
      shown = Control<wl::TCheckBox>(s, 10022)->GetCheck();
      ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
    });
    EXPECT_EQ(shown, checked);
    int32_t flag = 9;
    parts_->GetRegistrationEnable(&flag);
    EXPECT_EQ(flag, static_cast<int32_t>(checked));
    ForgetGames();
  }
}

TEST_F(WizardTest, ALatvianWorkstationShowsTheLatvianPagesAndButtons) {
  SetRegistry("Software\\Ambrin\\Vel", "SystemLanguage", "1062");
  MakeController();
  std::vector<unsigned> pages;
  std::vector<std::string> buttons, headers, tips;
  EXPECT_EQ(Run([&](Sheet& s) {
              pages.push_back(Page(s));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              pages.push_back(Page(s));
              ASSERT_TRUE(Choose(s, 10002, U8(u8"Образец")));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              pages.push_back(Page(s));
              for (int id : {Sheet::ID_WIZBACK, Sheet::ID_WIZNEXT, Sheet::ID_WIZFINISH})
                buttons.push_back(wt::TextOf(*wt::FindControl(s, id)));
              auto* rows = Control<wl::TListView>(s, 10007);
              headers = {rows->GetColumnHeader(0), rows->GetColumnHeader(1)};
              for (int id : {10009, 10010}) tips.push_back(wt::ToolTipOf(*Active(s).ChildWithId(id)));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
            }),
            S_OK);
  EXPECT_EQ(pages, (std::vector<unsigned>{11000, 11001, 11003}));
  // Latvian letters stay out of the macros, whose texts are 1251.
  const std::vector<std::string> latvianButtons{U8(u8"< Atpakaļ"), U8(u8"Tālāk >"), U8(u8"Pabeigt")};
  const std::vector<std::string> latvianHeaders{U8(u8"IP Adrese"), U8(u8"Spēlētāja vārds")};
  EXPECT_EQ(buttons, latvianButtons);
  EXPECT_EQ(headers, latvianHeaders);
  const std::vector<std::string> latvianTips{U8(u8"Pievienot lomu spēlētājam"), U8(u8"Dzēst lomu spēlētājam")};
  EXPECT_EQ(tips, latvianTips);
}

constexpr const char* kSavedGame = "e5f6a7b8-c9d0-4123-8ef0-123456789012";

// T, S, R, Back, Next: the game made from the saved one on the first Next
// is removed on Back and a second one is made; the saved game stays.
TEST_F(WizardTest, BackAndNextOnTheSavedGameRoadMakeAFreshGameEachTime) {
  StoreSavedGame(kSavedGame);
  MakeController();
  std::vector<std::string> made;
  std::string description;
  GUID polygon{};
  EXPECT_EQ(Run(
                [&](Sheet& s) {
                  auto* saved = Control<wl::TRadioButton>(s, 10001);
                  ASSERT_TRUE(saved && saved->IsWindowEnabled());
                  ASSERT_TRUE(wt::Click(s, 10001));
                  ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
                  ASSERT_EQ(Page(s), 10002u);
                  ASSERT_FALSE(wt::Click(s, Sheet::ID_WIZNEXT)) << "nothing chosen yet";
                  for (int round = 0; round < 2; ++round) {
                    // The list is read anew each time the page shows.
                    ASSERT_TRUE(Choose(s, 10006, U8(u8"Сохранённая")));
                    description = Control<wl::TEdit>(s, 10005)->GetTextUtf8();
                    ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
                    ASSERT_EQ(Page(s), 10003u);
                    for (const auto& e : fs::directory_iterator(root_ / "SAVE")) made.push_back(e.path().filename());
                    if (round == 0) {
                      ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZBACK));
                      ASSERT_EQ(Page(s), 10002u);
                      EXPECT_FALSE(fs::exists(root_ / "SAVE" / made.back())) << "the first game is removed";
                    }
                  }
                  ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
                },
                &polygon),
            S_OK);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
  EXPECT_NE(made[0], kSavedGame);
  EXPECT_EQ(polygon, G(kSamplePolygon)) << "the polygon of the game the role page loaded";
  EXPECT_EQ(description, U8(u8"строка 1\nстрока 2")) << "the description's two lines";
  EXPECT_TRUE(HasActiveGame());
  EXPECT_EQ(SavedGamesInDatabase(kSavedGame), 1u);
}

// A saved game from which no game can be made: the wizard never takes the
// saved game's own GUID for a game of its own, so Back and Cancel leave it.
TEST_F(WizardTest, ASavedGameThatGivesNoGameStaysStoredAfterBackAndCancel) {
  StoreSavedGame(kSavedGame, /*withFiles=*/false);
  MakeController();
  EXPECT_EQ(Run([&](Sheet& s) {
              ASSERT_TRUE(wt::Click(s, 10001));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              ASSERT_TRUE(Choose(s, 10006, U8(u8"Сохранённая")));
              wt::Click(s, Sheet::ID_WIZNEXT);
              EXPECT_EQ(Page(s), 10002u) << "the role page cannot load such a game";
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZBACK));
              ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
            }),
            S_FALSE);
  EXPECT_FALSE(Boxes().empty());
  EXPECT_EQ(StoredGames(), 0u) << "the game made from it is not left behind";
  EXPECT_EQ(SavedGamesInDatabase(kSavedGame), 1u);
}

// The saved game's context menu (Latvian here) deletes it without a
// question; a request without a selection shows no menu.
TEST_F(WizardTest, TheContextMenuOfTheSavedGamesDeletesTheChosenOne) {
  StoreSavedGame(kSavedGame);
  SetRegistry("Software\\Ambrin\\Vel", "SystemLanguage", "1062");
  MakeController();
  std::vector<std::vector<std::string>> menus;
  wt::SetPopupMenuHook([&](const std::vector<wl::TMenuItem>& items) -> unsigned {
    menus.emplace_back();
    for (const wl::TMenuItem& i : items) menus.back().push_back(i.text);
    return items.empty() ? 0 : items.front().id;
  });
  int left = -1;
  EXPECT_EQ(Run([&](Sheet& s) {
              ASSERT_TRUE(wt::Click(s, 10001));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              ASSERT_EQ(Page(s), 11002u);
              auto* list = Control<wl::TListBox>(s, 10006);
              ASSERT_NE(list, nullptr);
              wt::QueueContextMenu(*list, wl::TPoint(5, 5));
              wt::Pump();
              EXPECT_TRUE(menus.empty()) << "nothing is selected";
              ASSERT_TRUE(Choose(s, 10006, U8(u8"Сохранённая")));
              wt::QueueContextMenu(*list, wl::TPoint(5, 5));
              for (int i = 0; i < 3; ++i) wt::Pump();
              left = list->GetCount();
              EXPECT_FALSE(wt::Click(s, Sheet::ID_WIZNEXT)) << "Back only";
              ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
            }),
            S_FALSE);
  wt::SetPopupMenuHook(nullptr);
  const std::vector<std::vector<std::string>> expected{{U8(u8"Dzēst")}};
  EXPECT_TRUE(menus == expected);
  EXPECT_EQ(left, 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(SavedGamesInDatabase(kSavedGame), 0u);
}

// The pupils of a saved game come back on its role page with the roles
// they held when it was saved; reconnecting there, each one's record takes
// its new address, and Finish hands the game each one with its own role.
TEST_F(WizardTest, RestoredPupilsReconnectingOnTheRolePageKeepTheirRoles) {
  StoreSavedGame(kSavedGame);
  std::vector<int32_t> ids;
  for (const char8_t* surname : {u8"Иванов", u8"Петров"})
    ids.push_back(static_cast<int32_t>(
        Insert("INSERT INTO Users (Surname, Name, Patronymic, Cluster, Sex, Birth_time, Education) VALUES (" +
               Quote(U8(surname)) + ", 'a', 'b', 'c', 1, '2004-03-01', 'd')")));
  for (size_t i = 0; i < ids.size(); ++i)
    Exec("INSERT INTO sim_events (Game_ID, Pupil_ID, IN_OUT, Role_ID, Place_ID, Time, Play_time) SELECT g.Game_ID, " +
         std::to_string(ids[i]) + ", 1, 2, s.Station_ID, NOW(), '2024-09-02 08:00:52' FROM sim_saved_games g, "
         "sim_station s WHERE g.GUID = '" + kSavedGame + "' AND s.ESR_code = " + std::to_string(12340 + 10 * i));
  MakeController();
  const uint32_t addresses[] = {0x0A4E000B, 0x0A4E000C};
  std::vector<std::vector<int32_t>> kept;
  EXPECT_EQ(Run([&](Sheet& s) {
              ASSERT_TRUE(wt::Click(s, 10001));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              ASSERT_TRUE(Choose(s, 10006, U8(u8"Сохранённая")));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              ASSERT_EQ(Page(s), 10003u);
              for (size_t i = 0; i < ids.size(); ++i) {
                tagPartData p{};
                int32_t at = -1;
                ASSERT_EQ(parts_->GetPupilByDB_ID(ids[i], &p, &at), S_OK);
                kept.emplace_back();
                for (int32_t r = 0; r < p.roles_count; ++r) kept.back().push_back(p.roles[r].StationESR);
                // The pupil logs on again from its workstation, as the
                // server's announcement handling records it.
                const orchestrix_test::Address a(addresses[i]);
                uint8_t name[] = "new";
                ASSERT_EQ(parts_->AddActiveParticipant(a, name, sizeof name), S_OK);
                ASSERT_EQ(parts_->UpdateParticipantName(a, name, sizeof name, ids[i]), S_OK);
              }
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZFINISH));
            }),
            S_OK);
  EXPECT_EQ(kept, (std::vector<std::vector<int32_t>>{{12340}, {12350}}));
  for (size_t i = 0; i < ids.size(); ++i) {
    tagPartData p{};
    int32_t at = -1;
    ASSERT_EQ(parts_->GetPupilByDB_ID(ids[i], &p, &at), S_OK) << i;
    EXPECT_EQ(p.ip, addresses[i]) << i;
    EXPECT_EQ(p.activity, 1) << i;
    ASSERT_EQ(p.roles_count, 1) << i;
    EXPECT_EQ(p.roles[0].StationESR, 12340 + 10 * static_cast<int32_t>(i)) << i;
  }
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  EXPECT_EQ(parts_->GetPupilsToTransfer(&ips, &count), S_OK);
  CoTaskMemFree(ips);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(parts_->GetAuthUnassignedPupils(&ips, &count), S_FALSE);
  CoTaskMemFree(ips);
}

// The catalogue of the new-game page leaves out lessons that repeat an
// identifier or a name within their polygon, one box each; the same name in
// another polygon is a lesson of its own.
TEST_F(WizardTest, TheCatalogueRefusesRepeatedLessonsOfAPolygon) {
  const std::string renamed = "b7c3d4e5-f6a7-4890-9bcd-ef0123456789";
  const std::string other = "c3d4e5f6-a7b8-4901-8cde-f01234567890";
  const std::string otherLesson = "d4e5f6a7-b8c9-4012-9def-012345678901";
  auto lesson = [&](const std::string& guid, I4 polygon, const char8_t* name) {
    Insert("INSERT INTO sim_lesson (GUID, Polygon_ID, Name, Descr, LessonNum) VALUES ('" + guid + "', " +
           std::to_string(polygon) + ", " + Quote(U8(name)) + ", 'd', 2)");
  };
  lesson(kSampleLesson, polygonId_, u8"Урок образца");   // the sample lesson's GUID again
  lesson(renamed, polygonId_, u8"Урок образца");        // its name again
  const I4 second = static_cast<I4>(Insert("INSERT INTO sim_polygon (GUID, Name, Descr) VALUES ('" + other +
                                           "', " + Quote(U8(u8"Второй")) + ", 'd')"));
  lesson(otherLesson, second, u8"Урок образца");
  MakeController();
  std::map<std::string, int> lessonsOf;
  EXPECT_EQ(Run([&](Sheet& s) {
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              for (const char8_t* polygon : {u8"Образец", u8"Второй"}) {
                ASSERT_TRUE(Choose(s, 10002, U8(polygon)));
                lessonsOf[U8(polygon)] = Control<wl::TListBox>(s, 10003)->GetCount();
              }
              ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
            }),
            S_FALSE);
  const std::vector<std::string> expected{
      U8(u8"Дублирование Identifier номера \"") + kSampleLesson + U8(u8"\" для уроков по полигону Образец"),
      U8(u8"Дублирование названия \"Урок образца\" для уроков по полигону Образец")};
  EXPECT_EQ(Boxes(), expected);
  EXPECT_EQ(wt::BoxLog().front().caption, U8(u8"Тренажер"));
  EXPECT_EQ(wt::BoxLog().front().type, static_cast<unsigned>(wl::MB_OK));
  EXPECT_EQ(lessonsOf, (std::map<std::string, int>{{U8(u8"Образец"), 2}, {U8(u8"Второй"), 1}}))
      << "the sample's two lessons, the repeats left out";
}

// The sample offers both roads: its two lessons on the new-game page, in
// their order, and its saved game on the saved-game page. A game is made
// from the second lesson as from the first, and Cancel takes it away again.
TEST_F(WizardTest, TheCataloguePagesOfferTheSamplesTwoLessonsAndItsSavedGame) {
  StoreSavedGame(kSavedGame);
  MakeController();
  std::vector<std::string> lessons, saved;
  EXPECT_EQ(Run([&](Sheet& s) {
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              ASSERT_EQ(Page(s), 10001u);
              ASSERT_TRUE(Choose(s, 10002, U8(u8"Образец")));
              auto* list = Control<wl::TListBox>(s, 10003);
              ASSERT_TRUE(list);
              for (int i = 0; i < list->GetCount(); ++i) lessons.push_back(list->GetStringUtf8(i));
              ASSERT_TRUE(Choose(s, 10003, U8(u8"Урок образца без неисправностей")));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              ASSERT_EQ(Page(s), 10003u) << "the second lesson makes a game";
              EXPECT_EQ(StoredGames(), 1u);
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZBACK));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZBACK));
              ASSERT_EQ(Page(s), 10000u);
              ASSERT_TRUE(wt::Click(s, 10001));
              ASSERT_TRUE(wt::Click(s, Sheet::ID_WIZNEXT));
              ASSERT_EQ(Page(s), 10002u);
              auto* games = Control<wl::TListBox>(s, 10006);
              ASSERT_TRUE(games);
              for (int i = 0; i < games->GetCount(); ++i) saved.push_back(games->GetStringUtf8(i));
              ASSERT_TRUE(wt::Click(s, wl::IDCANCEL));
            }),
            S_FALSE);
  EXPECT_EQ(lessons, (std::vector<std::string>{U8(u8"Урок образца"), U8(u8"Урок образца без неисправностей")}));
  EXPECT_EQ(saved, std::vector<std::string>{U8(u8"Сохранённая")});
  EXPECT_EQ(StoredGames(), 0u) << "no game of this wizard is left";
  EXPECT_EQ(SavedGamesInDatabase(kSavedGame), 1u);
}

// Texts from the controller never read past their buffers, and what is not
// UTF-8 shows as replacement characters.
TEST(WizardTexts, ControllerTextsAreBoundedAndCutAtCharacterBoundaries) {
  const uint8_t unterminated[] = {'a', 'b', 'c'};
  const uint8_t bad[] = {'x', 0xFF, 0xD0, 0};
  const uint8_t zeroFirst[] = {0, 'a'};
  EXPECT_EQ(pickwell::TextFromController(unterminated, sizeof unterminated), "abc");
  EXPECT_EQ(pickwell::TextFromController(bad, sizeof bad), U8(u8"x\uFFFD\uFFFD"));
  EXPECT_EQ(pickwell::TextFromController(zeroFirst, sizeof zeroFirst), "");
  EXPECT_EQ(pickwell::TextFromController(nullptr, 5), "");
  const std::string cyrillic = U8(u8"Жж");  // two bytes each
  const std::pair<size_t, std::string> cuts[] = {{4, cyrillic}, {3, U8(u8"Ж")}, {2, U8(u8"Ж")}, {1, ""}, {0, ""}};
  for (const auto& [limit, expected] : cuts) EXPECT_EQ(pickwell::CutUtf8(cyrillic, limit), expected) << limit;
  EXPECT_EQ(pickwell::CutUtf8(std::string(70, 'a'), 63).size(), 63u);
  EXPECT_EQ(pickwell::GuidText(G(kSampleLesson)), kSampleLesson);
  EXPECT_EQ(pickwell::AddressText(0x7F000002), "127.0.0.2");
  EXPECT_EQ(pickwell::AddressText(0), U8(u8"неизвестен"));
  EXPECT_EQ(pickwell::WithCrLf("a\nb"), "a\r\nb");
}

}  // namespace
