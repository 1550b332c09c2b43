// The hump-yard description: a sound one read into its yard with its track
// objects, the messages of damaged ones, the placing at the station and the
// load from the settings' path.
#include "hump_fixture.h"

namespace {

TEST_F(HumpYard, ASoundDescriptionWithItsTrackObjects) {
  CHill_with_ESR yard;
  std::string error;
  // A fatal check, because everything below reads what Parse filled in. The text is put together
  // from a head, the track lines and the destinations, in the order in which the reader expects
  // them.
  ASSERT_TRUE(Parse("[Горка 1]\nСтанция: 12340\n" + kTracks + kDestinations, yard, error)) << plat::ToUtf8(error);
  EXPECT_STREQ(yard.Name, "Горка 1");
  EXPECT_EQ(yard.StationCode, 12340);
  // Fatal as well: the lines below index entries 0 to 2 without a bounds check.
  ASSERT_EQ(yard.SortingTracks.size(), 3u);
  const SortingTrack& first = yard.SortingTracks[0];
  EXPECT_STREQ(first.Name, "1С");
  // The unary plus gives the macro a promoted temporary instead of a reference to the member
  // itself.
  EXPECT_EQ(+first.Capacity, 40);
  // Given by code: the code stays, the name is not filled in.
  EXPECT_EQ(+first.DestinationCode, 12350);
  EXPECT_STREQ(first.Destination, "");
  // Zero is a stored capacity that a sound yard may hold, while 256 and -1 are refused in the
  // damaged descriptions below.
  EXPECT_EQ(+yard.SortingTracks[1].Capacity, 0);
  // Ходовой passes although neither of the two described destinations has that name; an unknown
  // name such as Южная is refused in the damaged descriptions.
  EXPECT_STREQ(yard.SortingTracks[1].Destination, "Ходовой");
  // Given by name: the destination station's code is taken.
  EXPECT_STREQ(yard.SortingTracks[2].Destination, "Озёрная");
  EXPECT_EQ(+yard.SortingTracks[2].DestinationCode, 12350);
  ASSERT_EQ(yard.Destinations.size(), 2u);
  EXPECT_STREQ(yard.Destinations[1].Name, "Северная");
  // A destination may carry the code 0 and the description still counts as sound.
  EXPECT_EQ(+yard.Destinations[1].Code, 0);

  for (const SortingTrack& t : yard.SortingTracks) {
    EXPECT_NE(+t.Object, 0);
    EXPECT_TRUE(IsHumpSortingTrack(t.Object));
  }
  // objects_[0] is the approach track's object, so being a track of the hump is not enough to
  // count as a sorting track.
  EXPECT_FALSE(IsHumpSortingTrack(objects_[0]));
  EXPECT_FALSE(IsHumpSortingTrack(0));
  // Zero and a number just below the int32_t maximum must also give a plain false.
  EXPECT_FALSE(IsHumpSortingTrack(0x7FFFFFF0));

  ASSERT_EQ(yard.ApproachTracks.size(), 1u);
  const HumpTrack& approach = yard.ApproachTracks[0];
  EXPECT_EQ(approach.Object, objects_[0]);
  ASSERT_EQ(approach.Refs.size(), 3u);
  EXPECT_STREQ(approach.Refs[2].Name, "3С");
  // A name in a hump track's list is resolved to the object of the sorting track with that name:
  // 3С, third in the list, leads to the object of SortingTracks[2].
  EXPECT_EQ(+approach.Refs[2].Object, +yard.SortingTracks[2].Object);
  // at() throws on an empty list, which shows as a test failure instead of a read out of bounds.
  EXPECT_EQ(yard.ExitTracks.at(0).Object, objects_[1]);
  EXPECT_EQ(+yard.BypassTracks.at(0).Refs.at(0).Object, +yard.SortingTracks[1].Object);
  // The whole vector is compared, so count and order matter: the approach track's object first,
  // the exit track's second.
  EXPECT_EQ(yard.Members, (std::vector<int32_t>{objects_[0], objects_[1], objects_[2]}));
  EXPECT_EQ(yard.YardNumber, 4);
  EXPECT_STREQ(yard.YardName, "Горка 1");

  // One yard of a name at a station.
  std::string message;
  EXPECT_TRUE(AddHumpYard(StationTable()[0], yard, message));
  // The same yard again is refused with a message that names the station's code, and the list must
  // still hold one entry afterwards.
  EXPECT_FALSE(AddHumpYard(StationTable()[0], yard, message));
  EXPECT_NE(message.find("12340"), std::string::npos);
  ASSERT_TRUE(StationTable()[0].HumpList);
  EXPECT_EQ(StationTable()[0].HumpList->Yards.size(), 1u);
  yard.StationCode = 55555;
  // This call gets no station entry, only the yard, whose code has just been changed from 12340 to
  // 55555.
  EXPECT_FALSE(RegisterRestoredHumpYard(yard, message));
}

TEST_F(HumpYard, DamagedDescriptionsGiveTheirMessages) {
  // Most rows start from this valid head, so that reading gets as far as the fault under test. The
  // yard is called Горка, which is why some messages show that word twice in a row.
  const std::string head = "[Горка]\nСтанция: 12340\n";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"Станция: 12340\n", "Ожидалось описание горки [Имя горки]"},
      {"[Горка]\nСтанция: 99999\n", "Ожидалось описание станции горки Станция:ESR"},
      {"[Горка]\nПарк: 12340\n", "Ожидалось описание станции горки Станция:ESR"},
      {head + "путь_сорт_парка: 1С, 256, Ходовой\n", "вместимость пути 1С должна быть от 1 до 255 усл. ваг."},
      {head + "путь_сорт_парка: 1С, -1, Ходовой\n", "вместимость пути 1С должна быть от 1 до 255 усл. ваг."},
      {head + "путь_сорт_парка: 1С\n", "Не указана вместимость пути 1С"},
      {head + "путь_горки: 1С\n", "неверный тип пути см. документацию"},
      {head + "путь_надвига:\n", "неправильное описание пути см. документацию"},
      {head + "без двоеточия\n", "Ожидалось описание путей горки тип_пути:описание_пути см. документацию"},
      {head + "путь_надвига: Н9\n", "на станции Горка нет пути с именем Н9"},
      {head + "путь_надвига: Н1\n{1С, 2С\n", "неверный тип пути см. документацию"},
      // The file ends right after the last track line.
      {head + kTracks, "ожидалось описание станций назначения"},
      {head + kTracks + "Станции_назначения\nОзёрная\n", "ожидался список доступных станций {"},
      {head + kTracks + "Станции_назначения\n{\n()\n}\n", "ожидался список доступных станций {"},
      {head + "путь_сорт_парка: 1С, 1, Ходовой\n" + kDestinations,
       "В описании горки отсутствует описание путей надвига"},
      {head + kDestinations, "В описании горки отсутствует описание путей сорт. парка"},
      {head + "путь_сорт_парка: 1С, 1, Ходовой\nпуть_надвига: Н1\n{1С}\n" + kDestinations,
       "В описании горки отсутствует описание выходов в маневр. район"},
      {head + "путь_сорт_парка: 1С, 1, Южная\n" + kDestinations,
       "Ошибка! Горка Горка Путь сорт. парка 1С - не описана станция назначения Южная"},
      {head + "путь_сорт_парка: 1С, 1, Ходовой\nпуть_надвига: Н1\n{1С, 7С}\n" + kDestinations,
       "Ошибка Горка Горка путь надвига Н1 нет пути сорт. парка 7С"},
      // A sorting track whose name is an object of the station already.
      {head + "путь_сорт_парка: Н1, 1, Ходовой\n", "Не создать путь сорт. парка Н1  - уже есть объект с таким именем на ст. 1"},
  };
  for (const Case& c : cases) {
    // Each row needs its own store: many of them name the track 1С, and the last row shows that a
    // sorting track is refused when its name is already an object of the station.
    FreshStore();
    CHill_with_ESR yard;
    std::string error;
    EXPECT_FALSE(Parse(c.text, yard, error)) << plat::ToUtf8(c.text);
    // Only a part of the message is looked for, so text around it may change without breaking the
    // test.
    EXPECT_NE(error.find(c.message), std::string::npos) << plat::ToUtf8(error);
  }
  // An empty file is the end, not a fault.
  CHill_with_ESR yard;
  // Filled beforehand, so that an empty string afterwards proves that Parse cleared it. A caller
  // tells the two false results apart by this text: empty means the end, anything else a fault.
  std::string error = "x";
  EXPECT_FALSE(Parse("; nothing\n", yard, error));
  EXPECT_TRUE(error.empty());
}

TEST_F(HumpYard, TheTrackAfterAHumpTrackAndLongNames) {
  // A hump track's next line is its list: another track line there is
  // passed over, and that track is missing.
  CHill_with_ESR yard;
  std::string error;
  // The first М1 line stands where the list of Н1 is expected and is used up there; the second М1
  // line then takes {1С} as its own list.
  ASSERT_TRUE(Parse("[Горка]\nСтанция: 12340\nпуть_сорт_парка: 1С, 1, Ходовой\nпуть_сорт_парка: ДлинноеИмя12, 2, Ходовой\n"
                    "путь_надвига: Н1\nпуть_маневр: М1\nпуть_маневр: М1\n{1С}\n" +
                        kDestinations,
                    yard, error))
      << plat::ToUtf8(error);
  EXPECT_EQ(yard.ExitTracks.size(), 1u);
  // Twelve characters: the name is kept, without an object.
  EXPECT_STREQ(yard.SortingTracks.at(1).Name, "ДлинноеИмя12");
  // Parse succeeds all the same, so code that uses Object must be ready for 0, which
  // IsHumpSortingTrack answers with false.
  EXPECT_EQ(+yard.SortingTracks.at(1).Object, 0);
}

TEST_F(HumpYard, LoadPlacesOneYardAndRefusesASecond) {
  // Sound by itself, with a yard name and a sorting track of its own. Only the station is shared,
  // so the refusal below comes from the limit of one yard and not from a repeated name.
  const std::string second = "[Горка 2]\nСтанция: 12340\n" + std::string(
                                 "путь_сорт_парка: 5С, 1, Ходовой\nпуть_надвига: Н1\n{5С}\nпуть_маневр: М1\n{5С}\n") +
                             kDestinations;
  const std::string path = folder_.Write("hill_def.qzm", "[Горка 1]\nСтанция: 12340\n" + kTracks + kDestinations + second);
  // LoadHumpYard takes no argument and finds the description through the current settings file, so
  // that file has to be set before the call.
  ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[вводные]\r\nфайл_горки=" + path + "\r\n").c_str()));
  LoadHumpYard();
  ASSERT_TRUE(StationTable()[0].HumpList);
  EXPECT_EQ(StationTable()[0].HumpList->Yards.size(), 1u);
  // Exactly one box: the first yard is placed silently and the second brings the refusal. The
  // check is fatal because entry 0 is read next.
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_NE(wl::testing::BoxLog()[0].text.find(plat::ToUtf8("НЕ ДОПУСКАЕТСЯ БОЛЬШЕ ОДНОЙ ГОРКИ")), std::string::npos);

  // No file: nothing shown.
  wl::testing::BoxLog().clear();
  // The box log was emptied just above, otherwise the refusal of the first load would still be
  // counted. The path with .none added names a file that this test does not write.
  ASSERT_TRUE(ProfileSetFile(folder_.Write("none.ini", "[вводные]\r\nфайл_горки=" + path + ".none\r\n").c_str()));
  LoadHumpYard();
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

}  // namespace
