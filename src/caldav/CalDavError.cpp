/*
 * Turns an error's kind into the sentence shown to the user, adding the host and the detail where
 * the words for that kind have a place for them.
 */
#include "caldav/CalDavError.h"

QString DescribeCalDavError(const TCalDavError& AError, const QString& AHost)
{
    // Brings its own leading space and parentheses, so it can follow the text directly: a Detail
    // of "abc" becomes " (abc)", and an empty one leaves no trace.
    const QString detail = AError.Detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(AError.Detail);
    // There is no default, so a compiler that checks enum switches can point out a kind added
    // without words.
    switch (AError.Kind) {
    case TCalDavErrorKind::None: return {};
    case TCalDavErrorKind::Address: return QStringLiteral("Неверный адрес сервера%1").arg(detail);
    case TCalDavErrorKind::Host: return QStringLiteral("Сервер %1 не найден: проверьте адрес").arg(AHost);
    case TCalDavErrorKind::Connection:
        // The two-argument arg fills both places in one pass, so a %1 or %2 inside the host or the
        // detail is left as it is.
        return QStringLiteral("Нет соединения с сервером %1%2").arg(AHost, detail);
    case TCalDavErrorKind::Timeout:
        return QStringLiteral("Сервер %1 не ответил вовремя: он недоступен или перегружен").arg(AHost);
    case TCalDavErrorKind::Certificate:
        return QStringLiteral("Сертификат сервера %1 не принят%2").arg(AHost, detail);
    case TCalDavErrorKind::Password:
        return QStringLiteral("Сервер %1 не принял имя пользователя или пароль").arg(AHost);
    case TCalDavErrorKind::NoCredentials:
        return QStringLiteral("Сервер %1 требует имя пользователя и пароль: укажите их в настройках").arg(AHost);
    case TCalDavErrorKind::Access: return QStringLiteral("Сервер %1 отказал в доступе%2").arg(AHost, detail);
    case TCalDavErrorKind::NotFound:
        return QStringLiteral("По этому адресу на сервере %1 ничего нет: проверьте адрес").arg(AHost);
    case TCalDavErrorKind::NotTaskCollection:
        return QStringLiteral("По этому адресу на сервере %1 нет списка задач (календаря CalDAV с задачами)%2")
            .arg(AHost, detail);
    case TCalDavErrorKind::Redirect:
        return QStringLiteral("Сервер %1 отправляет на другой адрес%2: укажите его в настройках").arg(AHost, detail);
    case TCalDavErrorKind::Server: return QStringLiteral("Ошибка сервера %1%2").arg(AHost, detail);
    case TCalDavErrorKind::Reply: return QStringLiteral("Ответ сервера %1 не удалось прочитать%2").arg(AHost, detail);
    case TCalDavErrorKind::Canceled: return QStringLiteral("Синхронизация прервана");
    }
    // Reached only by a value outside the kinds listed above.
    return {};
}
