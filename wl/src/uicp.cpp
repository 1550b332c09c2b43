// The interface code page and the built-in translations.
#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "wl/lang.h"
#include "wl/uicp.h"

namespace {

// Translates the program's built-in Russian texts into Latvian and moves text between UTF-16 and
// the code pages 1251, 1257 and 866. Lookups compare a whole text with the rows of kRows, and a
// text without a row comes back unchanged. The language held in g_translation steers
// TranslateBuiltinText, ToUiCodePage and LocaliseFragment, while UiCodePage follows
// CurrentLanguageId instead. The registry functions at the end read a value, lay it out as wide
// characters through WideImage, check it against the caller's sizes and only then narrow it to
// 1251.
struct Row {
  // The key of a lookup, compared character for character. Line breaks, ampersands and trailing
  // spaces count, which is why "Участок" and "Участок " have a row each. A text changed in the
  // program must be changed here too, or it stays Russian.
  const char16_t* ru;
  // Where a row is a format, both sides carry the same conversions in the same order, so a
  // translated text takes the arguments of the Russian one. Keep that when editing: "%s" moved
  // before "%d" on one side would read the wrong argument.
  const char16_t* lv;
};

// Russian texts of the program with their Latvian forms. Lookups take the
// first equal row; the order is fixed.
const Row kRows[] = {
    {u"Программа запущена после серьезной ошибки.\nВосстановить последнюю игру среди сохраненных\nпод именем \"%s\" ?", u"Programma palaista pēc nopietnas kļūdas.\nVai atjaunot pēdējo spēli no saglabātajām\nar nosaukumu \"%s\" ?"},
    {u"Восстановление", u"Atjaunošana"},
    {u"Вс", u"Sv"},
    {u"Пн", u"Pr."},
    {u"Вт", u"Ot."},
    {u"Ср", u"Tr."},
    {u"Чт", u"Ct."},
    {u"Пт", u"Pk."},
    {u"Сб", u"St."},
    {u"без названия (%02d:%02d %s %02d:%02d:%02d)", u"bez nosaukuma (%02d:%02d %s %02d:%02d:%02d)"},
    {u"без названия", u"bez nosaukuma"},
    {u"Роль ДНЦ(ДСЦ) должна быть единственна", u"DNC(DSC) lomai jābūt vienīgajai"},
    {u"Тренажер", u"Trenažieris"},
    {u"Для регистрации ожидается запуск сервера", u"Reģistrācijai gaida servera palaišanu"},
    {u"Регистрация на сервере ", u"Reģistrācija serverī "},
    {u"выполнена успешно.\n", u"izpildīta veiksmīgi.\n"},
    {u"Ожидается назначение роли ...", u"Gaida lomas piešķiršanu ..."},
    {u"\n\nОтсутствуют свободные роли. Подключение невозможно. Работа программы будет завершена", u"\n\nNav brīvu lomu. Pieslēgšanās nav iespējama. Programmas darbs tiks pabeigts"},
    {u"Ошибка связи с компьютером преподавателя! Распределение ролей невозможно", u"Sakaru kļūda ar pasniedzēja datoru! Lomu sadale nav iespējama"},
    {u"Ошибка", u"Kļūda"},
    {u"Производится соединение с сервером", u"Notiek savienošanās ar serveri"},
    {u"Передача информации,\n необходимой для игры", u"Spēlei nepieciešamās\n informācijas pārraide"},
    {u"Передача информации, необходимой для игры,\nзавершена успешно", u"Spēlei nepieciešamās informācijas pārraide\npabeigta veiksmīgi"},
    {u"Передача информации, необходимой для игры,\nзавершена с ошибкой", u"Spēlei nepieciešamās informācijas pārraide\npabeigta ar kļūdu"},
    {u"Окончена передача информации, необходимой для игры", u"Spēlei nepieciešamās informācijas pārraide beigusies"},
    {u"№ вагона", u"Vagona Nr."},
    {u"Путь сортировочного парка", u"Šķirošanas parka ceļš"},
    {u"Станция назначения", u"Galamērķa stacija"},
    {u"Р", u"R"},
    {u"Вес", u"Svars"},
    {u"Станция назначения", u"Galamērķa stacija"},
    {u"Код груза", u"Kravas kods"},
    {u"Получатель", u"Saņēmējs"},
    {u"Особые отметки", u"Īpašas atzīmes"},
    {u"№", u"Nr."},
    {u"Назначение", u"Galamērķis"},
    {u"ЕСР назнач.", u"Galam. ESR"},
    {u"Вместимость", u"Ietilpība"},
    {u"Вагонов на пути", u"Vagoni uz ceļa"},
    {u"Заполнение", u"Aizpildījums"},
    {u"Полигон: ", u"Poligons: "},
    {u"Урок:", u"Nodarbība:"},
    {u"Текущее игровое время: ", u"Pašreizējais spēles laiks: "},
    {u"Дата и время сохранения игры: ", u"Spēles saglabāšanas datums un laiks: "},
    {u"Принтер для графика", u"Printeris grafikam"},
    {u"Принтер для приложений", u"Printeris pielikumiem"},
    {u"Принтер для приказов", u"Printeris rīkojumiem"},
    {u"Принтер для мнемосхемы с текущим состоянием", u"Printeris mnemoshēmai ar pašreizējo stāvokli"},
    {u"Настройка страницы печати", u"Drukas lapas iestatīšana"},
    {u"Настройка принтера", u"Printera iestatīšana"},
    {u"неизвестно", u"nezināms"},
    {u"ГИД", u"IKG"},
    {u"приложения", u"pielikumi"},
    {u"приказы", u"rīkojumi"},
    {u"мнемосхема", u"mnemoshēma"},
    {u"Подв.единица", u"Ritošā vienība"},
    {u"Местонахождение", u"Atrašanās vieta"},
    {u"Вагоны (шт.)", u"Vagoni (gab.)"},
    {u"Парк", u"Parks"},
    {u"Путь", u"Ceļš"},
    {u"№ поезда", u"Vilciena Nr."},
    {u"Приб. ст.", u"Pien. st."},
    {u"Отпр. ст.", u"Atiet. st."},
    {u"Стоянка", u"Stāvēšana"},
    {u"Тип неисправности", u"Bojājuma veids"},
    {u"Неисправный объект", u"Bojātais objekts"},
    {u"Станция", u"Stacija"},
    {u"Начало", u"Sākums"},
    {u"Поезд №", u"Vilciens Nr."},
    {u"Индекс", u"Indekss"},
    {u"С объектами ЭЦ", u"Ar EC objektiem"},
    {u"С поездами", u"Ar vilcieniem"},
    {u"Подпись", u"Paraksts"},
    {u"Время", u"Laiks"},
    {u"Игровое время", u"Spēles laiks"},
    {u"Протокол", u"Protokols"},
    {u"Источник", u"Avots"},
    {u"Имя неисправности", u"Bojājuma nosaukums"},
    {u"Сообщение", u"Ziņojums"},
    {u"Должность", u"Amats"},
    {u"Фамилия", u"Uzvārds"},
    {u"ИзвестныйАдрес_", u"ZināmaAdrese_"},
    {u"Загрузка шаблонов неисправностей", u"Bojājumu šablonu ielāde"},
    {u"Восстановление сохраненных неисправностей", u"Saglabāto bojājumu atjaunošana"},
    {u"Загрузка заголовков неисправностей", u"Bojājumu virsrakstu ielāde"},
    {u"Загрузка описание ПНП", u"PNP apraksta ielāde"},
    {u"ДСП,ДНЦ", u"DSP,DNC"},
    {u"ДНЦ", u"DNC"},
    {u"ДСП", u"DSP"},
    {u"ДСЦ", u"DSC"},
    {u"ДСПП", u"DSPP"},
    {u"ДСПГ", u"DSPG"},
    {u"ДСПФ", u"DSPF"},
    {u"ДСПО", u"DSPO"},
    {u"ТЧД", u"TČD"},
    {u"Расписание движения для ст. ", u"Kustības saraksts st. "},
    {u"Пользователь", u"Lietotājs"},
    {u"Администратор", u"Administrators"},
    {u"лампа-звук ", u"lampa-skaņa "},
    {u"Путь", u"Ceļš"},
    {u"Участок", u"Posms"},
    {u"Блок-участок", u"Bloka posms"},
    {u"Светофор", u"Luksofors"},
    {u"Стрелка", u"Pārmija"},
    {u"Станция", u"Stacija"},
    {u"ОКНО службы ", u"Dienesta LOGS "},
    {u"ОГРАНИЧЕНИЕ СКОРОСТИ:", u"ĀTRUMA IEROBEŽOJUMS:"},
    {u"пас.-%3dкм/ч", u"pas.-%3dkm/st"},
    {u"пас.-%3dкм/ч гр.-%3dкм/ч ЭЛС-%3dкм/ч", u"pas.-%3dkm/st krav.-%3dkm/st ELS-%3dkm/st"},
    {u"C %H:%M %d.%m.%y  До ", u"No %H:%M %d.%m.%y  Līdz "},
    {u"%H:%M %d.%m.%y", u"%H:%M %d.%m.%y"},
    {u"отмены", u"atcelšanas"},
    {u"Перегон", u"Starpstacija"},
    {u"На весь перегон", u"Visai starpstacijai"},
    {u"От начала", u"No sākuma"},
    {u"До конца", u"Līdz beigām"},
    {u"По ", u"Pa "},
    {u"всем путям", u"visiem ceļiem"},
    {u" гл.пути", u" galv.ceļa"},
    {u"Станция", u"Stacija"},
    {u"неизвестна", u"nezināma"},
    {u"Участок ", u"Posms "},
    {u"Светофор ", u"Luksofors "},
    {u"Стрелка ", u"Pārmija "},
    {u"ПО путь ", u"PO ceļš "},
    {u" парка ", u" parka "},
    {u"Вы действительно хотите отменить предупреждение?", u"Vai tiešām vēlaties atcelt brīdinājumu?"},
    {u"Проверка", u"Pārbaude"},
    {u"Вы действительно хотите удалить окно?", u"Vai tiešām vēlaties dzēst logu?"},
    {u"Вы действительно хотите удалить предупреждение?", u"Vai tiešām vēlaties dzēst brīdinājumu?"},
    {u"АБ по %d гл. пути ", u"AB pa %d galv. ceļu "},
    {u"НЕ РАБОТАЕТ в обоих направлениях", u"NEDARBOJAS abos virzienos"},
    {u"работает в НЕПРАВИЛ. направл.", u"darbojas NEPAREIZĀ virzienā"},
    {u"работает в правил. направл.", u"darbojas pareizā virzienā"},
    {u"работает в обоих направлениях", u"darbojas abos virzienos"},
    {u"Ввод комментария на перегон %s", u"Komentāra ievade starpstacijai %s"},
    {u"Ввод комментария на станцию %s", u"Komentāra ievade stacijai %s"},
    {u"Ввод пометки на ГИД", u"Atzīmes ievade IKG"},
    {u"Отсутствует текст пометки. Сохранить без ввода текста?", u"Nav atzīmes teksta. Saglabāt bez teksta ievades?"},
    {u"Редактирование пометки на ГИД", u"Atzīmes rediģēšana IKG"},
    {u", ЕСР %s, ", u", ESR %s, "},
    {u"ПЗ %s", u"PZ %s"},
    {u"СУ", u"SV"},
    {u"АУ", u"AV"},
    {u"РУ", u"RV"},
    {u"ДУ", u"DV"},
    {u"роль не указана", u"loma nav norādīta"},
    {u"км ", u"km "},
    {u"пк", u"pk"},
    {u"Неизв", u"Nezin"},
    {u"Пасс", u"Pas"},
    {u"Груз", u"Krav"},
    {u"Лок", u"Lok"},
    {u"Хоз", u"Saimn"},
    {u"Сборн", u"Sav"},
    {u"Приг", u"Piep"},
    {u"Для работы имитатора необходим шаблон неисправности с именем\n \"%s\"", u"Imitatora darbam nepieciešams bojājuma šablons ar nosaukumu\n \"%s\""},
    {u"Язык описания неисправностей", u"Bojājumu apraksta valoda"},
    {u"Просмотр ГИД.", u"Apskatīt IKG."},
    {u" км/ч", u" km/st"},
    {u"Нет связи с сервером. Работа программы будет завершена", u"Nav sakaru ar serveri. Programmas darbs tiks pabeigts"},
    {u"Поезд нельзя расформировать!", u"Vilcienu nevar izformēt!"},
    {u"Номер не изменен!", u"Numurs nav mainīts!"},
    {u"В базе данных уже есть поезд с таким номером, второго поезда с таким же номером быть не может!", u"Datu bāzē jau ir vilciens ar tādu numuru, otra vilciena ar tādu pašu numuru nevar būt!"},
    {u"Ст:%s Уч:%s \r\n до стыка с участком %s\r\n %dм", u"St:%s Pos:%s \r\n līdz savienojumam ar posmu %s\r\n %dm"},
    {u"Ст:%s Уч:%s \r\n до конца участка\r\n %dм", u"St:%s Pos:%s \r\n līdz posma beigām\r\n %dm"},
    {u" тормозной путь %dм", u" bremzēšanas ceļš %dm"},
    {u"Масштаб", u"Mērogs"},
    {u"Задание маршрута", u"Maršruta uzdošana"},
    {u"Натурный лист. ", u"Naturālā lapa. "},
    {u"Сортировочный листок. ", u"Šķirošanas lapa. "},
    {u"путь не установлен", u"ceļš nav uzstādīts"},
    {u"Редактирование сортировочного листка \n\r сейчас запрещено!", u"Šķirošanas lapas rediģēšana \n\r pašlaik aizliegta!"},
    {u"Предупреждение", u"Brīdinājums"},
    {u" Маневровый №", u" Manevru Nr."},
    {u"Группа вагонов", u"Vagonu grupa"},
    {u" Поезд №%-5ld <%s>", u" Vilciens Nr.%-5ld <%s>"},
    {u" Длина   : %4d м", u" Garums  : %4d m"},
    {u" Вес     : %4d т", u" Svars   : %4d t"},
    {u" Вагонов  : %d ", u" Vagoni    : %d "},
    {u"Не авторизован", u"Nav autorizēts"},
    {u"Участник не выбран", u"Dalībnieks nav izvēlēts"},
    {u"Регистрация невозможна. Работа программы будет завершена", u"Reģistrācija nav iespējama. Programmas darbs tiks pabeigts"},
    {u"%s %s %s уже зарегистрирован(а)!", u"%s %s %s jau ir reģistrēts(-a)!"},
    {u"Не выбран ни один игрок!", u"Nav izvēlēts neviens spēlētājs!"},
    {u"Вы действительно хотите удалить игрока?", u"Vai tiešām vēlaties dzēst spēlētāju?"},
    {u"Вы действительно хотите удалить игроков?", u"Vai tiešām vēlaties dzēst spēlētājus?"},
    {u"Игрок успешно удален! ", u"Spēlētājs veiksmīgi dzēsts! "},
    {u"Игроки успешно удалены! ", u"Spēlētāji veiksmīgi dzēsti! "},
    {u"Одного или нескольких игроков удалить не удалось, \nт.к. некоторые из них задействованы в активной игре", u"Vienu vai vairākus spēlētājus neizdevās dzēst, \njo daži no tiem piedalās aktīvā spēlē"},
    {u"Ошибка доступа к данным БД!", u"DB datu piekļuves kļūda!"},
    {u"Дата рождения превышает текущее время компьютера. Продолжить?", u"Dzimšanas datums pārsniedz datora pašreizējo laiku. Turpināt?"},
    {u"Регистрация невозможна. Работа программы будет завершена", u"Reģistrācija nav iespējama. Programmas darbs tiks pabeigts"},
    {u"Ошибка открытия БД!", u"DB atvēršanas kļūda!"},
    {u"Ошибка доступа к данным БД!", u"DB datu piekļuves kļūda!"},
    {u"Игрок с такими данными уже зарегистрирован!", u"Spēlētājs ar tādiem datiem jau ir reģistrēts!"},
    {u"Игрока  добавить не удалось!", u"Spēlētāju  pievienot neizdevās!"},
    {u"Невозможно добавить игрока!", u"Nevar pievienot spēlētāju!"},
    {u"Участник не выбран", u"Dalībnieks nav izvēlēts"},
    {u"Игрок еще не авторизован!", u"Spēlētājs vēl nav autorizēts!"},
    {u"Превышено допустимое число ролей!", u"Pārsniegts pieļaujamais lomu skaits!"},
    {u"Поезда на подходе", u"Vilcieni tuvojas"},
    {u"Роль %s должна быть единственной", u"Lomai %s jābūt vienīgajai"},
    {u"Ошибочное действие", u"Kļūdaina darbība"},
    {u"Допустимо сочетание только нескольких ролей ДСП", u"Pieļaujama tikai vairāku DSP lomu kombinācija"},
    {u"Применить", u"Lietot"},
    {u"Отмена", u"Atcelt"},
    {u"< &Назад", u"< Atpakaļ"},
    {u"&Далее >", u"Tālāk >"},
    {u"Готово", u"Pabeigt"},
    {u"Подход к ст.%s со ст.%s.", u"Pieeja st.%s no st.%s."},
    {u"№ п/п", u"Nr. p.k."},
    {u"Путь прибытия", u"Pienākšanas ceļš"},
    {u"Поезд", u"Vilciens"},
    {u"По расписанию", u"Pēc saraksta"},
    {u"Ожидаемое появление", u"Gaidāmā parādīšanās"},
    {u"Поезд %d", u"Vilciens %d"},
};

// Zero means that no language has been settled yet. The first lookup replaces it with the system's
// language, and SetBuiltinTranslationLanguage overwrites it at any time.
uint16_t g_translation = 0;

// The system is asked when the stored value is zero and the answer is kept, so a later change of
// the system language has no effect on translations until the value is set to zero again.
uint16_t EffectiveTranslation() {
  if (g_translation == 0) g_translation = SystemLanguageId();
  return g_translation;
}

// The code page goes with the language of the translation: 1257 holds the Latvian letters of the
// second column, and every other language falls back to 1251 because its texts stay Russian.
plat::CodePage TranslationCp() { return EffectiveTranslation() == 38 ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251; }

}  // namespace

// The mask keeps the low ten bits of a language identifier, its primary language, and drops the
// regional part. For example 0x0426 & 0x3FF is 0x26, which is 38, so the result is 1257. This does
// not look at g_translation, so the two can differ.
unsigned UiCodePage() { return (CurrentLanguageId() & 0x3FF) == 38 ? 1257 : 1251; }

// Hands out the stored value without settling it: before the first lookup, or after a reset, the
// result is 0 rather than the system's language.
uint16_t BuiltinTranslationLanguage() { return g_translation; }

// The previous value is returned so that a caller can switch for a while and put it back. That
// value may be 0, and restoring 0 makes the next lookup ask the system again.
uint16_t SetBuiltinTranslationLanguage(uint16_t primaryLanguage) {
  uint16_t old = g_translation;
  g_translation = primaryLanguage;
  return old;
}

// Only language 38 reaches the table. The search is linear and ends at the first equal row, so a
// repeated key such as "Станция" gives the form of its first row.
std::u16string TranslateBuiltinText(const std::u16string& text) {
  if (EffectiveTranslation() != 38) return text;
  for (const Row& r : kRows)
    if (text == r.ru) return r.lv;
  return text;
}

// Translation comes before encoding because the table is compared in UTF-16. Both steps read the
// same language setting, so a Latvian text is encoded as 1257 and a Russian one as 1251.
std::string ToUiCodePage(const std::u16string& text) {
  std::u16string t = TranslateBuiltinText(text);
  return plat::FromUtf16(t, TranslationCp());
}

// The input must be in 1251 whatever the language is; the result may be in 1257. Passing a result
// in again would therefore decode Latvian letters by the wrong page.
std::string Cp1251ToUi(const std::string& text) { return ToUiCodePage(plat::ToUtf16(text, plat::CodePage::Cp1251)); }

// Works in both directions and takes its language from the argument, leaving g_translation
// untouched. With 38, "Вс" becomes "Sv"; with 25, "Sv" becomes "Вс" again. For another language,
// or a text that has no row, the text itself is returned.
std::u16string TranslatePair(const std::u16string& text, uint16_t primaryLanguage) {
  for (const Row& r : kRows) {
    if (primaryLanguage == 25 && text == r.lv) return r.ru;
    if (primaryLanguage == 38 && text == r.ru) return r.lv;
  }
  return text;
}

// Replaces a known Russian piece inside a longer text, where a lookup of the whole would find no
// row. The text is searched as 1251 bytes, and only the first occurrence is replaced. In "Вс
// 12:00" the fragment "Вс" is found at 0 with two bytes, and the result is "Sv 12:00". The bytes
// around the fragment are copied as they are, without conversion.
std::string LocaliseFragment(const std::string& text, const std::u16string& fragment) {
  std::string out = text;
  if (EffectiveTranslation() != 38) return out;
  std::string from = plat::FromUtf16(fragment, plat::CodePage::Cp1251);
  // An empty search text would be found at position 0 of any text, so it is turned away before the
  // search.
  if (from.empty()) return out;
  size_t at = out.find(from);
  if (at == std::string::npos) return out;
  out.replace(at, from.size(), plat::FromUtf16(TranslatePair(fragment, 38), plat::CodePage::Cp1257));
  return out;
}

// Converts exactly the given number of bytes and does not stop at a zero byte. The target must
// have room for that many bytes too. The result is in 1251 for every interface language, since no
// translation takes part here.
void Cp866ToUi(const char* source, char* target, size_t length) {
  if (!source || !target || length == 0) return;
  // The conversion is finished in a string of its own before the target is cleared, so source and
  // target may be the same buffer.
  std::string converted = plat::FromUtf16(plat::ToUtf16(std::string_view(source, length), plat::CodePage::Cp866), plat::CodePage::Cp1251);
  std::memset(target, 0, length);
  std::memcpy(target, converted.data(), std::min(length, converted.size()));
}

// Clears the whole buffer first, so that a shorter text is followed by zeros up to the end, and
// cuts a longer one at the buffer's size. The registry functions pass texts that already contain
// their terminating zero.
void CopyWideToCp1251(const std::u16string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  std::memset(buffer, 0, size);
  std::string n = plat::FromUtf16(text, plat::CodePage::Cp1251);
  std::memcpy(buffer, n.data(), std::min(size, n.size()));
}

namespace {

// A value as the registry's wide interface hands it over: a text as wide
// characters with its terminating zero, other data as their bytes.
std::vector<char16_t> WideImage(const plat::RegValue& v) {
  std::vector<char16_t> out;
  if (v.type == plat::RegType::String) {
    std::u16string w = plat::ToUtf16(v.data, plat::CodePage::Cp1251);
    out.assign(w.begin(), w.end());
    // The zero is part of the image and so counts in every size check: "abc" takes four units, or
    // eight bytes.
    out.push_back(0);
  } else {
    // Rounds up to whole units, so five bytes take three units and the sixth byte stays zero. The
    // bytes are copied in unchanged, without a code page conversion.
    out.resize((v.data.size() + 1) / 2, 0);
    std::memcpy(out.data(), v.data.data(), v.data.size());
  }
  return out;
}

// The size that the checks compare with the caller's room. A text counts with its zero at two
// bytes per character; other data counts its own bytes, without the rounding of WideImage, so five
// bytes are 5 here and not 6.
size_t ImageBytes(const plat::RegValue& v) {
  return v.type == plat::RegType::String ? WideImage(v).size() * 2 : v.data.size();
}

}  // namespace

// Reads one value for a caller that works in bytes. The size must be given and not zero; it is
// only read, so the caller does not learn the length of the value from it. Nothing is written to
// the outputs unless the value was found and fits. A text of three characters needs a size of 4:
// its image has 8 bytes, and the capacity is 4 * 2.
long RegQueryValueCp1251(const plat::RegKey& key, const char* valueName, uint32_t* type, void* data, uint32_t* size) {
  if (!size || *size == 0) return plat::RegFileNotFound;
  plat::RegValue v;
  long status = key.QueryValue(valueName ? valueName : "", v);
  if (status != plat::RegOk) return status;
  // The wide buffer holds twice the caller's size in bytes.
  size_t capacity = static_cast<size_t>(*size) * 2;
  if (ImageBytes(v) > capacity) return plat::RegMoreData;
  // As many units as the caller has bytes, filled with zeros, so that the part behind a short
  // value reaches the caller as zeros.
  std::vector<char16_t> wide(*size, 0);
  std::vector<char16_t> image = WideImage(v);
  std::memcpy(wide.data(), image.data(), std::min(capacity, image.size() * 2));
  if (type) *type = static_cast<uint32_t>(v.type);
  // A caller may leave out the data to learn only the type, but the size check above still
  // applies.
  if (!data) return plat::RegOk;
  // A number must arrive as its raw bytes, as narrowing would treat its halves as characters. This
  // way is taken only by a caller that asked for the type.
  if (type && v.type == plat::RegType::Dword) {
    std::memcpy(data, wide.data(), *size);
  } else {
    CopyWideToCp1251(std::u16string(wide.begin(), wide.end()), static_cast<char*>(data), *size);
  }
  return plat::RegOk;
}

// Reads the value at an index together with its name, under the size rules of RegQueryValueCp1251,
// except that both sizes are passed by value. The status of EnumValue is passed on unchanged, so a
// caller can loop until it is no longer RegOk.
long RegEnumValueCp1251(const plat::RegKey& key, uint32_t index, char* name, uint32_t nameSize, uint32_t* type,
                        void* data, uint32_t dataSize) {
  if (nameSize == 0 || dataSize == 0) return plat::RegFileNotFound;
  std::string valueName;
  plat::RegValue v;
  long status = key.EnumValue(index, valueName, v);
  if (status != plat::RegOk) return status;
  std::u16string wideName = plat::ToUtf16(valueName, plat::CodePage::Cp1251);
  // The name needs one place for its terminating zero: seven characters fit a nameSize of 8, not
  // of 7. Name and data are both checked before anything is written, so a value too large leaves
  // the caller's buffers as they were.
  if (wideName.size() + 1 > nameSize || ImageBytes(v) > static_cast<size_t>(dataSize) * 2) return plat::RegMoreData;
  std::u16string nameBuf(nameSize, 0);
  std::copy(wideName.begin(), wideName.end(), nameBuf.begin());
  std::vector<char16_t> image = WideImage(v);
  std::u16string dataBuf(dataSize, 0);
  std::memcpy(dataBuf.data(), image.data(), std::min(static_cast<size_t>(dataSize) * 2, image.size() * 2));
  if (type) *type = static_cast<uint32_t>(v.type);
  CopyWideToCp1251(nameBuf, name, nameSize);
  if (data) CopyWideToCp1251(dataBuf, static_cast<char*>(data), dataSize);
  return plat::RegOk;
}
