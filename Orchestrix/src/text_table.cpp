// The Russian-Latvian table of the texts the controller and the wizard show,
// in its fixed order: the first row whose key equals a text wins.
#include "localized_text.h"

namespace orchestrix {

// Pairs each Russian text with its Latvian one as UTF-16 literals, data only. Keys must match to
// the character: "Участок" (row 100) and "Участок " with a trailing space (row 121) are separate
// entries. Some keys repeat, such as "Станция" in rows 66, 104 and 119, so a new translation put
// only in row 104 is never found by text; change row 66. Both texts of a row carry the same
// conversions in the same order, as %s, %s, %s, %d in row 164, so one argument list fits either
// language. More rows than kTextTableRows will not compile; fewer leave empty-initialised rows at
// the end.
const TextPair kTextTable[kTextTableRows] = {
    {u"Программа запущена после серьезной ошибки.\nВосстановить последнюю игру среди сохраненных\nпод именем \"%s\" ?", u"Programma palaista pēc nopietnas kļūdas.\nAtjaunot pēdējo saglabāto spēli\nar nosaukumu\"%s\" ?"},  // 0
    {u"Восстановление", u"Atjaunošana"},  // 1
    {u"Вс", u"Sv"},  // 2
    {u"Пн", u"Pr."},  // 3
    {u"Вт", u"Ot."},  // 4
    {u"Ср", u"Tr."},  // 5
    {u"Чт", u"Ct."},  // 6
    {u"Пт", u"Pk."},  // 7
    {u"Сб", u"St."},  // 8
    {u"без названия (%02d:%02d %s %02d:%02d:%02d)", u"bez nosaukuma (%02d:%02d %s %02d:%02d:%02d)"},  // 9
    {u"без названия", u"bez nosaukuma"},  // 10
    {u"Роль ДНЦ(ДСЦ) должна быть единственна", u"DCD(ESC) lomai jābūt vienīgai"},  // 11
    {u"Тренажер", u"Trenažieris"},  // 12
    {u"Для регистрации ожидается запуск сервера", u"Reģistrācijai tiek gaidīta servera palaišana"},  // 13
    {u"Регистрация на сервере ", u"Reģistrācija serverī "},  // 14
    {u"выполнена успешно.\n", u"izpildīta veiksmīgi.\n"},  // 15
    {u"Ожидается назначение роли ...", u"Tiek gaidīta lomas piešķiršana ..."},  // 16
    {u"\n\nОтсутствуют свободные роли. Подключение невозможно. Работа программы будет завершена", u"\n\nNav brīvu lomu. Pieslēgšanās nav iespējama. Programmas darbs tiks pabeigts"},  // 17
    {u"Ошибка связи с компьютером преподавателя! Распределение ролей невозможно", u"Sakaru kļūda ar pasniedzēja datoru! Lomu sadale nav iespējama"},  // 18
    {u"Ошибка", u"Kļūda"},  // 19
    {u"Производится соединение с сервером", u"Notiek savienošanās ar serveri"},  // 20
    {u"Передача информации,\n необходимой для игры", u"Spēlei nepieciešamās\n informācijas pārraide"},  // 21
    {u"Передача информации, необходимой для игры,\nзавершена успешно", u"Spēlei nepieciešamās informācijas pārraide\npabeigta veiksmīgi"},  // 22
    {u"Передача информации, необходимой для игры,\nзавершена с ошибкой", u"Spēlei nepieciešamās informācijas pārraide\npabeigta ar kļūdu"},  // 23
    {u"Окончена передача информации, необходимой для игры", u"Spēlei nepieciešamās informācijas pārraide pabeigta"},  // 24
    {u"№ вагона", u"Vagona Nr."},  // 25
    {u"Путь сортировочного парка", u"Šķirošanas parka ceļš"},  // 26
    {u"Станция назначения", u"Galastacija"},  // 27
    {u"Р", u"R"},  // 28
    {u"Вес", u"Svars"},  // 29
    {u"Станция назначения", u"Galastacija"},  // 30
    {u"Код груза", u"Kravas kods"},  // 31
    {u"Получатель", u"Saņēmējs"},  // 32
    {u"Особые отметки", u"Īpašas atzīmes"},  // 33
    {u"№", u"Nr."},  // 34
    {u"Назначение", u"Galamērķis"},  // 35
    {u"ЕСР назнач.", u"Galam. ESR"},  // 36
    {u"Вместимость", u"Ietilpība"},  // 37
    {u"Вагонов на пути", u"Vagoni uz ceļa"},  // 38
    {u"Заполнение", u"Aizpildījums"},  // 39
    {u"Полигон: ", u"Poligons: "},  // 40
    {u"Урок:", u"Nodarbība:"},  // 41
    {u"Текущее игровое время: ", u"Pašreizējais spēles laiks: "},  // 42
    {u"Дата и время сохранения игры: ", u"Spēles saglabāšanas datums un laiks: "},  // 43
    {u"Принтер для графика", u"Grafika printeris"},  // 44
    {u"Принтер для приложений", u"Pielikumu printeris"},  // 45
    {u"Принтер для приказов", u"Rīkojumu printeris"},  // 46
    {u"Принтер для мнемосхемы с текущим состоянием", u"Shēmas ar pašreizējo stāvokli printeris"},  // 47
    {u"Настройка страницы печати", u"Drukas lapas iestatīšana"},  // 48
    {u"Настройка принтера", u"Printera iestatīšana"},  // 49
    {u"неизвестно", u"nezināms"},  // 50
    {u"ГИД", u"KVG"},  // 51
    {u"приложения", u"pielikumi"},  // 52
    {u"приказы", u"rīkojumi"},  // 53
    {u"мнемосхема", u"shēma"},  // 54
    {u"Подв.единица", u"Ritošā vienība"},  // 55
    {u"Местонахождение", u"Atrašanās vieta"},  // 56
    {u"Вагоны (шт.)", u"Vagoni (gab.)"},  // 57
    {u"Парк", u"Parks"},  // 58
    {u"Путь", u"Ceļš"},  // 59
    {u"№ поезда", u"Vilciena Nr."},  // 60
    {u"Приб. ст.", u"Pien. st."},  // 61
    {u"Отпр. ст.", u"Atiešanas st."},  // 62
    {u"Стоянка", u"Stāvēšana"},  // 63
    {u"Тип неисправности", u"Bojājuma veids"},  // 64
    {u"Неисправный объект", u"Bojātais objekts"},  // 65
    {u"Станция", u"Stacija"},  // 66
    {u"Начало", u"Sākums"},  // 67
    {u"Поезд №", u"Vilciens Nr."},  // 68
    {u"Индекс", u"Indekss"},  // 69
    {u"С объектами ЭЦ", u"Ar EC objektiem"},  // 70
    {u"С поездами", u"Ar vilcieniem"},  // 71
    {u"Подпись", u"Paraksts"},  // 72
    {u"Время", u"Laiks"},  // 73
    {u"Игровое время", u"Spēles laiks"},  // 74
    {u"Протокол", u"Protokols"},  // 75
    {u"Источник", u"Avots"},  // 76
    {u"Имя неисправности", u"Bojājuma nosaukums"},  // 77
    {u"Сообщение", u"Ziņojums"},  // 78
    {u"Должность", u"Amats"},  // 79
    {u"Фамилия", u"Uzvārds"},  // 80
    {u"ИзвестныйАдрес_", u"ZināmāAdrese_"},  // 81
    {u"Загрузка шаблонов неисправностей", u"Bojājumu šablonu ielāde"},  // 82
    {u"Восстановление сохраненных неисправностей", u"Saglabāto bojājumu atjaunošana"},  // 83
    {u"Загрузка заголовков неисправностей", u"Bojājumu virsrakstu ielāde"},  // 84
    {u"Загрузка описание ПНП", u"Pievedceļu apraksta ielāde"},  // 85
    {u"ДСП,ДНЦ", u"ESD,DCD"},  // 86
    {u"ДНЦ", u"DCD"},  // 87
    {u"ДСП", u"ESD"},  // 88
    {u"ДСЦ", u"ESC"},  // 89
    {u"ДСПП", u"ESDP"},  // 90
    {u"ДСПГ", u"ESDG"},  // 91
    {u"ДСПФ", u"ESDF"},  // 92
    {u"ДСПО", u"ESDO"},  // 93
    {u"ТЧД", u"LDN"},  // 94
    {u"Расписание движения для ст. ", u"Vilcienu kustības saraksts st. "},  // 95
    {u"Пользователь", u"Lietotājs"},  // 96
    {u"Администратор", u"Administrators"},  // 97
    {u"лампа-звук ", u"lampa-skaņa "},  // 98
    {u"Путь", u"Ceļš"},  // 99
    {u"Участок", u"Iecirknis"},  // 100
    {u"Блок-участок", u"Bloka iecirknis"},  // 101
    {u"Светофор", u"Luksofors"},  // 102
    {u"Стрелка", u"Pārmija"},  // 103
    {u"Станция", u"Stacija"},  // 104
    {u"ОКНО службы ", u"Dienesta LOGS "},  // 105
    {u"ОГРАНИЧЕНИЕ СКОРОСТИ:", u"ĀTRUMA IEROBEŽOJUMS:"},  // 106
    {u"пас.-%3dкм/ч", u"pas.-%3dkm/h"},  // 107
    {u"пас.-%3dкм/ч гр.-%3dкм/ч ЭЛС-%3dкм/ч", u"pas.-%3dkm/h krav.-%3dkm/h ELS-%3dkm/h"},  // 108
    {u"C %H:%M %d.%m.%y  До ", u"No %H:%M %d.%m.%y  Līdz "},  // 109
    {u"%H:%M %d.%m.%y", u"%H:%M %d.%m.%y"},  // 110
    {u"отмены", u"atcelšanas"},  // 111
    {u"Перегон", u"Posms"},  // 112
    {u"На весь перегон", u"Visam posmam"},  // 113
    {u"От начала", u"No sākuma"},  // 114
    {u"До конца", u"Līdz beigām"},  // 115
    {u"По ", u"Pa "},  // 116
    {u"всем путям", u"visiem ceļiem"},  // 117
    {u" гл.пути", u" galv.ceļa"},  // 118
    {u"Станция", u"Stacija"},  // 119
    {u"неизвестна", u"nezināma"},  // 120
    {u"Участок ", u"Iecirknis "},  // 121
    {u"Светофор ", u"Luksofors "},  // 122
    {u"Стрелка ", u"Pārmija "},  // 123
    {u"ПО путь ", u"PN ceļš "},  // 124
    {u" парка ", u" parka "},  // 125
    {u"Вы действительно хотите отменить предупреждение?", u"Vai tiešām vēlaties atcelt brīdinājumu?"},  // 126
    {u"Проверка", u"Pārbaude"},  // 127
    {u"Вы действительно хотите удалить окно?", u"Vai tiešām vēlaties dzēst logu?"},  // 128
    {u"Вы действительно хотите удалить предупреждение?", u"Vai tiešām vēlaties dzēst brīdinājumu?"},  // 129
    {u"АБ по %d гл. пути ", u"AB pa %d galv. ceļu "},  // 130
    {u"НЕ РАБОТАЕТ в обоих направлениях", u"NEDARBOJAS abos virzienos"},  // 131
    {u"работает в НЕПРАВИЛ. направл.", u"darbojas NEPAREIZĀ virz."},  // 132
    {u"работает в правил. направл.", u"darbojas pareizā virz."},  // 133
    {u"работает в обоих направлениях", u"darbojas abos virzienos"},  // 134
    {u"Ввод комментария на перегон %s", u"Komentāra ievade posmam %s"},  // 135
    {u"Ввод комментария на станцию %s", u"Komentāra ievade stacijai %s"},  // 136
    {u"Ввод пометки на ГИД", u"Atzīmes ievade KVG"},  // 137
    {u"Отсутствует текст пометки. Сохранить без ввода текста?", u"Nav atzīmes teksta. Saglabāt bez teksta ievades?"},  // 138
    {u"Редактирование пометки на ГИД", u"Atzīmes rediģēšana KVG"},  // 139
    {u", ЕСР %s, ", u", ESR %s, "},  // 140
    {u"ПЗ %s", u"PS %s"},  // 141
    {u"СУ", u"SV"},  // 142
    {u"АУ", u"AV"},  // 143
    {u"РУ", u"RV"},  // 144
    {u"ДУ", u"DV"},  // 145
    {u"роль не указана", u"loma nav norādīta"},  // 146
    {u"км ", u"km "},  // 147
    {u"пк", u"pk"},  // 148
    {u"Неизв", u"Nezin"},  // 149
    {u"Пасс", u"Pas"},  // 150
    {u"Груз", u"Krav"},  // 151
    {u"Лок", u"Lok"},  // 152
    {u"Хоз", u"Saim"},  // 153
    {u"Сборн", u"Sastād"},  // 154
    {u"Приг", u"Piep"},  // 155
    {u"Для работы имитатора необходим шаблон неисправности с именем\n \"%s\"", u"Imitatora darbam nepieciešams bojājuma šablons ar nosaukumu\n \"%s\""},  // 156
    {u"Язык описания неисправностей", u"Bojājumu apraksta valoda"},  // 157
    {u"Просмотр ГИД.", u"KVG apskate."},  // 158
    {u" км/ч", u" km/h"},  // 159
    {u"Нет связи с сервером. Работа программы будет завершена", u"Nav sakaru ar serveri. Programmas darbs tiks pabeigts"},  // 160
    {u"Поезд нельзя расформировать!", u"Vilcienu nevar izformēt!"},  // 161
    {u"Номер не изменен!", u"Numurs nav mainīts!"},  // 162
    {u"В базе данных уже есть поезд с таким номером, второго поезда с таким же номером быть не может!", u"Datu bāzē jau ir vilciens ar šādu numuru, otra vilciena ar tādu pašu numuru nevar būt!"},  // 163
    {u"Ст:%s Уч:%s \r\n до стыка с участком %s\r\n %dм", u"St:%s Iec:%s \r\n līdz savienojumam ar iecirkni %s\r\n %dm"},  // 164
    {u"Ст:%s Уч:%s \r\n до конца участка\r\n %dм", u"St:%s Iec:%s \r\n līdz iecirkņa beigām\r\n %dm"},  // 165
    {u" тормозной путь %dм", u" bremzēšanas ceļš %dm"},  // 166
    {u"Масштаб", u"Mērogs"},  // 167
    {u"Задание маршрута", u"Maršruta uzdošana"},  // 168
    {u"Натурный лист. ", u"Vagonu saraksts. "},  // 169
    {u"Сортировочный листок. ", u"Šķirošanas lapa. "},  // 170
    {u"путь не установлен", u"ceļš nav uzstādīts"},  // 171
    {u"Редактирование сортировочного листка \n\r сейчас запрещено!", u"Šķirošanas lapas rediģēšana \n\r pašlaik aizliegta!"},  // 172
    {u"Предупреждение", u"Brīdinājums"},  // 173
    {u" Маневровый №", u" Manevru Nr."},  // 174
    {u"Группа вагонов", u"Vagonu grupa"},  // 175
    {u" Поезд №%-5ld <%s>", u" Vilciens Nr.%-5ld <%s>"},  // 176
    {u" Длина   : %4d м", u" Garums  : %4d m"},  // 177
    {u" Вес     : %4d т", u" Svars   : %4d t"},  // 178
    {u" Вагонов  : %d ", u" Vagoni  : %d "},  // 179
    {u"Не авторизован", u"Nav autorizēts"},  // 180
    {u"Участник не выбран", u"Dalībnieks nav izvēlēts"},  // 181
    {u"Регистрация невозможна. Работа программы будет завершена", u"Reģistrācija nav iespējama. Programmas darbs tiks pabeigts"},  // 182
    {u"%s %s %s уже зарегистрирован(а)!", u"%s %s %s jau ir reģistrēts(-a)!"},  // 183
    {u"Не выбран ни один игрок!", u"Nav izvēlēts neviens spēlētājs!"},  // 184
    {u"Вы действительно хотите удалить игрока?", u"Vai tiešām vēlaties dzēst spēlētāju?"},  // 185
    {u"Вы действительно хотите удалить игроков?", u"Vai tiešām vēlaties dzēst spēlētājus?"},  // 186
    {u"Игрок успешно удален! ", u"Spēlētājs veiksmīgi dzēsts! "},  // 187
    {u"Игроки успешно удалены! ", u"Spēlētāji veiksmīgi dzēsti! "},  // 188
    {u"Одного или нескольких игроков удалить не удалось, \nт.к. некоторые из них задействованы в активной игре", u"Viena vai vairāku spēlētāju dzēst neizdevās, \njo daži no tiem piedalās aktīvajā spēlē"},  // 189
    {u"Ошибка доступа к данным БД!", u"Kļūda piekļuvē DB datiem!"},  // 190
    {u"Дата рождения превышает текущее время компьютера. Продолжить?", u"Dzimšanas datums pārsniedz datora pašreizējo laiku. Turpināt?"},  // 191
    {u"Регистрация невозможна. Работа программы будет завершена", u"Reģistrācija nav iespējama. Programmas darbs tiks pabeigts"},  // 192
    {u"Ошибка открытия БД!", u"Kļūda atverot DB!"},  // 193
    {u"Ошибка доступа к данным БД!", u"Kļūda piekļuvē DB datiem!"},  // 194
    {u"Игрок с такими данными уже зарегистрирован!", u"Spēlētājs ar šādiem datiem jau ir reģistrēts!"},  // 195
    {u"Игрока  добавить не удалось!", u"Spēlētāju  pievienot neizdevās!"},  // 196
    {u"Невозможно добавить игрока!", u"Nav iespējams pievienot spēlētāju!"},  // 197
    {u"Участник не выбран", u"Dalībnieks nav izvēlēts"},  // 198
    {u"Игрок еще не авторизован!", u"Spēlētājs nav autorizēts!"},  // 199
    {u"Превышено допустимое число ролей!", u"Pārsniegts iespējamo lomu skaits!"},  // 200
    {u"Поезда на подходе", u"Vilcieni pieejā"},  // 201
    {u"Роль %s должна быть единственной", u"Lomai %s jābūt vienīgajai"},  // 202
    {u"Ошибочное действие", u"Kļūdaina darbība"},  // 203
    {u"Допустимо сочетание только нескольких ролей ДСП", u"Pieļaujama tikai vairāku ESD lomu kombinācija"},  // 204
    {u"Применить", u"Lietot"},  // 205
    {u"Отмена", u"Atcelt"},  // 206
    {u"< &Назад", u"< Atpakaļ"},  // 207
    {u"&Далее >", u"Tālāk >"},  // 208
    {u"Готово", u"Pabeigt"},  // 209
    {u"Подход к ст.%s со ст.%s.", u"Pieeja st.%s no st.%s."},  // 210
    {u"№ п/п", u"Nr. p/k"},  // 211
    {u"Путь прибытия", u"Pienākšanas ceļš"},  // 212
    {u"Поезд", u"Vilciens"},  // 213
    {u"По расписанию", u"Pēc saraksta"},  // 214
    {u"Ожидаемое появление", u"Paredzamā parādīšanās"},  // 215
    {u"Поезд %d", u"Vilciens %d"},  // 216
};

}  // namespace orchestrix
