#pragma once
// The ids that the language packs and the program share: the commands of
// the main menu and its accelerators, the representative ids of its
// pop-ups, the menu and accelerator resources, and the texts of the string
// tables that the program loads by id. Both packs hold every id of the
// first three groups; the ids test checks the packs against this header
// and the program's sources against raw numbers.
//
// Ids the program makes at run time, which no pack holds, stand in their
// own group at the end.
#include <cstdint>

// ---------------------------------------------------------------------------
// Menu and accelerator resources

inline constexpr unsigned kMainMenuId = 100;
inline constexpr unsigned kMainAccelId = 100;
inline constexpr unsigned kTaskbarMenuId = 200;
// The dialog of the start-up progress window.
inline constexpr unsigned kStartProgressDialogId = 100;

// ---------------------------------------------------------------------------
// Pop-ups of the main menu (their representative ids)

inline constexpr unsigned kPopupSettings = 1899;
inline constexpr unsigned kPopupTrainGraph = 4999;
inline constexpr unsigned kPopupReports = 8200;
inline constexpr unsigned kPopupGame = 9065;
inline constexpr unsigned kPopupProtocols = 9073;
inline constexpr unsigned kPopupWindow = 9199;
inline constexpr unsigned kPopupService = 9104;
inline constexpr unsigned kPopupForecast = 11838;
inline constexpr unsigned kPopupWarnings = 11872;
inline constexpr unsigned kPopupBlackBox = 11890;
inline constexpr unsigned kPopupTelecontrol = 51671;
inline constexpr unsigned kPopupGraphModes = 51683;

// ---------------------------------------------------------------------------
// Commands of the main menu and its accelerators

// File.
inline constexpr unsigned kCmSaveGame = 24346;
inline constexpr unsigned kCmPrint = 24337;
// Ctrl+R: the players' actions report (accelerator table 100).
inline constexpr unsigned kCmPlayersReport = 33604;
inline constexpr unsigned kCmPrintPreview = 24342;
inline constexpr unsigned kCmPreviewApplications = 24343;
inline constexpr unsigned kCmGraphPrinter = 24344;
inline constexpr unsigned kCmApplicationsPrinter = 24345;  // also the File pop-up's representative
inline constexpr unsigned kCmExit = 24310;

// Stations: the station windows from kCmStationWindowFirst to
// kCmStationWindowLast (station n is kCmTrainGraphWindow + n); the train
// graph's window also represents the pop-up.
inline constexpr unsigned kCmTrainGraphWindow = 5000;
inline constexpr unsigned kCmStationWindowFirst = 5001;
inline constexpr unsigned kCmCloseAllStationWindows = 11884;
inline constexpr unsigned kCmCloseDistrictStationWindows = 18108;
inline constexpr unsigned kCmCloseNode700Windows = 11883;

// Train graph.
inline constexpr unsigned kCmGraphSheets = 11863;
inline constexpr unsigned kCmSaveGraph = 51699;
inline constexpr unsigned kCmGraphProperties = 9070;
inline constexpr unsigned kCmGraphDistrict = 11842;
inline constexpr unsigned kCmTrainCategories = 9090;
inline constexpr unsigned kCmGraphColorsFonts = 9082;
inline constexpr unsigned kCmIndividualAccount = 11859;
inline constexpr unsigned kCmUndo = 24321;
inline constexpr unsigned kCmScale = 51696;
inline constexpr unsigned kCmCloseTrainGraph = 11885;
inline constexpr unsigned kCmEditThreads = 51684;
inline constexpr unsigned kCmStationInput = 11844;
inline constexpr unsigned kCmFreeEdit = 51698;
inline constexpr unsigned kCmBind = 51686;
inline constexpr unsigned kCmTrainSpotting = 11820;
inline constexpr unsigned kCmLocoSendCommand = 11882;

// Forecast.
inline constexpr unsigned kCmComputeForecast = 11830;
inline constexpr unsigned kCmForecastNorms = 11833;
inline constexpr unsigned kCmMainWayMode = 11850;
inline constexpr unsigned kCmWaySpecialisation = 11853;
inline constexpr unsigned kCmShowForecast = 11839;
inline constexpr unsigned kCmForecastExchange = 11875;
inline constexpr unsigned kCmForecastLink = 11832;
inline constexpr unsigned kCmForecastInputCheck = 11870;

// Speed warnings.
inline constexpr unsigned kCmAllWarnings = 9083;
inline constexpr unsigned kCmWarningInput = 11843;
inline constexpr unsigned kCmWarningCancel = 11846;
inline constexpr unsigned kCmReadWarnings = 11873;
inline constexpr unsigned kCmWriteWarnings = 11869;
inline constexpr unsigned kCmExportPermanentWarnings = 11851;
inline constexpr unsigned kCmExportTemporaryWarnings = 11852;
inline constexpr unsigned kCmImportPermanentWarnings = 11854;
inline constexpr unsigned kCmImportTemporaryWarnings = 11840;
inline constexpr unsigned kCmClearPermanentWarnings = 11856;
inline constexpr unsigned kCmClearTemporaryWarnings = 11861;

// Protocols and the black box.
inline constexpr unsigned kCmProtocolTu = 51693;
inline constexpr unsigned kCmProtocolEc = 9074;
inline constexpr unsigned kCmProtocolSys = 9079;
inline constexpr unsigned kCmProtocolPe = 9078;
inline constexpr unsigned kCmChannelProtocol = 9081;
inline constexpr unsigned kCmFileErrors = 11865;
inline constexpr unsigned kCmTractCheck = 11834;
inline constexpr unsigned kCmTractionConfig = 9102;
inline constexpr unsigned kCmCopyBlackBox = 11891;
inline constexpr unsigned kCmBlackBoxArchive = 11895;  // also the server archives' pop-up
inline constexpr unsigned kCmBlackBoxRecordView = 11897;
inline constexpr unsigned kCmServerArchive = 11896;
inline constexpr unsigned kCmGraphArchive = 11898;
inline constexpr unsigned kCmMarks = 11855;
inline constexpr unsigned kCmFaultReconcile = 11950;

// Telecontrol.
inline constexpr unsigned kCmStationTuMenu = 11857;

// The train graph window's pop-up menu of a train's thread.
inline constexpr unsigned kCmGraphStartThreadEdit = 19075;
inline constexpr unsigned kCmGraphShowSchedule = 19098;
inline constexpr unsigned kCmGraphClearAll = 29024;
// Opens the ASOUP information window of the thread's train.
inline constexpr unsigned kCmGraphAsoupTrainInfo = 10999;
// ... of a normative thread.
inline constexpr unsigned kCmGraphNormForecast = 11878;
// ... of a station's parks in the track-number column: print them as the
// screen shows them.
inline constexpr unsigned kCmWaysPrintAsShown = 11835;
inline constexpr unsigned kCmTuCommands = 51672;
// The telecontrol station list (the current station chosen in it) and the
// telecontrol setup dialog.
inline constexpr unsigned kCmTuStations = 51601;
inline constexpr unsigned kCmTuSetup = 51602;
inline constexpr unsigned kCmCommandQueue = 9092;

// Reference lists and settings.
inline constexpr unsigned kCmNetConnections = 11812;  // also the reference lists' pop-up
inline constexpr unsigned kCmLocoCalibration = 11813;
inline constexpr unsigned kCmScaleSpeed = 11814;
inline constexpr unsigned kCmIndicators = 9084;
inline constexpr unsigned kCmCategoryPriorities = 11864;
inline constexpr unsigned kCmRecalcSpeeds = 11848;
inline constexpr unsigned kCmAsoupHelp = 11858;
inline constexpr unsigned kCmSwitchLanguage = 1900;
inline constexpr unsigned kCmToolBar = 9076;

// Game.
inline constexpr unsigned kCmParticipants = 9066;
inline constexpr unsigned kCmScenario = 24365;
inline constexpr unsigned kCmTrainOnOffTime = 9099;
inline constexpr unsigned kCmFaultInjection = 11862;
inline constexpr unsigned kCmRepair = 51697;
inline constexpr unsigned kCmFailures = 51676;
inline constexpr unsigned kCmRollingUnits = 9077;
inline constexpr unsigned kCmLocomotives = 51679;
inline constexpr unsigned kCmConsists = 51690;
inline constexpr unsigned kCmLoads = 51691;
inline constexpr unsigned kCmStationWork = 51695;
inline constexpr unsigned kCmAsoupMessages = 51692;
inline constexpr unsigned kCmLgkTrace = 11866;
inline constexpr unsigned kCmLgkJournal = 11868;

// Window.
inline constexpr unsigned kCmMaximizeAllChildren = 9071;
inline constexpr unsigned kCmMaximizeChild = 9200;
inline constexpr unsigned kCmMinimizeProgram = 9085;
inline constexpr unsigned kCmMaximizeAllScreens = 9086;
inline constexpr unsigned kCmRestoreProgram = 9087;

// Service.
inline constexpr unsigned kCmShowSettings = 9075;
inline constexpr unsigned kCmPause = 9105;
inline constexpr unsigned kCmToggleClock = 10000;
inline constexpr unsigned kCmToggleAmmeter = 10998;
inline constexpr unsigned kCmObjectWatch = 9091;
inline constexpr unsigned kCmOperatorLogon = 9088;
inline constexpr unsigned kCmDispatcherOrder = 51694;
inline constexpr unsigned kCmDutyShift = 51673;
inline constexpr unsigned kCmVelInfo = 11847;
inline constexpr unsigned kCmChannelList = 11849;
inline constexpr unsigned kCmFaultProtocol = 11829;
inline constexpr unsigned kCmLgkSettings = 11881;
inline constexpr unsigned kCmWagonTable = 9089;
inline constexpr unsigned kCmDebugHitch = 40002;
inline constexpr unsigned kCmAbout = 2009;

// Reports: the text files 8201..8207 in the configured editor.
inline constexpr unsigned kCmReportTra = 8201;
inline constexpr unsigned kCmReportProfile = 8202;
inline constexpr unsigned kCmReportFixPe = 8203;
inline constexpr unsigned kCmReportFire = 8204;
inline constexpr unsigned kCmReportDanger = 8205;
inline constexpr unsigned kCmReportInfoBad = 8206;
inline constexpr unsigned kCmReportNormDoc = 8207;

// Accelerators: F5, one pass of the key-stepped clock's automatic scroll.
inline constexpr unsigned kCmAutoScrollStep = 108;

// ---------------------------------------------------------------------------
// Texts of the string tables

// Titles of the main menu's pop-ups, found by their text.
inline constexpr uint32_t kTextPopupStations = 12012;
// The station list's fixed items begin with the first whose text holds this.
inline constexpr uint32_t kTextCloseWindowsItem = 12674;
inline constexpr uint32_t kTextPopupServerArchives = 12015;
inline constexpr uint32_t kTextPopupWarnings = 12053;
inline constexpr uint32_t kTextPopupForecast = 12662;
inline constexpr uint32_t kTextPopupReferenceLists = 12884;
inline constexpr uint32_t kTextPopupProtocols = 12982;
inline constexpr uint32_t kTextPopupBlackBox = 12983;
inline constexpr uint32_t kTextPopupTrainGraph = 12995;
inline constexpr uint32_t kTextPopupGraphModes = 12990;
inline constexpr uint32_t kTextPopupTelecontrol = 12996;
inline constexpr uint32_t kTextPopupGame = 13011;
inline constexpr uint32_t kTextPopupWindow = 13012;
// The special view's reference pop-ups and their first items.
inline constexpr uint32_t kTextSpecialViewName = 12981;  // [настройка] "Вид" of the special view
inline constexpr uint32_t kTextPopupOrders = 13004;
inline constexpr uint32_t kTextOrdersFirstItem = 12998;  // six items
inline constexpr uint32_t kTextPopupViewReports = 13008;
inline constexpr uint32_t kTextViewReportsFirstItem = 13005;  // three items
inline constexpr uint32_t kTextPopupHelp = 13010;
inline constexpr uint32_t kTextHelpFirstItem = 13009;  // one item
inline constexpr uint32_t kTextLayoutAndPanel = 14477;

// Menu item texts that change with a state.
inline constexpr uint32_t kTextHideClock = 12979;
inline constexpr uint32_t kTextShowClock = 12980;
inline constexpr uint32_t kTextHideAmmeter = 14364;
inline constexpr uint32_t kTextShowAmmeter = 14365;

// The telesignal tract check: the name of a bit without one.
inline constexpr uint32_t kTextTractBitNoName = 12067;

// The delay reasons: the texts of the table's records run from the first
// to the last (one reason shares another's), then the text of "no reason"
// and the prefix of a reason's text.
inline constexpr uint32_t kTextDelayReasonFirst = 12198;
inline constexpr uint32_t kTextDelayReasonLast = 12367;
inline constexpr uint32_t kTextNoDelayReason = 12368;
inline constexpr uint32_t kTextDelayReasonPrefix = 12369;

// The administrator's password when the settings name none.
inline constexpr uint32_t kTextAdministratorPassword = 13103;

// Window titles.
inline constexpr uint32_t kTextPrintPreview = 12001;
// The print preview and printout.
inline constexpr uint32_t kTextPreviewCaptionSuffix = 12002;
inline constexpr uint32_t kTextPrinterCannotPrint = 12003;
inline constexpr uint32_t kTextPrinterWarningCaption = 12004;
inline constexpr uint32_t kTextPrintContinued = 12005;
inline constexpr uint32_t kTextPrintPageNumber = 12011;  // "%u", "%u": the page, the last page
// The train graph's indicator bar.
inline constexpr uint32_t kTextIndicatorBarCaption = 12971;
inline constexpr uint32_t kTextIndicatorBarPlaceholder = 12972;
inline constexpr unsigned kIndicatorBarMenuId = 103;  // its context menu (a pack menu):
inline constexpr unsigned kCmIndicatorPeriod = 19072;  // the accounting period dialog
inline constexpr unsigned kCmIndicatorHide = 19073;
// The report tables of the train graph's applications.
inline constexpr uint32_t kTextReportEventsTitle = 12006;
inline constexpr uint32_t kTextReportAnswerTitle = 12007;
inline constexpr uint32_t kTextReportSpeedTitle = 12008;
inline constexpr uint32_t kTextReportWindowsTitle = 12009;
inline constexpr uint32_t kTextReportMarkedTitle = 12010;
inline constexpr uint32_t kTextReportHeadPlace = 33600;  // the place of a warning
inline constexpr uint32_t kTextReportHeadWhere = 12013;
inline constexpr uint32_t kTextReportHeadSpeed = 12014;
inline constexpr uint32_t kTextReportHeadTime = 33601;
inline constexpr uint32_t kTextReportHeadNote = 12016;
inline constexpr uint32_t kTextReportUntilCancelled = 12017;
inline constexpr uint32_t kTextReportHeadTrain = 12018;
inline constexpr uint32_t kTextReportHeadEvent = 12019;
inline constexpr uint32_t kTextReportHeadComment = 12020;
inline constexpr uint32_t kTextReportDelay = 12021;
inline constexpr uint32_t kTextReportDelayCode = 12022;
inline constexpr uint32_t kTextReportDelayLength = 12023;  // "%d", "%s": minutes, the reason
inline constexpr uint32_t kTextReportCoupling = 12024;     // "%d", "%s": wagons, the text
inline constexpr uint32_t kTextReportHeadKind = 12025;
inline constexpr uint32_t kTextReportWaitCaption = 12026;
inline constexpr uint32_t kTextChannelProtocol = 13022;
inline constexpr uint32_t kTextTractionConfig = 13023;

// Steps of the start-up progress window.
inline constexpr uint32_t kTextTopologyLoading = 12530;
// The information-centre replay dropping the messages older than two hours.
inline constexpr uint32_t kTextInfoCentreReplayLoading = 14209;

// The train category file: its version refused ("%s", "%d", "%d": path,
// required version, line), the boxes' caption, a bad row ("%s", "%d").
inline constexpr uint32_t kTextCategoryVersion = 12061;
inline constexpr uint32_t kTextCategoryCaption = 12062;
inline constexpr uint32_t kTextCategoryBadRow = 12063;

// The hump-yard description.
inline constexpr uint32_t kTextHumpYardFileTitle = 13129;
inline constexpr uint32_t kTextHumpTrackNotInPark = 12786;  // "%s": the track named
inline constexpr uint32_t kTextHumpYardTwice = 13130;       // "%d", "%s": ESR code, yard name
// The message of a refused cut (over the hump, or from the shunting area).
inline constexpr uint32_t kTextHumpCutRefused = 12777;    // "%s": the yard's name
inline constexpr uint32_t kTextHumpEntryRefused = 14423;  // "%s": the yard's name
inline constexpr uint32_t kTextHumpCutLength = 12780;     // "%d": wagons
inline constexpr uint32_t kTextHumpEntryLength = 12778;   // "%d": wagons
inline constexpr uint32_t kTextHumpFromApproach = 12781;
inline constexpr uint32_t kTextHumpFromExit = 12779;
inline constexpr uint32_t kTextHumpOnTrack = 12782;
inline constexpr uint32_t kTextHumpNoTrack = 12783;
inline constexpr uint32_t kTextHumpDoesNotFit = 12784;
inline constexpr uint32_t kTextHumpNoSubstitute = 12785;

// The outside dispatching system's file exchange: the names of its two
// working variants in "вариант_АП70", and the status-line text of a file
// that could not be moved into place (followed by the error, source, target)
// and of a taken file that could not be opened (followed by its name).
inline constexpr uint32_t kTextAp70VariantFiles = 13073;
inline constexpr uint32_t kTextAp70VariantAsoup = 13310;
inline constexpr uint32_t kTextAp70MoveFailed = 13307;
inline constexpr uint32_t kTextAp70OpenFailed = 13308;
// The box of a catalogue that cannot be written: the first line by the
// failure's kind (another error; not found, no access, the write failed),
// each with "%s" for the catalogue, the advice after it and the caption.
inline constexpr uint32_t kTextAp70NoAccessOther = 13311;
inline constexpr uint32_t kTextAp70PathNotFound = 13312;
inline constexpr uint32_t kTextAp70PathDenied = 13313;
inline constexpr uint32_t kTextAp70PathWriteFailed = 13314;
inline constexpr uint32_t kTextAp70PathAdvice = 13315;
inline constexpr uint32_t kTextAp70PathCaption = 13316;
// The main-way regime dialog: the station column's heading and the
// captions of the regime columns 2, 1, 0.
inline constexpr uint32_t kTextRegimStationColumn = 12012;
inline constexpr uint32_t kTextRegimCaptionFirst = 14159;
// The normative trains' forecast dialog: the headings of the train,
// station, time and deviation columns.
inline constexpr uint32_t kTextNormForecastTrain = 14138;
inline constexpr uint32_t kTextNormForecastStation = 12012;
inline constexpr uint32_t kTextNormForecastTime = 12015;
inline constexpr uint32_t kTextNormForecastDeviation = 14139;
// The way specialisation dialog: the list's park, way and cars headings,
// the caption's start, the park and way nodes ("%d").
inline constexpr uint32_t kTextSpecWayPark = 13235;
inline constexpr uint32_t kTextSpecWayWay = 13236;
inline constexpr uint32_t kTextSpecWayCaption = 14165;
inline constexpr uint32_t kTextSpecWayCars = 14166;
inline constexpr uint32_t kTextSpecWayParkNode = 14167;
inline constexpr uint32_t kTextSpecWayWayNode = 14168;

// The dispatcher's order templates: the box of a file that cannot be opened
// ("%s": the path) and its caption, the progress dialog's caption, the two
// syntax errors ("%d": the line number) and their caption.
inline constexpr uint32_t kTextOrderTemplatesNotOpened = 13936;
inline constexpr uint32_t kTextOrderTemplatesNotOpenedCaption = 12004;
inline constexpr uint32_t kTextOrderTemplatesLoading = 13937;
inline constexpr uint32_t kTextOrderTemplateBadLevel = 13938;
inline constexpr uint32_t kTextOrderTemplateBadTitle = 13939;
inline constexpr uint32_t kTextOrderTemplateErrorCaption = 12580;
// An order's typed time (hour, minute) or date refused, and their caption.
inline constexpr uint32_t kTextOrderBadTime = 13932;
inline constexpr uint32_t kTextOrderDateCaption = 13933;
inline constexpr uint32_t kTextOrderBadDate = 13934;
// The marker in front of an order's recipients: exactly 7 characters, which
// the printout's recipients column cuts off.
inline constexpr uint32_t kTextOrderRecipientsMarker = 13931;
// The order journal: a listed entry's heading ("%d": the number, "%s": the
// author), and the query's reversed time and number ranges.
inline constexpr uint32_t kTextJournalEntryHeading = 13926;
inline constexpr uint32_t kTextJournalTimesReversed = 13957;
inline constexpr uint32_t kTextJournalNumbersReversed = 13958;
// The order dialog: the name of a dispatcher the duty-shift component
// cannot give, the line after a chosen template's text, the panes' captions
// (templates; the stations' is kTextOrderStationsPane), the print and
// preview document names and the preview's caption.
inline constexpr uint32_t kTextOrderNoDispatcher = 13924;
inline constexpr uint32_t kTextOrderTemplateSuffix = 13927;
inline constexpr uint32_t kTextOrderPrintDocument = 13928;
inline constexpr uint32_t kTextOrderPreviewDocument = 13929;
inline constexpr uint32_t kTextOrderTemplatesPane = 13930;
inline constexpr uint32_t kTextOrderStationsPane = 12787;
inline constexpr uint32_t kTextOrderPreviewCaption = 13943;
// Cancelling the last order: the question, its caption and the note put
// after the cancelled order's text.
inline constexpr uint32_t kTextOrderCancelAsk = 13940;
inline constexpr uint32_t kTextOrderCancelAskCaption = 13941;
inline constexpr uint32_t kTextOrderCancelledNote = 13942;
// The confirmed transmission time refused, and its caption.
inline constexpr uint32_t kTextOrderConfirmBad = 13953;
inline constexpr uint32_t kTextOrderConfirmBadCaption = 13954;
// The journal: nothing found (caption kTextPrinterWarningCaption), the
// pickers' display formats (a wrong range's caption: Dspr/DispPrik.h).
inline constexpr uint32_t kTextJournalNothingFound = 13935;
inline constexpr uint32_t kTextJournalFromFormat = 13955;
inline constexpr uint32_t kTextJournalToFormat = 13956;
// The order settings: the registry value's name (the same value as
// kDsprSettingsFolderValue), the template files' filter, the two folder
// browsers' titles, the colour popup's default and custom boxes.
inline constexpr uint32_t kTextDsprSettingsValueName = 13923;
inline constexpr uint32_t kTextOrderTemplateFilter = 13959;
inline constexpr uint32_t kTextDsprSettingsFolderTitle = 13960;
inline constexpr uint32_t kTextOrdersFolderTitle = 13961;
inline constexpr uint32_t kTextColorPopupDefault = 12872;
inline constexpr uint32_t kTextColorPopupCustom = 12873;

// The train marks: a further form of the "ВМ" mark that a text may use.
inline constexpr uint32_t kTextTrainMarkBm = 13964;

// The reference information of units and objects: the kind names of
// objects by type (1 approach, 2 switch, 3 track, 6 shunting, 7 train and
// 8 call-on signal); the movement-state text of a unit (two lines, the
// braking note between); the yard an object belongs to (a depot, yards of
// kinds 2 and 3, the hump yard's push, exit and bypass tracks and the hump
// yard itself); a unit's place on a span ("%d %d": main track and track;
// its detail "%s%s%s", the posts "%d %d" from and to, and unknown posts)
// and at a station ("%s": the station's short name).
inline constexpr uint32_t kTextObjectKindApproach = 12845;
inline constexpr uint32_t kTextObjectKindSwitch = 12846;
inline constexpr uint32_t kTextObjectKindTrack = 12847;
inline constexpr uint32_t kTextObjectKindShuntingSignal = 12848;
inline constexpr uint32_t kTextObjectKindTrainSignal = 12849;
inline constexpr uint32_t kTextObjectKindCallOnSignal = 12850;
inline constexpr uint32_t kTextPeInfoLine1 = 13998;
inline constexpr uint32_t kTextPeInfoBraking = 13999;
inline constexpr uint32_t kTextPeInfoLine2 = 14000;
inline constexpr uint32_t kTextInfoDepot = 13123;
inline constexpr uint32_t kTextInfoYardKind2 = 14012;
inline constexpr uint32_t kTextInfoYardKind3 = 14013;
inline constexpr uint32_t kTextInfoHumpPushTrack = 14014;
inline constexpr uint32_t kTextInfoHumpExitTrack = 14015;
inline constexpr uint32_t kTextInfoHumpBypassTrack = 14016;
inline constexpr uint32_t kTextInfoHumpYard = 13924;
inline constexpr uint32_t kTextPlaceSpanSection = 13989;
inline constexpr uint32_t kTextPlaceSpanDetail = 13990;
inline constexpr uint32_t kTextPlaceSpanFrom = 13991;
inline constexpr uint32_t kTextPlaceSpanTo = 13992;
inline constexpr uint32_t kTextPlaceSpanUnknown = 13993;
inline constexpr uint32_t kTextPlaceStation = 12371;
// The object reference text: the yard line that names other objects, the
// unnumbered unit mark, the nature and type names of the header, the
// titles and state texts of the object kinds (the type names run from
// kTextRefTypeFirst for types 1 to 9 and from kTextRefTypeFrom17 for types
// 17 to 25), the switch's lines, the dump's labels and the units on a
// section.
inline constexpr uint32_t kTextInfoOtherObjects = 13124;
inline constexpr uint32_t kTextUnitUnnumbered = 13128;
inline constexpr uint32_t kTextRefNatureTrack = 12400;
inline constexpr uint32_t kTextRefMainTrack = 14008;
inline constexpr uint32_t kTextRefSpan = 14009;
inline constexpr uint32_t kTextRefNameEnd = 14010;
inline constexpr uint32_t kTextRefUnitsHeader = 14019;
inline constexpr uint32_t kTextRefOccupiedNoUnit = 14022;
inline constexpr uint32_t kTextRefTrackLength = 14023;
inline constexpr uint32_t kTextRefTrackWagons = 14024;
inline constexpr uint32_t kTextRefHitHeader = 14025;
inline constexpr uint32_t kTextRefRecord = 14026;
inline constexpr uint32_t kTextRefRecordKind = 14027;
inline constexpr uint32_t kTextRefNatureSignal = 14028;
inline constexpr uint32_t kTextRefNatureIndication = 14029;
inline constexpr uint32_t kTextRefNatureButton = 14030;
inline constexpr uint32_t kTextRefTypeFirst = 14031;
inline constexpr uint32_t kTextRefTypeBoard = 14040;
inline constexpr uint32_t kTextRefTypeSoftBoard = 14041;
inline constexpr uint32_t kTextRefTypeSwitchLamp = 14042;
inline constexpr uint32_t kTextRefTypeLampOff = 14043;
inline constexpr uint32_t kTextRefTypeLampOffOnRequest = 14044;
inline constexpr uint32_t kTextRefTypeFrom17 = 14045;
inline constexpr uint32_t kTextRefTypeUnknown = 14054;
inline constexpr uint32_t kTextRefAddress = 14055;
inline constexpr uint32_t kTextRefHeaderEnd = 14056;
inline constexpr uint32_t kTextRefTitleApproach = 14057;
inline constexpr uint32_t kTextRefFree = 14058;
inline constexpr uint32_t kTextRefFreeLocked = 14059;
inline constexpr uint32_t kTextRefOccupied = 14060;
inline constexpr uint32_t kTextRefOccupiedLocked = 14061;
inline constexpr uint32_t kTextRefStateUnknown = 14062;
inline constexpr uint32_t kTextRefFreeInRoute = 14063;
inline constexpr uint32_t kTextRefTitleSwitch = 14064;
inline constexpr uint32_t kTextRefSwitchThrowing = 14065;
inline constexpr uint32_t kTextRefSwitchNoControl = 14066;
inline constexpr uint32_t kTextRefSwitchControlled = 14067;
inline constexpr uint32_t kTextRefSwitchPosition = 14068;
inline constexpr uint32_t kTextRefSwitchLocked = 14069;
inline constexpr uint32_t kTextRefSwitchClamped = 14070;
inline constexpr uint32_t kTextRefPendingCrankPlus = 14071;
inline constexpr uint32_t kTextRefPendingCrankMinus = 14072;
inline constexpr uint32_t kTextRefTitleTrack = 14073;
inline constexpr uint32_t kTextRefOccupiedInRoute = 14074;
inline constexpr uint32_t kTextRefCutFree = 14075;
inline constexpr uint32_t kTextRefFreeLockedInRoute = 14076;
inline constexpr uint32_t kTextRefTitleBound = 14077;
inline constexpr uint32_t kTextRefTitleDeadEnd = 14078;
inline constexpr uint32_t kTextRefTitleShuntingSignal = 14079;
inline constexpr uint32_t kTextRefOpen = 14080;
inline constexpr uint32_t kTextRefClosed = 14081;
inline constexpr uint32_t kTextRefOpenInvitation = 14082;
inline constexpr uint32_t kTextRefTitleTrainSignal = 14083;
inline constexpr uint32_t kTextRefTitleInvitationSignal = 14084;
inline constexpr uint32_t kTextRefTitleLamp = 14085;
inline constexpr uint32_t kTextRefLampDark = 14086;
inline constexpr uint32_t kTextRefLampLit = 14087;
inline constexpr uint32_t kTextRefLampBlinking = 14088;
inline constexpr uint32_t kTextRefTitleBlinking = 14089;
inline constexpr uint32_t kTextRefTitleOfSwitch = 14090;
inline constexpr uint32_t kTextRefTitleWithOff = 14091;
inline constexpr uint32_t kTextRefTitleOnRequest = 14092;
inline constexpr uint32_t kTextRefTitleBoard = 14093;
inline constexpr uint32_t kTextRefTitleSoftBoard = 14094;
inline constexpr uint32_t kTextRefHumpOpenTo = 14096;
inline constexpr uint32_t kTextRefHumpOpenFrom = 14097;
inline constexpr uint32_t kTextRefHumpBlinking = 14098;
inline constexpr uint32_t kTextRefTitleOther = 14099;
inline constexpr uint32_t kTextRefStateCount = 14101;
inline constexpr uint32_t kTextRefStateByte = 14102;
inline constexpr uint32_t kTextRefObserverNone = 14103;
inline constexpr uint32_t kTextRefObserverUnknown = 14104;
inline constexpr uint32_t kTextRefObserver = 14105;
inline constexpr uint32_t kTextRefNeighbours = 14106;
inline constexpr uint32_t kTextRefFaulty = 14363;
inline constexpr uint32_t kTextRefTitleCounter = 14368;
inline constexpr uint32_t kTextRefPendingLock = 14373;
inline constexpr uint32_t kTextRefPendingUnlock = 14374;
inline constexpr uint32_t kTextRefTypeFake = 14380;
inline constexpr uint32_t kTextRefTitleFake = 14381;
inline constexpr uint32_t kTextRefPermit = 14382;
// The unit reference: the kind texts (with kTextRadioRecoveryTrain and
// kTextInfoWagons), no unit, the mark text, speed, length and mass, the
// consist's header and a locomotive's line.
inline constexpr uint32_t kTextUnitRefTrain = 12425;
inline constexpr uint32_t kTextUnitRefNotFound = 13982;
inline constexpr uint32_t kTextUnitRefOther = 13984;
inline constexpr uint32_t kTextUnitRefShunting = 13985;
inline constexpr uint32_t kTextUnitRefLocomotive = 13987;
inline constexpr uint32_t kTextUnitRefMark = 13988;
inline constexpr uint32_t kTextUnitRefMotion = 13995;
inline constexpr uint32_t kTextUnitRefConsist = 13996;
inline constexpr uint32_t kTextUnitRefLocomotiveLine = 13997;

// Boxes.
inline constexpr uint32_t kTextNotInThisBuild = 14002;  // the caption of the boxes below
inline constexpr uint32_t kTextNoPrinter = 14003;
inline constexpr uint32_t kTextNoHelpFile = 14004;
inline constexpr uint32_t kTextComponentNotCreated = 14005;  // "%s": the component
inline constexpr uint32_t kTextLanguageNotSwitched = 14006;  // "%s": why
inline constexpr uint32_t kTextListNotPrinted = 12953;  // a list could not be printed
// The duty-shift component: it cannot be created; [Файлы] "Relief" is empty.
inline constexpr uint32_t kTextDutyrollMissing = 12083, kTextDutyrollMissingCaption = 12084;
inline constexpr uint32_t kTextDutyrollNoRelief = 12085, kTextDutyrollNoReliefCaption = 12086;
// The download window's captions by graph kind (real, normative, ASOUP
// marks; any other: kTextHemLinkWaitCaption) and the station table's first
// column.
inline constexpr uint32_t kTextDownloadRealCaption = 12906, kTextDownloadNormCaption = 12907,
                          kTextDownloadAsoupCaption = 12908;
inline constexpr uint32_t kTextStationTableFirstColumn = 12899;
// The local black-box viewer: the record's times cannot be shown.
inline constexpr uint32_t kTextBbxNoTimeRange = 12170;
// The information dialog's column titles (file, version or date, size, value, path).
inline constexpr uint32_t kTextVelInfoColumnFirst = 12182;
// The train-category settings: the schemes' caption, the question before a
// new category file, the box after one that did not load, the question
// before a scheme is replaced.
inline constexpr uint32_t kTextPrioritySchemesCaption = 12955;
inline constexpr uint32_t kTextCategoryPathConfirm = 12956;
inline constexpr uint32_t kTextCategoryPathNotLoaded = 12957;
inline constexpr uint32_t kTextSchemeNameTaken = 12958;
// The profile dialog's entry of the current category file.
inline constexpr uint32_t kTextCurrentCategoryFile = 12954;
// The caption of the ratio categories dialog.
inline constexpr uint32_t kTextRatioCategoriesCaption = 35920;

// The protocol viewers' texts.
inline constexpr uint32_t kTextProtocolQueryError = 13910;  // "%d": the error
inline constexpr uint32_t kTextProtocolQueryErrorCaption = 12580;
inline constexpr uint32_t kTextObjectProtocolQueryCaption = 13911;
inline constexpr uint32_t kTextObjectProtocolCaption = 13912;
inline constexpr uint32_t kTextSystemProtocolCaption = 13913;
inline constexpr uint32_t kTextTuProtocolCaption = 13914;
inline constexpr uint32_t kTextTuProtocolColumn1 = 13915;  // to 13921, the columns 1 to 7
// The reference-data menu's boxes ("%s": the target) and their caption.
inline constexpr uint32_t kTextReferenceFileNotFound = 12885;
inline constexpr uint32_t kTextReferencePathNotFound = 12886;
inline constexpr uint32_t kTextReferenceAccessDenied = 12887;
inline constexpr uint32_t kTextReferenceNoApplication = 12888;
inline constexpr uint32_t kTextReferenceNoMemory = 12889;
inline constexpr uint32_t kTextReferenceSharing = 12890;
inline constexpr uint32_t kTextReferenceOpenFailed = 12891;
inline constexpr uint32_t kTextReferenceOpenCaption = 12892;
inline constexpr uint32_t kCloseConfirmText = 12968;
inline constexpr uint32_t kCloseConfirmCaption = 12148;

// The renumbering of a train: its boxes and their caption.
inline constexpr uint32_t kTextTrainMoving = 12820;
inline constexpr uint32_t kTextTrainNumberCaption = 12821;
inline constexpr uint32_t kTextTrainNumberTaken = 12822;
inline constexpr uint32_t kTextTrainNumberRefused = 12823;
// A train number of 0 where one is required.
inline constexpr uint32_t kTextTrainNumberWrong = 14199;
inline constexpr uint32_t kTextTrainFaulty = 14371;

// The clock window and the date texts.
inline constexpr uint32_t kClockCaption = 12947;
inline constexpr uint32_t kClockPlacementFormat = 12969;  // five numbers
inline constexpr uint32_t kClockYearFormat = 12994;
inline constexpr uint32_t kTextFirstMonthName = 20001;    // + month (0 January)
inline constexpr uint32_t kTextFirstWeekdayName = 20020;  // + weekday (0 Sunday)

// File dialogs of the start: the composition and the settings file.
inline constexpr uint32_t kFilterComposition = 13013;
inline constexpr uint32_t kFilterSettings = 13037;

// The train graph's mark colours: the registry key's description and the
// default labels of the kinds.
inline constexpr uint32_t kTextMarkColorsKey = 12871;
inline constexpr uint32_t kTextMarkOkn = 12854;
inline constexpr uint32_t kTextMarkPr = 12855;
inline constexpr uint32_t kTextMarkTo = 12856;
inline constexpr uint32_t kTextMarkPto = 12857;
inline constexpr uint32_t kTextMarkSm = 12858;
inline constexpr uint32_t kTextMarkZak = 12859;
inline constexpr uint32_t kTextMarkOgr = 12860;
inline constexpr uint32_t kTextMarkRem = 12861;
inline constexpr uint32_t kTextMarkTeh = 12862;
inline constexpr uint32_t kTextMarkVl = 12863;
inline constexpr uint32_t kTextMarkRez = 12864;
inline constexpr uint32_t kTextMarkPer = 12865;
inline constexpr uint32_t kTextMarkEl = 12866;
inline constexpr uint32_t kTextMarkPut = 12867;
inline constexpr uint32_t kTextMarkScb = 12868;
inline constexpr uint32_t kTextMarkSv = 12869;
inline constexpr uint32_t kTextMarkDr = 12870;

// The event sounds: the lamp codes of the announcements, in pairs (either
// text of a pair names the lamp), and the notice of an erroneous situation.
inline constexpr uint32_t kTextSoundKgA = 13084;
inline constexpr uint32_t kTextSoundKgB = 13085;
inline constexpr uint32_t kTextSoundNbA = 13086;
inline constexpr uint32_t kTextSoundNbB = 13087;
inline constexpr uint32_t kTextSoundDtA = 13088;
inline constexpr uint32_t kTextSoundDtB = 13089;
inline constexpr uint32_t kTextSoundSwA = 13090;
inline constexpr uint32_t kTextSoundSwB = 13091;
inline constexpr uint32_t kTextSoundKdsA = 12188;
inline constexpr uint32_t kTextSoundKdsB = 13092;
inline constexpr uint32_t kTextSoundKaA = 13093;
inline constexpr uint32_t kTextSoundKaB = 13094;
inline constexpr uint32_t kTextSoundKsA = 13095;
inline constexpr uint32_t kTextSoundKsB = 13096;
inline constexpr uint32_t kTextSoundKpsA = 13097;
inline constexpr uint32_t kTextSoundKpsB = 13098;
inline constexpr uint32_t kTextSoundKbA = 13099;
inline constexpr uint32_t kTextSoundKbB = 13100;
inline constexpr uint32_t kTextSoundNoticeStation = 13017;  // %s: the station's name
inline constexpr uint32_t kTextSoundNoticeObject = 13018;   // %s: the object's name
inline constexpr uint32_t kTextSoundQuietA = 13019;  // names beginning so show no notice
inline constexpr uint32_t kTextSoundQuietB = 13020;
inline constexpr uint32_t kTextSoundNoticeCaption = 13021;

// ---------------------------------------------------------------------------
// The station window's object menus (the menus 134 and 135 of the packs and
// the rolling-unit menu 5100) and their texts

inline constexpr unsigned kCmObjectReference = 9100;
inline constexpr unsigned kCmObjectFaultEntry = 651;
inline constexpr unsigned kCmObjectStateWatch = 653;
inline constexpr unsigned kCmObjectSpeedWarning = 9110;
inline constexpr unsigned kCmObjectWarnings = 9120;
inline constexpr unsigned kCmObjectWarningCancel = 29003;
inline constexpr unsigned kCmObjectJournal = 11920;
inline constexpr unsigned kCmTrainRadio = 9097;
inline constexpr unsigned kCmRedCapSet = 18873;
inline constexpr unsigned kCmCrankToPlus = 18875;
inline constexpr unsigned kCmCrankToMinus = 18876;
inline constexpr unsigned kCmSwitchMark = 18878;
inline constexpr unsigned kCmSwitchUnmark = 18879;
// The texts of the menus: the crank pop-up's title, the red cap's removal,
// the fault pop-up of a rolling unit, its quick fault entry and its removal.
inline constexpr uint32_t kTextCrankPopup = 13034;
inline constexpr uint32_t kTextRedCapRemove = 13035;
inline constexpr uint32_t kTextUnitFaultPopup = 14367;
inline constexpr uint32_t kTextUnitFaultEntry = 14479;
inline constexpr uint32_t kTextUnitRemove = 14480;
// The question before a unit is taken off the model (then its text and "?").
inline constexpr uint32_t kTextUnitRemoveQuestion = 13139;
// The switch operations of the object menu: a switch that a unit stands
// on (the switch's name) for a throw and for an unmark, the caption (the
// station's name), a trailed-through switch (the operation) and the
// caption of that refusal.
inline constexpr uint32_t kTextSwitchOccupied = 13042;       // "%s"
inline constexpr uint32_t kTextSwitchUnmarkOccupied = 13048;  // "%s"
inline constexpr uint32_t kTextSwitchLockCaption = 13044;    // "%s"
inline constexpr uint32_t kTextSwitchTrailed = 14370;        // "%s"
inline constexpr uint32_t kTextSwitchRefusedCaption = 14360;
// The station window's tooltip: a signal's name and its two gradients, a
// rolling unit without its picture, its train number.
inline constexpr uint32_t kTextSignalTip = 14095;
inline constexpr uint32_t kTextSignalGradients = 14427;  // two integers
inline constexpr uint32_t kTextUnitUnknown = 12722;
inline constexpr uint32_t kTextUnitTrainNumber = 13036;
// The names of the rolling-unit kinds 0, 1, 3 (also a unit without a
// locomotive), 4, 9 and 8; the shunting unit's description and its
// locomotive mark.
inline constexpr uint32_t kTextKindTrain = 13029;
inline constexpr uint32_t kTextKindShunting = 13030;
inline constexpr uint32_t kTextKindWagons = 14366;
inline constexpr uint32_t kTextKindLocomotive = 13127;
inline constexpr uint32_t kTextKindWorkTrain = 13031;
inline constexpr uint32_t kTextKindRecoveryTrain = 13032;
inline constexpr uint32_t kTextShuntingDescription = 14438;
inline constexpr uint32_t kTextLocomotivesShort = 14440;
// The parts of a unit's information line: its wagons, its length in metres.
inline constexpr uint32_t kTextInfoWagons = 13986;
inline constexpr uint32_t kTextInfoLength = 14485;
inline constexpr uint32_t kTextInfoMetres = 14486;
// The caption of a driver's message that carries none, and the sentence
// of a finished wagon check-up ("%s": the station or span).
inline constexpr uint32_t kTextDriverMessageCaption = 12583;
inline constexpr uint32_t kTextCheckUpReport = 14463;
// The traction codes 0..4 of a unit's locomotive groups, and its speed
// limit line.
inline constexpr uint32_t kTextTractionElectric = 14600;
inline constexpr uint32_t kTextTractionDiesel = 13038;
inline constexpr uint32_t kTextTractionSteam = 13039;
inline constexpr uint32_t kTextTractionMotor = 13040;
inline constexpr uint32_t kTextTractionOther = 14421;
inline constexpr uint32_t kTextSpeedLimit = 12721;  // "%d"
// The tip of a link to another station: its name and code, and its
// kilometre text.
inline constexpr uint32_t kTextStationLinkTip = 12687;       // "%s", "%d"
inline constexpr uint32_t kTextStationLinkKilometre = 12688;  // "%s"
// The question of the object watch's stop is the system's own text.

// The main tool bar: its caption, the tips of the speed box and the pause
// button, and the pause item's text while the clock runs and while it is
// paused. The hint of each of its buttons is the string whose id is the
// button's command.
inline constexpr uint32_t kTextToolBarCaption = 12000;
inline constexpr uint32_t kTextSpeedBoxTip = 14470;
inline constexpr uint32_t kTextPauseGame = 14456;
inline constexpr uint32_t kTextContinueGame = 14457;


// The navigator of the modules (the main menu's command) and its texts: the icon's tip, the faults group and its two windows, the
// approaches group and a neighbour ("%s" follows), the hump, a depot and a
// siding (each followed by a blank and the name).
inline constexpr unsigned kCmModuleTree = 19127;
inline constexpr uint32_t kTextModuleTreeTip = 14429;
inline constexpr uint32_t kTextModuleFaults = 13061;
inline constexpr uint32_t kTextModuleAllFaults = 14434;
inline constexpr uint32_t kTextModuleFaultProtocol = 14435;
inline constexpr uint32_t kTextModuleApproaches = 14413;
inline constexpr uint32_t kTextModuleApproachFrom = 14441;
inline constexpr uint32_t kTextModuleHump = 14444;
inline constexpr uint32_t kTextModuleDepot = 14443;
inline constexpr uint32_t kTextModuleSiding = 14442;
// The black box's copy dialog.
inline constexpr uint32_t kTextBbxCopyFilter = 12171;
inline constexpr uint32_t kTextBbxCopyTooShort = 12172;
inline constexpr uint32_t kTextBbxCopyCaption = 12173;
inline constexpr uint32_t kTextBbxCopyAfterNewest = 12174;
inline constexpr uint32_t kTextBbxCopyBothOutside = 12175;
inline constexpr uint32_t kTextBbxCopyOverwrite = 12176;
inline constexpr uint32_t kTextBbxCopyCannotStart = 12177;
inline constexpr uint32_t kTextBbxCopyReadFailed = 12178;
inline constexpr uint32_t kTextBbxCopyProgress = 12179;
inline constexpr uint32_t kTextBbxCopyStopped = 12180;
inline constexpr uint32_t kTextBbxCopyDone = 12181;
inline constexpr uint32_t kTextBbxCopyStartOutside = 12396;
inline constexpr uint32_t kTextBbxCopyEndOutside = 12397;
// ---------------------------------------------------------------------------
// Ids the program makes at run time (no pack holds them)

// The graph window's debug items (added to its pop-up menus in debug
// mode): the thread's debug information, the trace of its unit; the
// forecast station list at the mouse (also without a marked thread).
inline constexpr unsigned kCmGraphThreadDebug = 19096;
inline constexpr unsigned kCmGraphTraceUnit = 19090;
inline constexpr unsigned kCmGraphForecastList = 19123;
// The forecast section of a train's (and a forecast thread's) menu: the
// forecast panel shown at the mouse, the forecast to the station chosen in
// its list, the thread's forecast switched off and on, the dispatcher's
// planned events let go.
inline constexpr unsigned kCmGraphForecastPanel = 19126;
inline constexpr unsigned kCmGraphForecastStop = 19122;
inline constexpr unsigned kCmGraphForecastOff = 19124;
inline constexpr unsigned kCmGraphReleasePlanned = 11831;
// The forecast panel's dialog template and its captions (a number, a
// station of the list); the forecast section's item 19122 with the
// station's name after it.
inline constexpr unsigned kHemForecastPanelTemplate = 43600;
inline constexpr uint32_t kTextHemPanelNumber = 12629, kTextHemPanelStation = 12630;
inline constexpr uint32_t kTextHemForecastTo = 12661;

// The message that lays the telecontrol station bar out again (posted by
// the main window's client when its size changes).
inline constexpr unsigned kMsgTuStationBarLayout = 13005;
// The last station window (the menu holds the items of the stations shown).
inline constexpr unsigned kCmStationWindowLast = 5255;
// The inert accelerator beside the automatic scroll.
inline constexpr unsigned kCmAutoScrollInert = 109;
// The report commands of the outside programs' menus: inert at the client.
inline constexpr unsigned kCmOutsideReportFirst = 20050;
inline constexpr unsigned kCmOutsideReportLast = 20070;
// The print set-up item of the printing group.
inline constexpr unsigned kCmPrintSetup = 24338;
// The station-window pop-up of a station window's menu.
inline constexpr unsigned kCmStationWindowPopup = 11800;
// The station window's object menus: items the program adds (the red cap's
// removal, the special unit's quick fault entry, the unit's removal, the
// logic-fault control's items, a depot and the set-train item).
inline constexpr unsigned kCmRedCapRemove = 18874;
inline constexpr unsigned kCmUnitFaultEntry = 5150;
inline constexpr unsigned kCmUnitRemove = 5155;
// The set-train dialog of a free track element.
inline constexpr unsigned kCmSetTrain = 11815;
inline constexpr unsigned kCmLogicFaults = 9103;
// The depot dialog of a depot's track.
inline constexpr unsigned kCmDepotDialog = 9060;
// The locomotive utilities 11930..11939 (locomotive index 0..9).
inline constexpr unsigned kCmLocoUtilityFirst = 11930;
inline constexpr unsigned kCmLocoUtilityLast = 11939;
// The special view's reference items (inert at the client).
inline constexpr unsigned kCmOrdersFirst = 44001;  // six items
inline constexpr unsigned kCmViewReportsFirst = 44101;  // three items
inline constexpr unsigned kCmHelpFirst = 44201;  // one item
// The station object pop-up: groups of five from 5105 (none at 5120).
inline constexpr unsigned kCmObjectIdentify = 5105;
inline constexpr unsigned kCmObjectNaturList = 5110;
inline constexpr unsigned kCmObjectFind = 5115;
inline constexpr unsigned kCmObjectNoGroup = 5120;
inline constexpr unsigned kCmObjectTrackWork = 5125;
inline constexpr unsigned kCmObjectWarningFind = 5130;
inline constexpr unsigned kCmObjectWarningFind2 = 5135;
inline constexpr unsigned kCmObjectRecord = 5140;
inline constexpr unsigned kCmObjectLast = 5145;
// Gadgets of the status bar.
inline constexpr unsigned kClockGadgetId = 17201;
inline constexpr unsigned kSecondGadgetId = 17458;

// The insistent boxes: the command by which a box takes the activation
// back; the information box about a rolling unit.
inline constexpr unsigned kCmUserBoxActivate = 1025;
inline constexpr unsigned kPeInfoBoxDialog = 311;
// The siding's yes-or-no questions: the question in field 101, OK, Cancel.
inline constexpr unsigned kShippingQueryDialog = 123;
// The station panel's siding menu: the notice of forthcoming shunting
// work, the siding's state window, its task or work window and its journal.
inline constexpr unsigned kSidingMenu = 120;
inline constexpr unsigned kCmSidingNotice = 5301;
inline constexpr unsigned kCmSidingState = 5302;
inline constexpr unsigned kCmSidingWork = 5303;
inline constexpr unsigned kCmSidingJournal = 5304;
// The siding's state window (its controls in Trn_window/ShipState.h).
inline constexpr unsigned kShipStateDialog = 121;
// The siding journal: list 101, statistics 102, print 909, close 935.
inline constexpr unsigned kSidingJournalDialog = 122;
// The message that a front's cargo operations are done: text 631.
inline constexpr unsigned kFrontDoneDialog = 124;
// The page of a cargo front in the fronts window (the window itself is on
// the same template): name 103, end time or capacity 101, the loading,
// unloading and done counts 117, 118, 116 with their animations 105, 106,
// 104.
inline constexpr unsigned kYardFrontsDialog = 119;
// The fronts' animations (pictures of side-by-side frames): loading and
// unloading of the wagon types.
inline constexpr unsigned kAnimationFirst = 191;
inline constexpr unsigned kAnimationLast = 200;
// The shunting task of a siding (its controls in Trn_window/ShippingTask.h)
// and the check pictures of its trees by state (checked, partly checked,
// unchecked, disabled); the shunting work under way.
inline constexpr unsigned kShippingTaskDialog = 669;
inline constexpr unsigned kTaskStateChecked = 683;
inline constexpr unsigned kTaskStatePartly = 685;
inline constexpr unsigned kTaskStateUnchecked = 684;
inline constexpr unsigned kTaskStateDisabled = 686;
inline constexpr unsigned kShippingWorkDialog = 118;
// The driver's securing question; the uncoupling choice.
inline constexpr unsigned kSecuringQuestionDialog = 310;
inline constexpr unsigned kRascepDialog = 67;
// The coupling dialog's texts: the check-up pending (two lines) and the
// captions of a refused coupling and a refused uncoupling.
inline constexpr uint32_t kTextCheckUpPending = 14460;
inline constexpr uint32_t kTextCheckUpPendingWait = 14461;
inline constexpr uint32_t kTextCouplingCaption = 14467;
inline constexpr uint32_t kTextUncouplingCaption = 14468;
// The caption of a refused operation on a car or a faulty unit.
inline constexpr uint32_t kTextUnitOperationCaption = 14500;
// The coupling dialog: its template, the check-up start text and the
// cancel question, the refused car marks (the car, the unit), the cursors
// of its picks and the strip of its element pictures.
inline constexpr unsigned kTrnManOpDialog = 46;
// The unit dialogs' command that opens the coupling dialog.
inline constexpr unsigned kCmUnitCouplingDialog = 111;
// The unit dialogs' command that shows the unit's consist sheet.
inline constexpr unsigned kCmUnitConsistSheet = 121;
// The shunting movement dialog: its template and the label of the most
// cars that may be taken ("%d").
inline constexpr unsigned kManeuverMovingDialog = 89;
inline constexpr uint32_t kTextManeuverTakeMaximum = 14482;
// The about box and its statics: the product line, the legal notice, the
// special build.
inline constexpr unsigned kAboutDialog = 22000;
inline constexpr unsigned kIdAboutProductLine = 22001;
inline constexpr unsigned kIdAboutLegalNotice = 22002;
inline constexpr unsigned kIdAboutSpecialBuild = 22003;
// The printer set-up dialog of a print kind: the device name, the printer
// and page choices, the print button.
inline constexpr unsigned kPrintSetupDialog = 139;
inline constexpr unsigned kIdPrintSetupDevice = 102;
inline constexpr unsigned kIdPrintSetupPrinter = 103;
inline constexpr unsigned kIdPrintSetupPage = 104;
inline constexpr unsigned kIdPrintSetupPrint = 122;
// The hump dialogs: the sorting park of a hump yard, one of its sorting
// tracks, the consist sheet of a unit and the list of rolling units; the
// station window's command that opens the sorting park.
inline constexpr unsigned kHumpSortingParkDialog = 76;
// The navigator of the modules' template.
inline constexpr unsigned kModuleTreeDialog = 109;
inline constexpr unsigned kSortingTrackDialog = 92;
inline constexpr unsigned kConsistSheetDialog = 91;
inline constexpr unsigned kUnitsListDialog = 90;
inline constexpr unsigned kCmHumpSortingPark = 11880;
// The shunting dialog's and the train dialog's templates.
inline constexpr unsigned kShuntingDialog = 45;
inline constexpr unsigned kTrainDialog = 44;
// The train radio: its template and the kinds' words after a unit's line
// (a special train, a shunting unit with its locomotive, one of cars, a
// recovery train).
inline constexpr unsigned kTrainRadioDialog = 2222;
inline constexpr uint32_t kTextRadioSpecialTrain = 14439;
inline constexpr uint32_t kTextRadioShuntingDrawn = 13125;
inline constexpr uint32_t kTextRadioShuntingCars = 13126;
inline constexpr uint32_t kTextRadioRecoveryTrain = 13983;
inline constexpr uint32_t kTextCheckUpStart = 14462;
inline constexpr uint32_t kTextCheckUpCancel = 14464;
inline constexpr uint32_t kTextCarMarkRefused = 14499;
inline constexpr uint32_t kTextCarMarkUnitRefused = 14501;
inline constexpr unsigned kCursorCarMark = 2;
inline constexpr unsigned kCursorCouple = 3;
inline constexpr unsigned kCursorSecured = 6;
inline constexpr unsigned kCursorReleased = 7;
inline constexpr unsigned kUnitElementStrip = 28;
// The recovery train call: its template, the images of its rows and of the
// approaching trains' rows, and its texts (the caption's parts, the
// columns' pieces, the boxes; the six column titles from the first on).
inline constexpr unsigned kCallRepairTrainDialog = 108;
inline constexpr unsigned kApproachImages = 37;
// The approaching trains list: its template, and the station window's
// commands of its first to fourth neighbour (kCmApproachTrainList + 0..3).
inline constexpr unsigned kApproachTrainListDialog = 105;
inline constexpr unsigned kCmApproachTrainList = 11800;
inline constexpr unsigned kCmApproachTrainList2 = 11801;
inline constexpr unsigned kCmApproachTrainList3 = 11802;
inline constexpr unsigned kCmApproachTrainList4 = 11803;
// The station timetable: its template and the station window's command.
inline constexpr unsigned kTrnScheduleDialog = 32;
inline constexpr unsigned kCmStationTimetable = 11894;
inline constexpr uint32_t kTextRepairCaption = 14300;
inline constexpr uint32_t kTextRepairCaptionTrain = 14301;
inline constexpr uint32_t kTextRepairCaptionObject = 14302;
inline constexpr uint32_t kTextRepairCallToTrain = 14303;
inline constexpr uint32_t kTextRepairWorkWithTrain = 14304;
inline constexpr uint32_t kTextRepairCallOn = 14305;
inline constexpr uint32_t kTextRepairOutsideArea = 14308;
inline constexpr uint32_t kTextRepairWorkLeft = 14309;
inline constexpr uint32_t kTextRepairWorkDone = 14310;
inline constexpr uint32_t kTextRepairChooseFirst = 14311;
inline constexpr uint32_t kTextRepairAttention = 14319;
inline constexpr uint32_t kTextRepairConfirm = 14320;  // "%d": the train number
inline constexpr uint32_t kTextRepairConfirmCaption = 14321;
inline constexpr uint32_t kTextRepairColumnFirst = 14322;  // to 14327

// The approach notice window: its dialog template and the text naming the
// station ("%s": the station's display name).
inline constexpr unsigned kApproachNoticeDialog = 106;
inline constexpr uint32_t kTextApproachNotice = 14526;
// The station event message's caption and the text of its button that
// brings the station's window up; the template of the confirmation
// question.
inline constexpr uint32_t kTextStationEventCaption = 12004;
inline constexpr uint32_t kTextShowStationButton = 14527;
inline constexpr unsigned kConfirmDialog = 131;

// The pupil's start-up: the connection dialog, the role selection, the
// busy-roles list, the identity question (text, caption) and the main text
// after it.
inline constexpr unsigned kPupilConnectingDialog = 82;
inline constexpr unsigned kSelectRoleDialog = 115;
inline constexpr unsigned kBusyRolesDialog = 117;
inline constexpr uint32_t kTextIdentityQuestion = 14534;
inline constexpr uint32_t kTextIdentityCaption = 14535;
inline constexpr uint32_t kTextIdentified = 14536;
// The participant login dialog and its registration dialog; the list's
// column titles (surname, name, patronymic, group), the education levels
// and the registration-done text.
inline constexpr unsigned kAuthenticationDialog = 644;
inline constexpr unsigned kAddNewUserDialog = 645;
inline constexpr uint32_t kTextSurnameColumn = 14531;
inline constexpr uint32_t kTextNameColumn = 14532;
inline constexpr uint32_t kTextPatronymicColumn = 14533;
inline constexpr uint32_t kTextGroupColumn = 12064;
inline constexpr uint32_t kTextEducationFirst = 14539;  // 14539 to 14541
inline constexpr uint32_t kTextRegistrationDone = 14542;
// The wait for the workstations: its dialog and texts (the cancel question's
// caption is kCloseConfirmCaption).
inline constexpr unsigned kWaitUsersDialog = 58;
// The confirmation of a logic-fault alarm.
inline constexpr unsigned kLgkConfirmationDialog = 110;
// The logic-fault control's set-up of its stations, and one station.
inline constexpr unsigned kLgkSetupDialog = 14568;
inline constexpr unsigned kLgkStationDialog = 14569;
inline constexpr uint32_t kTextWaitForServer = 12144;
inline constexpr uint32_t kTextWaitCount = 12145;
inline constexpr uint32_t kTextWaitForWorkstations = 12146;
inline constexpr uint32_t kTextWaitCancel = 12147;
inline constexpr uint32_t kTextWaitChannel = 12149;
inline constexpr uint32_t kTextServerFound = 12150;
inline constexpr uint32_t kTextWaitHeading = 12151;

// Commands of the tool bar that no menu holds: the station window's zoom
// steps, its zoom dialog (posted by the tool bar's scale button to the
// active station window; the same number is the main menu's repair item,
// which a station window leaves to the menu), the place of the speed box
// and the speed box and scale button themselves.
inline constexpr unsigned kCmZoomIn = 24411;
inline constexpr unsigned kCmZoomOut = 24412;
inline constexpr unsigned kCmZoomDialog = 51697;
inline constexpr unsigned kCmSpeedBoxPlace = 11808;
// The gadget id of the tool bar's telecontrol indicator (no command).
inline constexpr unsigned kTuToolBarIndicator = 11871;
inline constexpr unsigned kCtlSpeedBox = 11809;
inline constexpr unsigned kCtlScaleButton = 445;

// Telecontrol texts: the message-bar line of a command sent to field
// equipment ("%d": the station's number or index, "%s": the command's
// name), the mark of a 16-bit code station on it, the command list's text
// of a command without a display name, and the protocol's texts: a command
// not in the station's table, the command's name ("%s"), the kinds 10 to 80
// (eight ids in a row) and any other kind.
inline constexpr uint32_t kTextTuSentLine = 14275;
inline constexpr uint32_t kTextTuSixteenBit = 12924;
inline constexpr uint32_t kTextTuNoName = 14277;
inline constexpr uint32_t kTextTuUnknownCommand = 14286;
inline constexpr uint32_t kTextTuCommandName = 14287;
inline constexpr uint32_t kTextTuKind10 = 14288;
inline constexpr uint32_t kTextTuKindOther = 14296;

// Telecontrol at the workstation: the base names of the station's
// telesignal lamp and of the pulse objects of switch directions A and B
// (station objects: the compositions name them so), the operator's key names
// of a station picture (telecontrol off; the command windows of kinds 4, 5,
// 1, 2 and 3), the switch confirmation's text, the box of a station cell
// without telecontrol ("%d") and its caption, the confirmation titles, and
// the texts of the route check before a command (14233..14244 in a row).
inline constexpr uint32_t kTextTuTsLamp = 14216;
inline constexpr uint32_t kTextTuPulseA = 14227;
inline constexpr uint32_t kTextTuPulseB = 14228;
inline constexpr uint32_t kTextTuOffKey = 12926;
inline constexpr uint32_t kTextTuTsKey = 14276;
inline constexpr uint32_t kTextTuWindowKey4 = 14217;
inline constexpr uint32_t kTextTuSwitchConfirm = 14222;
// The tips of the switch confirmation's minus and plus buttons.
inline constexpr uint32_t kTextTuSwitchMinusTip = 12142;
inline constexpr uint32_t kTextTuSwitchPlusTip = 12143;
inline constexpr uint32_t kTextTuNoStation = 14223;
inline constexpr uint32_t kTextTuNoStationCaption = 14224;
inline constexpr uint32_t kTextTuConfirmTitle = 12743;
inline constexpr uint32_t kTextTuConfirmObject = 13265;
// The confirmation windows' texts: the responsible-command caption ("%s":
// the station), the go-on button, the Neva buttons 101/102/10 of mode 1
// and of mode 2 (three ids in a row each), of a route (13273, then 102 and
// 10 of the signal choice, then 102 alone), and the Don pulse buttons.
inline constexpr uint32_t kTextTuResponsibleCaption = 13264;
inline constexpr uint32_t kTextTuConfirmGo = 13266;
inline constexpr uint32_t kTextTuNevaMode1 = 13267;
inline constexpr uint32_t kTextTuNevaMode2 = 13270;
inline constexpr uint32_t kTextTuNevaRoute = 13273;
inline constexpr uint32_t kTextTuDonSingle = 13277;
inline constexpr uint32_t kTextTuDonDouble = 13278;
// The caption of the telecontrol station list.
inline constexpr uint32_t kTextTuStationListCaption = 12787;
inline constexpr uint32_t kTextTuCheckCaption = 14229;
inline constexpr uint32_t kTextTuCheckFirst = 14233;
// The telecontrol's refusal boxes: a command refused, the two texts around a
// station's name whose telecontrol is off, a command the channel refused.
inline constexpr uint32_t kTextTuRefused = 14306;
inline constexpr uint32_t kTextTuStationOff = 13969;
inline constexpr uint32_t kTextTuStationOffEnd = 14307;
inline constexpr uint32_t kTextTuChannelRefused = 14252;
inline constexpr uint32_t kTextTuErrorCaption = 13021;
// A command's receipt from field equipment: the lines of its error box
// (station, station code, command, code bytes, result), the result texts,
// the error code and extra number, the box's caption; a command the
// equipment took but did not carry out.
inline constexpr uint32_t kTextTuReceiptStation = 45200;
inline constexpr uint32_t kTextTuReceiptStationCode = 45201;
inline constexpr uint32_t kTextTuReceiptCommand = 45202;
inline constexpr uint32_t kTextTuReceiptCode = 45203;
inline constexpr uint32_t kTextTuReceiptResult = 45204;
inline constexpr uint32_t kTextTuReceiptNotDone = 45205;
inline constexpr uint32_t kTextTuReceiptResult6 = 45206;
inline constexpr uint32_t kTextTuReceiptResult8 = 45207;
inline constexpr uint32_t kTextTuReceiptResult9 = 45208;
inline constexpr uint32_t kTextTuReceiptResult10 = 45209;
inline constexpr uint32_t kTextTuReceiptResult11 = 45210;
inline constexpr uint32_t kTextTuReceiptError = 45211;
inline constexpr uint32_t kTextTuReceiptExtra = 45212;
inline constexpr uint32_t kTextTuReceiptCaption = 45213;
// The command window: a key's tip without a display name, the caption
// ("%s": the station) and the names of the kinds 1..5 (ids in a row); the
// tips of the object menu's kinds 4, 5, 1, 2, 3 (ids in a row).
inline constexpr uint32_t kTextTuCommandWindowNoName = 12191;
inline constexpr uint32_t kTextTuCommandWindowCaption = 12192;
inline constexpr uint32_t kTextTuCommandWindowKind1 = 12193;
inline constexpr uint32_t kTextTuObjectMenuTip4 = 12133;

// The command-window description files: the keywords of their lines, the
// display names of the five kinds, the title of an unnamed group, the
// messages of their faults and the start-up box that names the error file.
inline constexpr uint32_t kTextWcmStationWord = 13917;
inline constexpr uint32_t kTextWcmGroupWord = 14262;
inline constexpr uint32_t kTextWcmLabelWord = 14263;
inline constexpr uint32_t kTextWcmKeyWord = 14264;
inline constexpr uint32_t kTextWcmKind1 = 14265;
inline constexpr uint32_t kTextWcmKind2 = 14266;
inline constexpr uint32_t kTextWcmKind3 = 14267;
inline constexpr uint32_t kTextWcmKind4 = 14268;
inline constexpr uint32_t kTextWcmKind5 = 14269;
inline constexpr uint32_t kTextWcmUnnamedGroup = 14270;
inline constexpr uint32_t kTextWcmKeySizeWord = 14271;
inline constexpr uint32_t kTextWcmValuesWord = 14272;
inline constexpr uint32_t kTextWcmFlagsWord = 14273;
inline constexpr uint32_t kTextWcmSpacingWord = 14274;
inline constexpr uint32_t kTextWcmNoStation = 14383;
inline constexpr uint32_t kTextWcmStrayItem = 14385;
inline constexpr uint32_t kTextWcmNoCommand = 14386;
inline constexpr uint32_t kTextWcmUnplaced = 14387;
inline constexpr uint32_t kTextWcmUnknownKeyword = 14388;
inline constexpr uint32_t kTextWcmStationName = 14389;
inline constexpr uint32_t kTextWcmKeyWidth = 14390;
inline constexpr uint32_t kTextWcmKeyHeight = 14391;
inline constexpr uint32_t kTextWcmGapH = 14392;
inline constexpr uint32_t kTextWcmGapV = 14393;
inline constexpr uint32_t kTextWcmGapGroup = 14394;
inline constexpr uint32_t kTextWcmValues = 14395;
inline constexpr uint32_t kTextWcmFlags = 14396;
inline constexpr uint32_t kTextWcmGroupFirst = 14397;
inline constexpr uint32_t kTextWcmGroupLast = 14398;
inline constexpr uint32_t kTextWcmGroupTitle = 14399;
inline constexpr uint32_t kTextWcmGroupOrder = 14400;
inline constexpr uint32_t kTextWcmColumn = 14401;
inline constexpr uint32_t kTextWcmRow = 14402;
inline constexpr uint32_t kTextWcmText = 14403;
inline constexpr uint32_t kTextWcmCommandNumber = 14404;
inline constexpr uint32_t kTextWcmErrors = 14405;
inline constexpr uint32_t kTextWcmSamePlace = 14406;
inline constexpr uint32_t kTextWcmDuplicate = 14407;
inline constexpr uint32_t kTextWcmNoTelecontrol = 14416;
// The running-time file: the message-bar text of its load; the format of a
// chain's error ("%d" the line, "%s" the reason) and its caption; the same
// for the interval records; the reasons: a station code 0, a missing "~" or
// too few values, a second even or odd line of a station.
inline constexpr uint32_t kTextPvhLoading = 14142;
inline constexpr uint32_t kTextPvhChainError = 14140;
inline constexpr uint32_t kTextPvhChainCaption = 14141;
inline constexpr uint32_t kTextPvhIntervalError = 14145;
inline constexpr uint32_t kTextPvhIntervalCaption = 14146;
inline constexpr uint32_t kTextPvhStationZero = 14143;
inline constexpr uint32_t kTextPvhMissingValues = 14144;
inline constexpr uint32_t kTextPvhSecondEven = 14150;
inline constexpr uint32_t kTextPvhSecondOdd = 14151;
// The categories of the station ways' specialisation, in the table's order:
// main way, passenger, other trains, direction 2, direction 1, out of
// gauge, explosives, suburban.
inline constexpr uint32_t kTextWayMain = 14125;
inline constexpr uint32_t kTextWayPassenger = 14126;
inline constexpr uint32_t kTextWayFreight = 14127;
inline constexpr uint32_t kTextWayDirection2 = 14128;
inline constexpr uint32_t kTextWayDirection1 = 14129;
inline constexpr uint32_t kTextWayOutOfGauge = 14130;
inline constexpr uint32_t kTextWayExplosives = 14131;
inline constexpr uint32_t kTextWaySuburban = 14132;
// The forecast run: the header of a thread's dump ("%d" the thread id, "%d"
// its events), the words for a virtual and a real train in its messages,
// and the texts of the predicted events' reasons 1..7 (the first one's id
// plus the reason minus 1).
inline constexpr uint32_t kTextForecastDumpHeader = 14122;
inline constexpr uint32_t kTextForecastVirtualTrain = 14123;
inline constexpr uint32_t kTextForecastRealTrain = 14124;
inline constexpr uint32_t kTextForecastReasonFirst = 14152;
// The train-graph window: the question about an autosave interval outside
// the allowed ones ("%d": the minutes) and its caption; the banner's title,
// period ("%s") and district ("%s") lines; the graph pane's title.
inline constexpr uint32_t kTextHemAutoSaveQuestion = 12776;
inline constexpr uint32_t kTextHemAutoSaveCaption = 12580;
inline constexpr uint32_t kTextHemBannerTitle = 12617;
inline constexpr uint32_t kTextHemBannerPeriod = 12618;
inline constexpr uint32_t kTextHemBannerDistrict = 12619;
inline constexpr uint32_t kTextHemGraphTitle = 12679;
// The line that ends the normative graph's train-line file (its first four
// characters are compared).
inline constexpr uint32_t kTextHemNormFileEnd = 12614;
// The identification candidate of an ASOUP thread: the names of its
// operations (formed, disbanded, arrival, departure, pass) and its text
// (train number, index, operation, name width, station name, hours,
// minutes, park, track).
inline constexpr uint32_t kTextHemAsoupFormed = 12767;
inline constexpr uint32_t kTextHemAsoupDisformed = 12768;
inline constexpr uint32_t kTextHemAsoupArrival = 12610;
inline constexpr uint32_t kTextHemAsoupDeparture = 12609;
inline constexpr uint32_t kTextHemAsoupPass = 12611;
inline constexpr uint32_t kTextHemAsoupCandidate = 12769;
// The value of [ожидание] that means no wait at a fictitious station.
inline constexpr uint32_t kTextHemNoWait = 12766;
// The train identification dialog's refusals of OK: a place the peer link
// does not permit, a number and index that another train has, their
// caption, a train without an index.
inline constexpr uint32_t kTextIdentifyPeerRefused = 12816;
inline constexpr uint32_t kTextIdentifyDuplicate = 12817;
inline constexpr uint32_t kTextIdentifyRefusalCaption = 12818;
inline constexpr uint32_t kTextIdentifyNoIndex = 12819;
// The train graph's property sheet: its title, the two posts of the common
// page, the refused shift start (text, caption) and the calculation page's
// station column.
inline constexpr uint32_t kTextHemPropertiesTitle = 12814;
inline constexpr uint32_t kTextHemPostOther = 12797;
inline constexpr uint32_t kTextHemPostDispatcher = 12798;
inline constexpr uint32_t kTextHemShiftStartRefused = 12799;
inline constexpr uint32_t kTextHemShiftStartCaption = 12800;
inline constexpr uint32_t kTextHemSectionColumn = 12787;
// The columns of the list of spans whose threads carry the train number.
inline constexpr uint32_t kTextSpanColumn = 12092;
inline constexpr uint32_t kTextOddNumbersColumn = 12093;
inline constexpr uint32_t kTextEvenNumbersColumn = 12094;
// The calculation page's popup menu: the "Ч" and "Н" marks of a station.
inline constexpr unsigned kCmHemSectionChMark = 11874;
inline constexpr unsigned kCmHemSectionNMark = 11879;
// The files page: the filters of its six browse dialogs (the normative
// graph's blocks ".01" have their own), the refusals of a normative graph,
// a timetable, a running-time file (neither table; one of the two), a
// category file, and their caption.
inline constexpr uint32_t kTextHemFilterTimetable = 12801;
inline constexpr uint32_t kTextHemFilterNorm = 12802;
inline constexpr uint32_t kTextHemFilterRunTimes = 12803;
inline constexpr uint32_t kTextHemFilterRelief = 12804;
inline constexpr uint32_t kTextHemFilterCategories = 12805;
inline constexpr uint32_t kTextHemFilterTopology = 12806;
inline constexpr uint32_t kTextHemFilterNormBlocks = 12973;
inline constexpr uint32_t kTextHemNormRefused = 12807;
inline constexpr uint32_t kTextHemFilesCaption = 12808;
inline constexpr uint32_t kTextHemRunTimesRefused = 12809;
inline constexpr uint32_t kTextHemRunTimesHalf = 12810;
inline constexpr uint32_t kTextHemTimetableRefused = 12811;
inline constexpr uint32_t kTextHemCategoriesRefused = 12812;
// The colour and font dialog's themes: replace a theme (text, caption of
// the questions), the standard theme kept (text, caption), delete a theme,
// no name given (text, caption), a failed deletion (its caption is the
// shared error caption).
inline constexpr uint32_t kTextHemThemeReplace = 12789;
inline constexpr uint32_t kTextHemThemeCaption = 12790;
inline constexpr uint32_t kTextHemThemeStandardKept = 12791;
inline constexpr uint32_t kTextHemThemeStandardCaption = 12792;
inline constexpr uint32_t kTextHemThemeDeleteAsk = 12793;
inline constexpr uint32_t kTextHemThemeNoName = 12794;
inline constexpr uint32_t kTextHemThemeNoNameCaption = 12795;
inline constexpr uint32_t kTextHemThemeDeleteFailed = 12796;
inline constexpr uint32_t kTextHemThemeDeleteFailedCaption = kTextHemAutoSaveCaption;
// A path whose characters the settings file's code page lacks.
inline constexpr uint32_t kTextHemPathCodePage = 14650;
// The template of the train identification dialog.
inline constexpr unsigned kDialogTrainIdentify = 28;
// The mark text dialog: the caption of its empty-text question. The
// train-number choice of a cut (caption and question) and of a join.
inline constexpr uint32_t kTextHemCommentEmptyCaption = 12141;
inline constexpr uint32_t kTextHemCutChoiceCaption = 12153;
inline constexpr uint32_t kTextHemCutChoiceQuestion = 12154;
inline constexpr uint32_t kTextHemJoinChoiceCaption = 12155;
inline constexpr uint32_t kTextHemJoinChoiceQuestion = 12156;
// The titles of the accounting strips above and below the graph.
inline constexpr uint32_t kTextHemAccountUpper = 12681;
inline constexpr uint32_t kTextHemAccountLower = 12682;
// The event editor's template; the caption of an event at a station
// without a name, the message of its span track's range.
inline constexpr unsigned kDialogEventEdit = 34300;
inline constexpr uint32_t kTextHemEventNoStation = 12372;
inline constexpr uint32_t kTextHemEventTrackRange = 12373;
// The track-number column's title; the suffix of a closed park's number.
inline constexpr uint32_t kTextHemWaysTitle = 12676;
// The span running-time pane: its title, and the print header's title and
// the captions of its two directions.
inline constexpr uint32_t kTextHemRunTimesTitle = 12961;
inline constexpr uint32_t kTextHemRunTimesHeader = 12962;
inline constexpr uint32_t kTextHemRunTimesForward = 12963;
inline constexpr uint32_t kTextHemRunTimesBack = 12964;
inline constexpr uint32_t kTextHemClosedPark = 13896;
// The heading of the station names on a printed graph.
inline constexpr uint32_t kTextHemNamesPrintHeading = 12689;
// The shift banner below the graph: its title, the word before the shifts,
// one shift ("%d-%d": the hours) and the two shifts of a 12-hour graph with
// their dispatchers (hours, post, name; hours, post, name).
inline constexpr uint32_t kTextHemLowBannerTitle = 12684;
inline constexpr uint32_t kTextHemShifts = 14502;
inline constexpr uint32_t kTextHemShiftHours = 14503;
inline constexpr uint32_t kTextHemShiftDispatchers = 12813;
// The graph window's caption by the graph's modes, the words added for the
// bound ASOUP threads and for an extract other than the whole graph.
inline constexpr uint32_t kTextHemCaptionCalc = 32780;
inline constexpr uint32_t kTextHemCaptionEditOpen = 32781;
inline constexpr uint32_t kTextHemCaptionCalcView = 32782;
inline constexpr uint32_t kTextHemCaptionEditing = 32783;
inline constexpr uint32_t kTextHemCaptionAsoupAlone = 32784;
inline constexpr uint32_t kTextHemCaptionForecast = 32785;
inline constexpr uint32_t kTextHemCaptionBoundAsoup = 32786;
inline constexpr uint32_t kTextHemCaptionExtract = 12685;
// The question whether an edited thread of the graph is kept.
inline constexpr uint32_t kTextHemKeepEditQuestion = 12380;
// The warning time dialog: caption and the start's and end's labels, for a
// possession window and for a speed warning.
inline constexpr uint32_t kTextHemPossessionTimeCaption = 12374;
inline constexpr uint32_t kTextHemPossessionStartLabel = 12375;
inline constexpr uint32_t kTextHemPossessionEndLabel = 12376;
inline constexpr uint32_t kTextHemWarningTimeCaption = 12377;
inline constexpr uint32_t kTextHemWarningStartLabel = 12378;
inline constexpr uint32_t kTextHemWarningEndLabel = 12379;
// The automatic-block work dialog: the box of its options ("%d": the
// span's other track).
inline constexpr uint32_t kTextHemAutoBlockOtherTrack = 12034;
// The accounting period dialog: the display formats of its start and end
// pickers and the end's text (hour, minute, day, month, year).
inline constexpr uint32_t kTextHemRecalcStartPickerFormat = 12965;
inline constexpr uint32_t kTextHemRecalcEndPickerFormat = 12966;
inline constexpr uint32_t kTextHemRecalcEndFormat = 12967;
// The thread debug information: its caption for a numbered train ("%d",
// "%s": number and index) and for another unit ("%X": its address), and
// the title of the event list's index column.
inline constexpr uint32_t kTextHemThreadDebugTrain = 13231;
inline constexpr uint32_t kTextHemThreadDebugUnit = 13232;
inline constexpr uint32_t kTextHemThreadDebugIndexColumn = 12539;
// The train-graph link: the waiting window of a lost tracking server (its
// caption and progress line), and the box of a start with repeated
// indications (its text and caption).
inline constexpr uint32_t kTextHemLinkWaitCaption = 12900;
inline constexpr uint32_t kTextHemLinkWaitLine = 12901;
inline constexpr uint32_t kTextHemLinkRepeatBox = 14508;
inline constexpr uint32_t kTextHemLinkRepeatCaption = 12173;
// The undo of graph edits: a thread's text ("%s" the group, "%d" its id),
// the two groups' names, and the words of the undo's trace lines.
inline constexpr uint32_t kTextHemUndoThread = 12621;
inline constexpr uint32_t kTextHemUndoGroupBefore = 12622;
inline constexpr uint32_t kTextHemUndoGroupAfter = 12623;
inline constexpr uint32_t kTextHemUndoRefill = 12624;
inline constexpr uint32_t kTextHemUndoMissingBefore = 12625;
inline constexpr uint32_t kTextHemUndoMissingAfter = 12626;
inline constexpr uint32_t kTextHemUndoNotFoundBefore = 12627;
inline constexpr uint32_t kTextHemUndoNotFoundAfter = 12628;
// The name filter of the graph window's warnings file dialogs.
inline constexpr uint32_t kTextHemWarningsFileFilter = 12648;

// The depot dialog: its caption and the numbers after its three texts,
// the headers of its seven columns, the three maintenance states, and a
// locomotive's kind of use (codes 0 to 3, 4, any other).
inline constexpr uint32_t kTextDepotCaption = 12069;
inline constexpr uint32_t kTextDepotCapacity = 12070;
inline constexpr uint32_t kTextDepotStands = 12071;
inline constexpr uint32_t kTextDepotTime = 12072;
inline constexpr uint32_t kTextDepotColumnFirst = 12073;
inline constexpr uint32_t kTextDepotStatusFirst = 12080;
inline constexpr uint32_t kTextKindOfUseFirst = 13973;
inline constexpr uint32_t kTextKindOfUseOther = 13977;
inline constexpr uint32_t kTextKindOfUseFour = 14420;
// The thread operations of the train graph: a place not editable here
// (shown under the link's caption), no usable end or route, a conflicting
// combination; the name head of the category row whose trains get the
// turned-back number; the plain questions of the edits (overlap, delete,
// delete the editable part) and of the train-number choices ("%d": the
// numbers).
inline constexpr uint32_t kTextHemNotEditableHere = 12637;
// A predicted event this workstation may not move (the drag refused).
inline constexpr uint32_t kTextHemForecastNotMovable = 12690;
inline constexpr uint32_t kTextHemCombineNoRoute = 13233;
inline constexpr uint32_t kTextHemCombineConflict = 13234;
inline constexpr uint32_t kTextHemTurnaroundCategory = 13251;
inline constexpr uint32_t kTextHemAskOverlap = 33400;
inline constexpr uint32_t kTextHemAskDelete = 33401;
inline constexpr uint32_t kTextHemAskDeleteOwnPart = 33402;
inline constexpr uint32_t kTextHemAskKeepNumber = 33403;
inline constexpr uint32_t kTextHemAskCutNumber = 33404;

// Special information on the graph's threads: the thread menu's delay and
// coupling reports, the list, and the text of the report at the click.
inline constexpr unsigned kCmSpecInfoDelay = 11777;
inline constexpr unsigned kCmSpecInfoCoupling = 11751;
inline constexpr unsigned kCmSpecInfoList = 11841;
inline constexpr unsigned kCmSpecInfoEditDelay = 11778;
inline constexpr unsigned kCmSpecInfoEditCoupling = 11752;

// The graph window's commands on its marked thread (the pop-up menus of
// the kinds of thread): a train's thread ...
inline constexpr unsigned kCmGraphEditEvent = 51682;
inline constexpr unsigned kCmGraphDeleteThread = 51683;
inline constexpr unsigned kCmGraphDeleteSpanStop = 51688;
// The marks' pop-up menus in the graph window: a context mark's text
// shown beside it, edited and the mark deleted; a warning's or
// possession's window, its end, its possession's automatic block and its
// time; the sub-menus of a warning and of a possession.
inline constexpr unsigned kCmGraphMarkShowText = 11836;
inline constexpr unsigned kCmGraphMarkEditText = 29021;
inline constexpr unsigned kCmGraphMarkDelete = 29022;
inline constexpr unsigned kCmGraphMarkWindow = 29001;
inline constexpr unsigned kCmGraphMarkEnd = 29002;
inline constexpr unsigned kCmGraphPossessionEnd = 29011;
inline constexpr unsigned kCmGraphPossessionWindow = 29012;
inline constexpr unsigned kCmGraphMarkAutoBlock = 11889;
inline constexpr unsigned kCmGraphMarkTime = 11890;
// The menu of an empty place of the graph: a mark put at the press and a
// speed warning entered there, with their items' texts; the deletion of a
// dispatcher's mark: its question and caption, the text of a mark whose
// record is gone.
inline constexpr unsigned kCmGraphMarkPut = 29023;
inline constexpr unsigned kCmGraphWarningAtPoint = 9111;
// The template of a mark's warning time dialog.
inline constexpr unsigned kDialogWarningTime = 84;
inline constexpr uint32_t kTextItemMarkPut = 12670;
inline constexpr uint32_t kTextItemWarningAtPoint = 12671;
inline constexpr uint32_t kTextHemAskDeleteMark = 12139;
inline constexpr uint32_t kTextHemDeleteMarkCaption = 12641;
inline constexpr uint32_t kTextHemMarkWithoutRecord = 12642;
inline constexpr uint32_t kTextPopupMarkWarning = 12664;
inline constexpr uint32_t kTextPopupMarkPossession = 12665;
// The span stop sheet of the marked thread at the last press.
inline constexpr unsigned kCmGraphSpanStop = 11877;
inline constexpr unsigned kCmGraphIncludeAccount = 11860;
inline constexpr unsigned kCmGraphExcludeAccount = 11872;
inline constexpr unsigned kCmGraphDeviations = 19097;
inline constexpr unsigned kCmGraphTrainInfo = 19092;
inline constexpr unsigned kCmGraphAsoupReference = 11886;
// A train's thread split at its last station event by the train's number
// (the new thread takes the unit); the information centre asked for the
// train's record by its index.
inline constexpr unsigned kCmGraphSplitByNumber = 51689;
inline constexpr unsigned kCmGraphInfoCentreRequest = 19093;
// The identification candidates 0 to 9 of a train's thread.
inline constexpr unsigned kCmGraphCandidate0 = 19080;
inline constexpr unsigned kCmGraphCandidate1 = 19081;
inline constexpr unsigned kCmGraphCandidate2 = 19082;
inline constexpr unsigned kCmGraphCandidate3 = 19083;
inline constexpr unsigned kCmGraphCandidate4 = 19084;
inline constexpr unsigned kCmGraphCandidate5 = 19085;
inline constexpr unsigned kCmGraphCandidate6 = 19086;
inline constexpr unsigned kCmGraphCandidate7 = 19087;
inline constexpr unsigned kCmGraphCandidate8 = 19088;
inline constexpr unsigned kCmGraphCandidate9 = 19089;
// Sub-menus of the thread's menu, found by their text: the thread's edits,
// the candidates, the accounting; the texts of the built menus' items
// (graph-only mode's two, the debug ones).
inline constexpr uint32_t kTextPopupThreadEdits = 12650;
inline constexpr uint32_t kTextPopupSpanStop = 12651;
inline constexpr uint32_t kTextPopupCandidates = 12652;
inline constexpr uint32_t kTextPopupAccounting = 12657;
// The category sub-menu (rebuilt from the category table, the text of a
// category without a name) and the train's warnings sub-menu.
inline constexpr uint32_t kTextPopupCategory = 12653;
inline constexpr uint32_t kTextCategoryNoName = 12654;
inline constexpr uint32_t kTextPopupTrainWarnings = 12672;
inline constexpr uint32_t kTextItemThreadDebug = 12655;
inline constexpr uint32_t kTextItemTraceUnit = 12656;
inline constexpr uint32_t kTextItemAsoupReference = 12668;
inline constexpr uint32_t kTextItemTrainInfo = 12669;
// The probe's information tip: the text before the point's time.
inline constexpr uint32_t kTextHemProbeStationTip = 12632;  // "%s": the station
inline constexpr uint32_t kTextHemProbeTip = 12633;
// An ASOUP thread dragged onto the graph: unbinding it from its train
// (asked when it is bound), the caption, and taking the train that already
// has a number, length and weight.
inline constexpr uint32_t kTextHemAskUnbindAsoup = 12634;
inline constexpr uint32_t kTextHemAsoupBindCaption = 12635;
inline constexpr uint32_t kTextHemAskBindAsoupToKnownTrain = 12636;
// The span stop's deletion: question and caption.
inline constexpr uint32_t kTextHemAskDeleteSpanStop = 12639;
inline constexpr uint32_t kTextHemSpanStopCaption = 12640;
// The span stop sheet (page template kDialogSpanStop): its title, its two
// buttons, the count-from captions ("%s": a station's name), the range
// messages of the hundreds and the duration ("%d", "%d"), the span without
// kilometres ("%s", "%s": the two names).
inline constexpr unsigned kDialogSpanStop = 5;
inline constexpr uint32_t kTextSpanStopTitle = 12638;
inline constexpr uint32_t kTextSpanStopApply = 13119;
inline constexpr uint32_t kTextSpanStopClose = 13120;
inline constexpr uint32_t kTextSpanStopFromFirst = 12691;
inline constexpr uint32_t kTextSpanStopFromSecond = 12692;
inline constexpr uint32_t kTextSpanStopHundredsRange = 12693;
inline constexpr uint32_t kTextSpanStopDurationRange = 13121;
inline constexpr uint32_t kTextSpanStopNoKilometres = 13122;
// The tip of a mark of an unknown kind.
inline constexpr uint32_t kTextTipMarkUnknown = 12724;

// The span entrance message (template kApproachNoticeDialog): the unit, the
// signal and its station; the unit and the station.
inline constexpr uint32_t kTextSpanEntranceSignal = 14528;
inline constexpr uint32_t kTextSpanEntranceStation = 14530;
// The speed scale dialog.
inline constexpr unsigned kScaleSpeedDialog = 129;
// The train spotting dialog: its template, the caption of its messages
// and of its questions, the instruction, the selected entry's title, the
// unassigned sections' entry and its place, the messages and questions.
inline constexpr unsigned kTrainSpottingDialog = 132;
inline constexpr uint32_t kTextSpottingCaption = 12580;
inline constexpr uint32_t kTextSpottingQuestionCaption = 13266;
inline constexpr uint32_t kTextSpottingInstruction = 14488;
inline constexpr uint32_t kTextSpottingEntryTitle = 14489;
inline constexpr uint32_t kTextSpottingNotAdjacent = 14490;
inline constexpr uint32_t kTextSpottingUnassigned = 14491;
inline constexpr uint32_t kTextSpottingOtherEntry = 14492;
inline constexpr uint32_t kTextSpottingUnassignedPlace = 14493;
inline constexpr uint32_t kTextSpottingMiddle = 14494;
inline constexpr uint32_t kTextSpottingFreeUnit = 14496;
inline constexpr uint32_t kTextSpottingNoUnit = 14498;
inline constexpr uint32_t kTextSpottingNewWay = 14529;
inline constexpr uint32_t kTextSpottingNotOccupied = 14543;
inline constexpr uint32_t kTextSpottingNotSection = 14544;
inline constexpr uint32_t kTextSpottingSwitchDone = 14545;
// The connections dialog of a networked game's server: the template, the
// column headers of its participants and its roles, the texts of a role's
// station control, and the commands of its station menu's entries.
inline constexpr unsigned kNetConnectionsDialog = 112;
inline constexpr uint32_t kTextConnectionsAddress = 14471;
inline constexpr uint32_t kTextConnectionsName = 14472;
inline constexpr uint32_t kTextConnectionsGroup = 12064;
inline constexpr uint32_t kTextConnectionsRole = 14473;
inline constexpr uint32_t kTextConnectionsControl = 14474;
inline constexpr uint32_t kTextConnectionsSuspended = 14475;
inline constexpr uint32_t kTextConnectionsAllowed = 13079;
inline constexpr unsigned kCmConnectionsMenuFirst = 12000;
inline constexpr unsigned kCmConnectionsMenuLast = kCmConnectionsMenuFirst + 100;
// The ASOUP train information, message list and operation list, and the operation list's
// caption and column headers.
inline constexpr unsigned kAsoupInfoDialog = 125;
inline constexpr unsigned kAsoupListDialog = 114;
inline constexpr unsigned kAsoupOperationsDialog = 69;
inline constexpr uint32_t kTextAsoupOperationsCaption = 14451;
inline constexpr uint32_t kTextAsoupColumnOperation = 14452;
inline constexpr uint32_t kTextAsoupColumnDirection = 14453;
inline constexpr uint32_t kTextAsoupColumnTrain = 14138;
inline constexpr uint32_t kTextAsoupColumnNote = 14454;
inline constexpr uint32_t kTextAsoupColumnStation = 34100;
inline constexpr uint32_t kTextAsoupColumnTime = 34101;
// The warnings list of an object: the caption ("%s" the object's name),
// the six column headings, the end of a warning until cancelled and the
// printed list's title.
inline constexpr uint32_t kTextObjWarnCaption = 12910;
inline constexpr uint32_t kTextObjWarnTitleColumn = 12909;
inline constexpr uint32_t kTextObjWarnSpeedColumn = 12533;
inline constexpr uint32_t kTextObjWarnStartColumn = 12422;
inline constexpr uint32_t kTextObjWarnEndColumn = 12534;
inline constexpr uint32_t kTextObjWarnZoneColumn = 12532;
inline constexpr uint32_t kTextNoteColumn = 12535;  // a list's column of notes and comments
inline constexpr uint32_t kTextObjWarnUntilCancelled = 12542;
inline constexpr uint32_t kTextObjWarnPrintTitle = 12911;
// The speed warnings' dialogs: the groups of the reason catalogue (each
// text its header and then one line per reason, 15 ids from the first);
// the view's captions (window and restriction at a station and on a span);
// the train view's caption and its cancel question; the input dialogs'
// mode texts and captions, the pickers' formats, the refusals (all speeds
// 0 without the window box, no train speed, a zone outside the span ("%d"
// four times: kilometre and picket of both ends), a closure at a track
// end); an object without a warning ("%s" its name).
inline constexpr uint32_t kTextReasonGroupFirst = 34401;
inline constexpr uint32_t kTextWarnViewStationWindow = 13892;
inline constexpr uint32_t kTextWarnViewSpanWindow = 13893;
inline constexpr uint32_t kTextWarnViewStationRestriction = 13894;
inline constexpr uint32_t kTextWarnViewSpanRestriction = 13895;
inline constexpr uint32_t kTextWarnTrainViewCaption = 13456;
inline constexpr uint32_t kTextWarnTrainCancelQuestion = 13457;
inline constexpr uint32_t kTextWarnTrainCancelCaption = 12141;
inline constexpr uint32_t kTextWarnRestrictionMode = 13435;
inline constexpr uint32_t kTextWarnWindowMode = 13436;
inline constexpr uint32_t kTextWarnRestrictionCaption = 13437;
inline constexpr uint32_t kTextWarnWindowCaption = 13438;
inline constexpr uint32_t kTextWarnStartFormat = 12168;
inline constexpr uint32_t kTextWarnEndFormat = 12169;
inline constexpr uint32_t kTextWarnAllSpeedsZero = 13439;
inline constexpr uint32_t kTextWarnTrainNoSpeed = 13440;
inline constexpr uint32_t kTextWarnZoneOutsideSpan = 14455;
inline constexpr uint32_t kTextWarnClosesTrackEnd = 14362;
inline constexpr uint32_t kTextObjectWithoutWarning = 13028;

// The list of all speed warnings: the tabs' texts (warnings, windows, train
// warnings), the columns' headers (place, speed, start, end, comment, window
// end, window length, window kind, train number, train index), the speed's
// unit, the end of a warning until cancelled, the cancel question ("%d %s":
// the count and its plural word, 12544 up to 4, 12545 more), the delete
// question (the same with 12547 and 12548), the printed title of the train
// warnings.
inline constexpr uint32_t kTextWrnTabWarnings = 12008;
inline constexpr uint32_t kTextWrnTabWindows = 12009;
inline constexpr uint32_t kTextWrnTabTrains = 12531;
inline constexpr uint32_t kTextWrnColPlace = 12532;
inline constexpr uint32_t kTextWrnColSpeed = 12533;
inline constexpr uint32_t kTextWrnColStart = 12422;
inline constexpr uint32_t kTextWrnColEnd = 12534;
inline constexpr uint32_t kTextWrnColWindowEnd = 12536;
inline constexpr uint32_t kTextWrnColWindowLength = 12537;
inline constexpr uint32_t kTextWrnColWindowKind = 12025;
inline constexpr uint32_t kTextWrnColTrain = 12538;
inline constexpr uint32_t kTextWrnColIndex = 12539;
inline constexpr uint32_t kTextWrnSpeedUnit = 12541;
inline constexpr uint32_t kTextWrnUntilCancelled = 12542;
inline constexpr uint32_t kTextWrnCancelQuestion = 12543;
inline constexpr uint32_t kTextWrnCancelFew = 12544;
inline constexpr uint32_t kTextWrnCancelMany = 12545;
inline constexpr uint32_t kTextWrnDeleteQuestion = 12546;
inline constexpr uint32_t kTextWrnDeleteFew = 12547;
inline constexpr uint32_t kTextWrnDeleteMany = 12548;
inline constexpr uint32_t kTextWrnPrintTrains = 12549;
inline constexpr uint32_t kTextWrnQuestionCaption = 12141;
// The cancel-time question: caption and explanation of a warning (18101,
// 18102) and of a window (18103, 18104); the refusal of a moment before the
// earliest (a strftime format of the earliest time) and its caption.
inline constexpr uint32_t kTextCancelTimeWarning = 18101;
inline constexpr uint32_t kTextCancelTimeWindow = 18103;
inline constexpr uint32_t kTextCancelTimeEarliest = 14458;
inline constexpr uint32_t kTextCancelTimeEarliestCaption = 12580;
// The read format of a logic-control log line: three integers, four texts
// (station name, object text, text 1, text 2) of at most 47, 99, 99, 199
// characters.
inline constexpr uint32_t kTextLogicControlReadFormat = 12844;
// The peer link list: the columns' titles (address, link state) and the
// states (no link, a model-exchange partner, a train-graph partner).
inline constexpr uint32_t kTextPeerLinkAddress = 12087;
inline constexpr uint32_t kTextPeerLinkState = 12088;
inline constexpr uint32_t kTextPeerLinkNone = 12089;
inline constexpr uint32_t kTextPeerLinkModel = 12090;
inline constexpr uint32_t kTextPeerLinkHem = 12091;


// The choice of a faulty object (template 140): the station's label, an
// approach's label, the text that the object is sound and its caption.
inline constexpr uint32_t kTextFaultObjStation = 12012;
inline constexpr uint32_t kTextFaultObjApproach = 14119;
inline constexpr uint32_t kTextFaultObjSound = 14447;
inline constexpr uint32_t kTextFaultObjCaption = 12580;
// The train graph's speed ratio list: the titles of its columns (train
// number, time, length, section speed, running speed, ratio) and the
// title of its print.
inline constexpr uint32_t kTextSpeedListNumber = 13049;
inline constexpr uint32_t kTextSpeedListTime = 13050;
inline constexpr uint32_t kTextSpeedListLength = 13051;
inline constexpr uint32_t kTextSpeedListSection = 13052;
inline constexpr uint32_t kTextSpeedListRunning = 13053;
inline constexpr uint32_t kTextSpeedListRatio = 13054;
inline constexpr uint32_t kTextSpeedListPrintTitle = 36201;
// The sheet tabs editor: the title of the sheet names' column.
inline constexpr uint32_t kTextTabsEditorSheet = 14506;
// The question when a warning's new end lies past its present end: the
// texts before the present end, between the two moments and after the new
// one (12644 to 12646), and its caption.
inline constexpr uint32_t kTextWarningEndQuestion = 12644;
inline constexpr uint32_t kTextWarningEndQuestionCaption = 12647;
