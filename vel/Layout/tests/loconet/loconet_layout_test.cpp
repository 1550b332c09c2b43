// The layout over LocoNet on the sample polygon: a kind-13 channel started
// from the settings on a pseudo-terminal whose far end the test reads and
// writes as the command station, the layout description beside the
// settings, and Березино's objects bound to LocoNet commands and sensors.
#include "loconet_fixture.h"
#include "Layout/LocoNetDiagnostics.h"

namespace {

TEST_F(LocoNetLayoutTest, StartUpSwitchesThePowerOnFirstThenBusyAndTheClockSlot) {
  ASSERT_NO_FATAL_FAILURE(Start(kStart));
  EXPECT_EQ(station_.Take(8), Join({Msg({0x83}), Msg({0x81}), Msg({0xBB, 0x7B, 0x00})}));
  EXPECT_EQ(Msg({0xBB, 0x7B, 0x00}), (Bytes{0xBB, 0x7B, 0x00, 0x3F}));
  // The program's end switches the layout off before the channel stops.
  LayoutShutdown();
  EXPECT_EQ(station_.Take(2), (Bytes{0x82, 0x7D}));
}

// With [отладка] "диагностика_loconet" on, the channel's converter keeps
// the diagnostic log: the start-up's messages, the command station's
// report and the power off at the end, whose trace lists them.
TEST_F(LocoNetLayoutTest, TheDiagnosticLogKeepsWhatWentOutAndCameIn) {
  ASSERT_NO_FATAL_FAILURE(Start(kStart, "[отладка]\r\nдиагностика_loconet=вкл\r\n"));
  ASSERT_TRUE(LocoNetLogExists());
  station_.Take(8);
  station_.Say(Msg({0xB2, 0x05, 0x71}));
  ASSERT_TRUE(testsupport::WaitUntil([] { return LocoNetLogRefresh() >= 4; }, "the sensor report in the log"));
  LayoutShutdown();
  EXPECT_EQ(station_.Take(2), (Bytes{0x82, 0x7D}));
  ASSERT_EQ(LocoNetLogRefresh(), 5);
  const std::vector<std::vector<std::string>> rows = {
      {"Out<-", " 83 7C", "Питание включено"},
      {"Out<-", " 81 7E", "Мастер занят"},
      {"Out<-", " BB 7B 00 3F", "Запрос слот 123(лок 0)"},
      {"In-> ", " B2 05 71 39", "Сенсор 4107=ON"},
      {"Out<-", " 82 7D", "Питание выключено"},
  };
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 1; c < 4; ++c)
      EXPECT_EQ(LocoNetLogText(static_cast<int>(r), c), rows[r][static_cast<size_t>(c - 1)]) << r << ":" << c;
  const std::string trace = testsupport::ReadFile(dir_ / "system.dbg");
  EXPECT_NE(trace.find("Журнал LocoNet: записей 5\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" | Out<- |  83 7C | Питание включено\n"), std::string::npos) << trace;
  UART_ChannelSet::Shutdown();
  EXPECT_FALSE(LocoNetLogExists()) << "the channel's end ends the log";
}

TEST_F(LocoNetLayoutTest, SwitchRequestsGoOutOnThenOffAndBadOnesSendNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(kStart));
  station_.Take(8);
  EXPECT_TRUE(LocoNetSwitchRequest(2048, 'c'));
  EXPECT_EQ(station_.Take(8), (Bytes{0xB0, 0x7F, 0x3F, 0x0F, 0xB0, 0x7F, 0x2F, 0x1F}));
  for (auto [address, letter] : {std::pair{2049, 'c'}, {0, 't'}, {5, 'x'}, {-1, 't'}})
    EXPECT_FALSE(LocoNetSwitchRequest(address, letter)) << address << letter;
  EXPECT_TRUE(LocoNetSwitchRequest(1, 't'));
  EXPECT_EQ(station_.Take(8), Join({Msg({0xB0, 0x00, 0x10}), Msg({0xB0, 0x00, 0x00})}))
      << "nothing of the refused requests went before it";
}

TEST_F(LocoNetLayoutTest, AnUnknownLocomotivesCommandWaitsForItsSlotAndIsReplayed) {
  ASSERT_NO_FATAL_FAILURE(Start(kStart));
  station_.Take(8);
  EXPECT_FALSE(LocoNetSetDirection(3, true));
  EXPECT_EQ(station_.Take(4), (Bytes{0xBF, 0x00, 0x03, 0x43}));
  EXPECT_EQ(kLocoNetTablesSlot->pendingFunctions.at(3), 0x20);

  // The command station's slot read: locomotive 3 in slot 5, idle.
  Bytes read(14, 0);
  read[0] = 0xE7;
  read[1] = 14;
  read[2] = 5;
  read[3] = 0x20;
  read[4] = 3;
  read[13] = LocoNetChecksum(read.data(), 13);
  const uint32_t before = UART_ChannelSet::Instance().buffersTaken;
  station_.Say(read);
  ASSERT_NO_FATAL_FAILURE(Exchange(before));
  EXPECT_EQ(station_.Take(12), Join({Msg({0xBA, 0x05, 0x05}), Msg({0xA1, 0x05, 0x20}), Msg({0xBB, 0x05, 0x00})}));
  EXPECT_EQ(Msg({0xBA, 0x05, 0x05})[3], 0x45);
  EXPECT_EQ(Msg({0xBB, 0x05, 0x00})[3], 0x41);
  EXPECT_TRUE(kLocoNetTablesSlot->pendingFunctions.empty());
  EXPECT_EQ(LocoNetSlotLoco(5), 3);

  // Known now: two speeds within 120 s make one null move.
  EXPECT_TRUE(LocoNetSetSpeed(3, 20));
  EXPECT_TRUE(LocoNetSetSpeed(3, 30));
  EXPECT_EQ(station_.Take(12), Join({Msg({0xBA, 0x05, 0x05}), Msg({0xA0, 0x05, 20}), Msg({0xA0, 0x05, 30})}));

  EXPECT_FALSE(LocoNetSetLight(7, true));
  EXPECT_FALSE(LocoNetSetLight(7, false));
  station_.Take(8);
  // A pending byte of lights alone is replayed as forward.
  kLocoNetTablesSlot->pendingFunctions[7] = 0x10;
  read[2] = 6;
  read[4] = 7;
  read[3] = 0x30;
  read[13] = LocoNetChecksum(read.data(), 13);
  EXPECT_TRUE(LocoNetDispatch(LocoNetMessage::FromBuffer([&] {
    IO_tstamp_buffer b;
    b.fill(13, read.data(), 14, 0);
    return b;
  }())));
  EXPECT_EQ(station_.Take(8), Join({Msg({0xA1, 0x06, 0x20}), Msg({0xBB, 0x06, 0x00})})) << "in use: no null move";
}

TEST_F(LocoNetLayoutTest, SlotRequestsKeepBitSevenClearAndShortSlotReadsAreDropped) {
  ASSERT_NO_FATAL_FAILURE(Start(kStart));
  station_.Take(8);
  LocoNetRequestLocoAddress(300);
  LocoNetRequestLocoAddress(200);
  EXPECT_EQ(station_.Take(8), (Bytes{0xBF, 0x02, 0x2C, 0x6E, 0xBF, 0x01, 0x48, 0x09}));
  // A slot read of 7 bytes is a sound message, but too short to name a
  // locomotive: it is counted, and no locomotive 0 is learnt.
  LocoNetMessage shortRead = LocoNetMessage::Build({0xE7, 0x07, 0x05, 0x20, 0x00, 0x00});
  ASSERT_TRUE(shortRead.IsValid());
  EXPECT_TRUE(LocoNetDispatch(shortRead));
  EXPECT_EQ(kLocoNetTablesSlot->shortSlotReads, 1u);
  EXPECT_TRUE(kLocoNetTablesSlot->locos.empty());
  EXPECT_EQ(LocoNetDescribe(shortRead), "Чтение данных ");
}

TEST(LocoNetTexts, MessagesAreDescribedByTheirTableRecord) {
  const struct {
    LocoNetMessage message;
    const char* text;
  } cases[] = {
      {LocoNetMessage::Build({0x83}), "Питание включено"},
      {LocoNetMessage::Build({0xB0, 0x00, 0x10}), "Команда 1t=On"},
      {LocoNetMessage::Build({0xB0, 0x7F, 0x2F}), "Команда 2048c=Off"},
      {LocoNetMessage::Build({0xB2, 0x05, 0x71}), "Сенсор 4107=ON"},
      {LocoNetMessage::Build({0xB2, 0x05, 0x31}), "Сенсор---"},
      {LocoNetMessage::Build({0xBF, 0x00, 0x03}), "Запрос адреса локомотива лок.3"},
      {LocoNetMessage::Build({0xBA, 0x05, 0x05}), "Инициация источник=05h(5), приемник=05h(5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocoNetDescribe(c.message), c.text);
  LocoNetMessage bad = LocoNetMessage::Build({0x83});
  bad.data[1] ^= 1;
  EXPECT_EQ(LocoNetDescribe(bad), "Ошибка КС");
  EXPECT_FALSE(LocoNetDispatch(bad));
  EXPECT_EQ(LocoNetOpcodeTable()[kLocoNetOpcodeCount - 1].opcode, 0xEF);
}

TEST(LocoNetTexts, ASensorReportNamesItsBoardAndInput) {
  const LocoNetMessage m = LocoNetMessage::Build({0xB2, 0x05, 0x71});
  EXPECT_EQ(LocoNetSensorId(m), 0x100B);
  EXPECT_EQ(LocoNetSensorState(m), 1);
  EXPECT_EQ(LocoNetSensorId(LocoNetMessage::Build({0xB2, 0x00, 0x40})), LayoutSensorId(1, 1));
}

TEST(SignalAspects, AnOpenSignalFollowsTheNextSignalOfItsRoute) {
  const struct {
    int next;  // -1: no next signal
    bool diverging;
    int aspect;
  } cases[] = {{-1, false, 1}, {-1, true, 9}, {4, false, 1}, {4, true, 9}, {8, false, 6}, {9, true, 9},
               {0, false, 4},  {2, true, 8},  {5, false, 5}, {7, true, 7}, {12, false, 1}};
  for (const auto& c : cases) EXPECT_EQ(SignalAspectFor(1, c.next, c.diverging, 3), c.aspect) << c.next;
  EXPECT_EQ(SignalAspectFor(0, 4, false, 3), 0);
  EXPECT_EQ(SignalAspectFor(129, -1, false, 3), 129);
  EXPECT_EQ(SignalAspectFor(2, -1, false, 3), 2);
  EXPECT_EQ(SignalAspectFor(5, -1, false, 3), 3) << "another state keeps the aspect";
  EXPECT_STREQ(SignalAspectName(129), "открыт");
}

TEST_F(LocoNetLayoutTest, TheDescriptionBindsSignalsSwitchesAndTracks) {
  ASSERT_NO_FATAL_FAILURE(Start("[команды1]\r\nЧ=з:40t, к:40c // entry\r\n1*3=плюс:12t+13c,минус:12c\r\n"
                                "[сенсоры1]\r\nIIП=1:3-60,1:4-40,1:4=4СП\r\nЧ3П=2:1;2:2\r\n"));
  const CSemaElement* signal = ElementOf<CSemaElement>("Ч");
  ASSERT_NE(signal, nullptr);
  const int closedAspect = o_base(A("Ч")).OBJTYPE == 7 && Live("Ч") != 1 ? 2 : 0;
  EXPECT_EQ(signal->Commands().at(1), (LayoutCommand{40, 't'}));
  EXPECT_EQ(signal->Commands().at(closedAspect), (LayoutCommand{40, 'c'}));

  const CSwitchElement* one = ElementOf<CSwitchElement>("1");
  const CSwitchElement* three = ElementOf<CSwitchElement>("3");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(one->PartnerIndex(), Index("3"));
  EXPECT_EQ(three->PartnerIndex(), Index("1"));
  EXPECT_EQ(one->Commands().at(2), (std::vector<LayoutCommand>{{12, 't'}, {13, 'c'}}));
  EXPECT_EQ(ElementOf<CSwitchElement>("2"), nullptr);

  const CWayElement* main = ElementOf<CWayElement>("IIП");
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->Sensors().size(), 2u);
  EXPECT_EQ(main->Sensors()[0].id, LayoutSensorId(1, 4)) << "reversed: the neighbour names the last";
  EXPECT_EQ(main->Sensors()[0].start, 0);
  EXPECT_EQ(main->Sensors()[0].end, 40);
  EXPECT_EQ(main->Sensors()[1].start, 40);
  EXPECT_EQ(main->Sensors()[1].end, 100);
  EXPECT_EQ(main->Neighbour(), A("4СП"));
  EXPECT_EQ(qz::Value(o_base(A("IIП")).EXTENT_WAY), 10);

  const CWayElement* approach = ElementOf<CWayElement>("Ч3П");
  ASSERT_NE(approach, nullptr);
  for (const LayoutSensor& s : approach->Sensors()) {
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 100);
  }
  EXPECT_EQ(qz::Value(o_base(A("Ч3П")).EXTENT_WAY), 0);
  EXPECT_NE(Serious().find("Для участка Ч3П не указан сосед направления"), std::string::npos) << Serious();
}

TEST_F(LocoNetLayoutTest, DescriptionErrorsAreShownAndTheRestIsBuilt) {
  ASSERT_NO_FATAL_FAILURE(Start("[сенсоры1]\r\nIIП=1:3-60,14,1:300,0:2,1:4-40,1:4=4СП\r\n"));
  const CWayElement* main = ElementOf<CWayElement>("IIП");
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->Sensors().size(), 2u) << "only the sound items";
  EXPECT_EQ(main->Sensors()[0].id, LayoutSensorId(1, 4));
  std::string boxes;
  for (const auto& b : wl::testing::BoxLog()) boxes += b.caption + ": " + b.text + "\n";
  EXPECT_NE(boxes.find(plat::ToUtf8("Ошибка в MODELINFO.INI: Неправильное описание сенсора в строке 14, ожидался символ ':'")),
            std::string::npos)
      << boxes;
  EXPECT_NE(boxes.find("1:300"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("0:2"), std::string::npos) << boxes;
  EXPECT_EQ(TheLayoutModel().sensors.count(static_cast<uint16_t>(LayoutSensorId(1, 300) & 0xFFFF)), 0u)
      << "an out-of-range sensor is not wrapped into another's id";

  // A long composed text is cut to the box's 256 characters.
  wl::testing::BoxLog().clear();
  ModelInfoErrorBox(std::string(300, 'x'), "detail", true);
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(plat::FromUtf8(wl::testing::BoxLog()[0].text).size(), 255u);
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8("Опасная ошибка в MODELINFO.INI"));
}

TEST_F(LocoNetLayoutTest, SensorReportsBecomeTimedCommandsOnTheirTrack) {
  ASSERT_NO_FATAL_FAILURE(Start("[сенсоры1]\r\nIIП=17:12-50,17:13-50,17:12=4СП\r\n"));
  station_.Take(8);
  const uint32_t before = UART_ChannelSet::Instance().buffersTaken;
  station_.Say(Msg({0xB2, 0x05, 0x71}));
  ASSERT_NO_FATAL_FAILURE(Exchange(before));
  ASSERT_EQ(kTimedCommandQueueSlot->Size(), 1u);
  const TimedCommand c = kTimedCommandQueueSlot->PopFront();
  EXPECT_EQ(qz::Value(c.kind), TimedCommandKind::LayoutOccupied);
  EXPECT_EQ(qz::Value(c.place.section), static_cast<int32_t>(A("IIП")));
  EXPECT_EQ(qz::Value(c.place.fromSection), static_cast<int32_t>(A("4СП")));
  EXPECT_EQ(qz::Value(c.place.fromPercent), 0);
  EXPECT_EQ(qz::Value(c.place.toPercent), 50);

  // A repeat reaches nothing without a Брисал panel; a change does.
  EXPECT_TRUE(LocoNetDispatch(LocoNetMessage::Build({0xB2, 0x05, 0x71})));
  EXPECT_EQ(kTimedCommandQueueSlot->Size(), 0u);
  EXPECT_TRUE(LocoNetDispatch(LocoNetMessage::Build({0xB2, 0x05, 0x61})));
  ASSERT_EQ(kTimedCommandQueueSlot->Size(), 1u);
  EXPECT_EQ(qz::Value(kTimedCommandQueueSlot->PopFront().kind), TimedCommandKind::LayoutReleased);
  // The element itself queues nothing for a sensor already free.
  ElementOf<CWayElement>("IIП")->SensorChanged(0x100B, false);
  EXPECT_EQ(kTimedCommandQueueSlot->Size(), 0u);

  // The movement's questions are answered from the sensors.
  LayoutSectionPieceList list;
  ASSERT_TRUE(LayoutSectionElement(Index("IIП"), list));
  EXPECT_EQ(list.seenFrom, A("4СП"));
  EXPECT_EQ(list.pieces.size(), 2u);
  EXPECT_TRUE(list.occupied.empty());
  EXPECT_EQ(LayoutPieceText(Index("IIП"), A("4СП"), 20), "17:12");
  EXPECT_EQ(LayoutPieceText(Index("IIП"), A("4СП"), 80), "17:13");
  EXPECT_EQ(LayoutPieceText(Index("IIП"), 0, 80), "17:12") << "seen from the other end";
}

TEST_F(LocoNetLayoutTest, ASignalSendsTheCommandOfItsAspectAndTheInitialisationNamesSilentSensors) {
  ASSERT_NO_FATAL_FAILURE(Start("[команды1]\r\nЧ=з:40t,к:40c,Ж:41t\r\n[сенсоры1]\r\nIIП=1:1-50,1:2-50,1:1=4СП\r\n"));
  // After the start the objects' states: the closed signal's command.
  EXPECT_EQ(station_.Take(16), Join({Msg({0x83}), Msg({0x81}), Msg({0xBB, 0x7B, 0x00}), Msg({0xB0, 0x27, 0x30}),
                                     Msg({0xB0, 0x27, 0x20})}));
  SetLayoutBindingState(Index("Ч"), 1);
  EXPECT_EQ(station_.Take(8), Join({Msg({0xB0, 0x27, 0x10}), Msg({0xB0, 0x27, 0x00})}));
  EXPECT_EQ(LayoutBinding(Index("Ч")).Aspect(), 1);
  EXPECT_EQ(LayoutBindingValue(Index("Ч")), 1);
  // Send drives the elements and leaves the cell; neither writes the
  // model memory.
  const uint8_t live = Live("Ч");
  // The closed word's aspect: 2 on a signal of type 7 described while
  // closed, which state 2 shows; 0 (state 0) on others.
  const int closed = o_base(A("Ч")).OBJTYPE == 7 && live != 1 ? 2 : 0;
  LayoutBinding(Index("Ч")).Send(closed);
  EXPECT_EQ(station_.Take(8), Join({Msg({0xB0, 0x27, 0x30}), Msg({0xB0, 0x27, 0x20})}));
  EXPECT_EQ(LayoutBindingValue(Index("Ч")), 1);
  EXPECT_EQ(Live("Ч"), live);

  // Board 1's sensor 1 (id 0) is named, not taken for none.
  EXPECT_EQ(LayoutPieceText(Index("IIП"), A("4СП"), 30), "1:1");
  EXPECT_EQ(LayoutPieceText(Index("IIП"), A("4СП"), 101), "0:0") << "no sensor holds it";
  EXPECT_TRUE(LocoNetDispatch(LocoNetMessage::Build({0xB2, 0x00, 0x50})));  // 1:1 occupied
  InitLayoutHardware(1);
  EXPECT_TRUE(TheLayoutModel().initialised);
  ASSERT_FALSE(wl::testing::BoxLog().empty());
  EXPECT_EQ(wl::testing::BoxLog().back().caption, plat::ToUtf8("Ошибка при инициализации макета"));
  EXPECT_EQ(wl::testing::BoxLog().back().text, plat::ToUtf8("Не получены данные с сенсоров \r\n 1:2"));
}

}  // namespace

namespace {

// Switches 1 and 3 paired: before the initialisation pass each is driven by
// its own commands, chosen by whether the partner lies the same way; once
// the layout is initialised and both may be thrown, a throw reverts the
// pair in the layout's cells and sends nothing, and a throw within two game
// seconds of a revert is driven by the switch's own commands again.
TEST_F(LocoNetLayoutTest, APairedSwitchRevertsItsPartnerOnlyOnceTheLayoutIsInitialised) {
  ASSERT_NO_FATAL_FAILURE(Start("[команды1]\r\n1*3=одинаковое:12t, разное:12c\r\n"));
  station_.Take(8);
  const int32_t one = Index("1"), three = Index("3");
  const uint8_t partner = LayoutBindingValue(three);
  const LayoutBinding binding(one);
  EXPECT_FALSE(binding.ThrowsItself()) << "not initialised yet";
  binding.SetValue(partner);
  EXPECT_EQ(station_.Take(8), Join({Msg({0xB0, 0x0B, 0x10}), Msg({0xB0, 0x0B, 0x00})})) << "the same way: 12t";
  binding.SetValue(partner == 2 ? 1 : 2);
  EXPECT_EQ(station_.Take(8), Join({Msg({0xB0, 0x0B, 0x30}), Msg({0xB0, 0x0B, 0x20})})) << "the other way: 12c";

  // As the initialisation pass leaves the model.
  TheLayoutModel().initialised = true;
  ASSERT_TRUE(binding.ThrowsItself()) << "both switches may be thrown on the sample at rest";
  binding.SetValue(2);
  EXPECT_EQ(LayoutBindingValue(one), 2);
  EXPECT_EQ(LayoutBindingValue(three), partner == 2 ? 1 : 2);
  EXPECT_FALSE(binding.ThrowsItself()) << "within two game seconds of the revert";
  binding.SetValue(2);
  EXPECT_EQ(station_.Take(8).size(), 8u) << "its own commands again";
  SimSecond() += 3;
  EXPECT_TRUE(binding.ThrowsItself());
  station_.Drain();
  EXPECT_TRUE(station_.heard.empty()) << "the revert sent nothing";
}

}  // namespace
