/*
 * Builds the error value for a failed parse and holds the table of its Russian messages. The
 * constructors store the code and the showLine flag and look the text up once through
 * ParseErrorText, which can also be called by itself with a bare code. A code without an entry
 * gives an empty text, so the numeric code remains the reliable way to tell errors apart.
 */
#include "qzlib/parse_error.h"

#include <utility>

ParseError::ParseError(int code, bool showLine) : code_(code), showLine_(showLine), text_(ParseErrorText(code)) {}

// Delegates to the shorter constructor so that the code, flag and text are set in one place. A
// delegating constructor cannot initialise members in its list, which is why additional_ is filled
// in the body.
ParseError::ParseError(int code, bool showLine, std::string additional)
    : ParseError(code, showLine) {
  additional_ = std::move(additional);
}

// The result is a string literal: it is never null, lives as long as the program and must not be
// freed or changed.
const char* ParseErrorText(int code) {
  // The rest of the table arrives with the description languages that own
  // the codes; until then those codes have no text.
  switch (code) {
    // Texts up to code 37 begin with a space and those from 38 on do not, while 20, 28 and 30 also
    // end with one. Code that joins a text to other words has to cope with both forms.
    case 3: return " Неисправность с таким именем уже есть";
    case 5: return " Неверный формат строки";
    case 6: return " Описание неисправности не окончено";
    case 7: return " Неверное имя объекта";
    case 8: return " Неверный формат числа";
    case 9: return " Такого объекта нет на станции";
    case 11: return " неверное значение времени";
    case 12: return " Повторно вводится время старта";
    case 13: return " Повторно вводятся критерии начала";
    case 14: return " Объекты разных типов для неисправности";
    case 15: return " Тип объекта недопустим для операции";
    case 16: return " Повторно вводится модель поведения объекта";
    case 17: return " Повторно вводится точка синхронизации";
    case 18: return " Неверный формат строки управления";
    case 19: return " Повторное описание действий службы";
    case 20: return " Действия службы отсутствуют ";
    case 22: return " Неверный формат строки синхронизации";
    case 23: return " Модель поведения уже введена";
    case 24: return " Неверное управление";
    case 25: return " Текущего состояния нет среди допустимых";
    case 26: return " Неверное сообщение";
    case 27: return " Управление идет из другой службы";
    case 28: return " Повторный ввод действий ";
    case 29: return " Неверное имя службы";
    case 30: return " После исправности не надо указывать допустимые состояния ";
    case 31: return " Повторно вводится поведения после поведения.";
    case 32: return " Повторно вводится пауза после паузы.";
    case 33: return " Повторно вводится действие службы после действия.";
    case 34: return " Повторно вводится комментарий для неисправности.";
    case 35: return " Не указан тип действия:прибытие, диагноз или итог";
    case 36: return " Шаблона неисправности с требуемым именем нет";
    case 37: return " Повторное задание шаблона для неисправности";
    case 38: return "Повторное задание журналов по умолчанию.";
    case 39: return "Неверный формат строки задания журналов по умолчанию";
    case 40: return "Неверное имя журнала";
    case 41: return "Не задан тип записи в журналы";
    case 42: return "Для прибытия не задается текст";
    case 43: return "Неверный формат строки задания сигнала";
    case 45: return "В поведении неисправного объекта/ПЕ недопустимо состояние <исправен>";
    case 46: return "Неверный формат задания ограничения скорости";
    case 50: return "этот шаблон нельзя использовать для создания неисправности";
    case 52: return "Указанное действие недопустимо для проверки объекта ЭЦ";
    case 53: return "Указанное действие недопустимо для проверки ПЕ";
    case 54: return "Ждать действия недопустимо для проверки ПЕ";
    case 61: return "Неизвестное имя сигнала";
    case 62: return "Файл с указанным именем отсутствует";
    case 63: return "Неверный знак арифметической операции";
    case 64: return "Нарушена закрывающая скобка заменяемого выражения";
    case 100: return "Содержимое файла разрушено";
    case 101: return "Неверный заголовок";
    case 102: return "Неверная версия неисправностей";
    case 103: return "Неверное восстановление спец.поездов на неисправности при чтении из файла.";
    case 104: return "Неверное восстановление id неисправности из файла.";
    // The scenario-input file: 702..704 are its inputs' own codes 2..4.
    case 700: return "Нарушена структура файла вводных";
    case 701: return "Слишком длинное поле вводной";
    // The input's own code is added to 700, so its code 3 is looked up here as 703.
    case 702: return "неправильное время начала вводной";
    case 703: return "неправильный тип вводной";
    case 704: return "неправильные данные для вводной";
    // Numbers in the gaps, such as 4, 10 or 21, end here too. The empty string lets callers use
    // the result without a null check.
    default: return "";
  }
}
