/*
 * Recognises a request for help and builds the text that answers it. The text is fixed apart from
 * the key list in its middle, which KeysText makes from the shared key table, so a changed
 * shortcut shows up here by itself. The switches, exit codes, file names and settings are typed
 * out by hand and have to be kept in step with the code that uses them; the codes of the calendar
 * jobs, for example, repeat the numbers in CalendarExit.
 */
#include "CommandLineHelp.h"

#include "CommandKeys.h"

#include <algorithm>

namespace {

// The window's keys, one command a line: the keys, then what they do.
std::string KeysText()
{
    // The rows are printed in this order. Keys is a reference to a constant that lives as long as
    // the program, so nothing is copied. A new command needs its own row here, since the table of
    // keys holds no descriptions to generate one from.
    const struct {
        const TCommandKeys& Keys;
        const char* Meaning;
    } commands[] = {
        {kNewKeys, "добавить задание («+»)"},
        {kEditKeys, "редактировать выбранное («E»)"},
        {kDeleteKeys, "удалить выбранное («-»), без вопроса; Ctrl+Z вернёт его"},
        {kHourKeys, "отложить выбранное на 1 час («1h»)"},
        {kDayKeys, "отложить выбранное на 1 день («1d»)"},
        {kUndoKeys, "отменить последнее изменение"},
        {kSyncKeys, "синхронизировать с сервером CalDAV сейчас (Task → Синхронизация)"},
        {kRedoKeys, "повторить отменённое"},
        {kAboutKeys, "о программе"},
    };
    std::string text = "Клавиши окна (Tab ведёт по кнопкам, пробел или Enter нажимает кнопку):\n";
    for (const auto& command : commands) {
        std::string keys = "  " + ShownKeys(command.Keys);
        // Pads the keys so that the meanings start in one column, at 24. "  Enter, F2" is 11
        // characters long and gets 13 spaces; "  Ctrl+Shift+Z, Ctrl+Y" is 22 and gets 2. Keys of
        // 24 or more still get one space, which keeps them apart from the meaning. The width is
        // counted in bytes, so it lines up only while the key names are ASCII.
        keys.resize(std::max<std::size_t>(keys.size() + 1, 24), ' ');
        text += keys + command.Meaning + "\n";
    }
    return text;
}

} // namespace

// The match is exact and sensitive to case, and the position does not matter: in "--import --help"
// the second word asks for help even though it stands where a file name would.
bool AsksForHelp(const std::vector<std::string>& AParams)
{
    return std::any_of(AParams.begin(), AParams.end(),
                       [](const std::string& AParam) { return AParam == "-h" || AParam == "--help"; });
}

std::string HelpText()
{
    // The adjacent literals merge into one before and one after KeysText(), whose std::string is
    // what makes the two additions possible. The text ends with its own line break.
    return "Использование: ZM_Tasks [ключи]\n"
           "Управление заданиями: список заданий с именем, заголовком, комментарием, началом и окончанием.\n"
           "\n"
           "Ключи (с «/» или «-» впереди, в любом регистре):\n"
           "  /DEBUG         показать окно журнала при запуске\n"
           "  /CONSOLE, /SILENT, /NOSPLASH, /TEACH\n"
           "                 запоминаются программой, на работу не влияют\n"
           "  --data-home    работать в папке данных пользователя $XDG_DATA_HOME/ZM_Tasks/\n"
           "                 (~/.local/share/ZM_Tasks/); так программу запускает пункт меню\n"
           "  --import ФАЙЛ.ics  взять задания из файла iCalendar (VTODO) и выйти: новые\n"
           "                 добавляются, уже известные по UID обновляются, выполненные и\n"
           "                 отменённые в список не входят; повторный импорт ничего не меняет\n"
           "  --export ФАЙЛ.ics  записать все задания списка в файл iCalendar и выйти\n"
           "                 Оба работают с файлом заданий текущей папки (с --data-home — папки\n"
           "                 данных), без окна, и печатают одну строку о сделанном. Если программа\n"
           "                 уже открыта на этой папке, работу выполняет её окно. Код выхода:\n"
           "                 0 сделано; 64 неверные ключи; 65 в файле нет VTODO; 66 файл .ics\n"
           "                 не найден или не читается; 73 файл .ics не записан; 74 файл\n"
           "                 заданий не прочитан или не записан; 75 открытая программа не\n"
           "                 ответила. При ошибке задания не меняются\n"
           "  --sync         синхронизировать задания папки с сервером CalDAV без окна и выйти:\n"
           "                 строка «отправлено N, получено M, конфликтов K» и код 0; иначе\n"
           "                 причина в stderr и код 65 (сервер потерял много задач, ничего не\n"
           "                 удалено), 69 (сервер недоступен), 74 (файл заданий), 75 (окно\n"
           "                 программы не ответило за 5 минут), 78 (синхронизация не\n"
           "                 настроена). Если программа уже открыта на этой папке,\n"
           "                 синхронизирует её окно, и печатается его ответ\n"
           "  -h, --help     показать эту справку и выйти\n"
           "\n" +
           KeysText() +
           "\n"
           "Файлы:\n"
           "  DataBase/tasks.txt  задания, в текущей папке (с --data-home в папке данных);\n"
           "                      прежняя версия: DataBase/tasks.txt.bak\n"
           "  DataBase/tasks.ids  рядом с ним: UID каждого задания и последний известный VTODO\n"
           "  Logs/ZM_Tasks.log   журнал, рядом с программой, если туда можно писать, иначе в\n"
           "                      $XDG_STATE_HOME/ZM_Tasks/Logs/ (~/.local/state/ZM_Tasks/Logs/);\n"
           "                      в кодовой странице файла заданий, прочитать:\n"
           "                      iconv -f WINDOWS-1251 -t UTF-8 ZM_Tasks.log\n"
           "  $XDG_STATE_HOME/ZM_Tasks/  аварийные копии заданий, когда файл нельзя записать\n"
           "  ~/.config/ZM/ZM_Tasks.conf  положение окна, адрес сайта (About/WebAddress) и напоминания:\n"
           "                      Reminders/Enabled (true) - уведомления о начале заданий;\n"
           "                      Reminders/MinutesBefore (0) - за сколько минут до начала;\n"
           "                      Reminders/StartAtLogin (false) - запуск при входе в систему\n"
           "                      (Task > Напоминания…)\n"
           "                      синхронизация: Sync/Url, Sync/User, Sync/IntervalMinutes\n"
           "                      (Task > Настройки синхронизации…); пароль хранится в связке\n"
           "                      ключей рабочего стола\n"
           "\n"
           "Переменные окружения:\n"
           "  ZM_ANSI_CODEPAGE    кодовая страница файла заданий и журнала (WINDOWS-1251;\n"
           "                      например, UTF-8)\n"
           "  LANG, LC_TIME       региональные форматы даты и времени в файле заданий\n";
}
