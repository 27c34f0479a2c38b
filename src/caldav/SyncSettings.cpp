/*
 * Moves the sync settings between QSettings and TSyncSettings, and checks and normalises the
 * collection's address. Reading repairs bad values while writing stores what it gets;
 * SyncUrlProblem judges an address, and CollectionUrl shapes one without judging it.
 */
#include "caldav/SyncSettings.h"

#include <QSettings>

TSyncSettings ReadSyncSettings(const QSettings& ASettings)
{
    TSyncSettings result;
    result.Url = ASettings.value(kSyncUrlKey).toString().trimmed();
    result.User = ASettings.value(kSyncUserKey).toString();
    bool isNumber = false;
    const int minutes = ASettings.value(kSyncIntervalKey, kDefaultSyncIntervalMinutes).toInt(&isNumber);
    // The result already holds the default, so a rejected value needs no branch: "abc" or 1441
    // leaves 15, while 0 and 1440 are kept.
    if (isNumber && minutes >= 0 && minutes <= kLongestSyncIntervalMinutes) result.IntervalMinutes = minutes;
    return result;
}

void WriteSyncSettings(QSettings& ASettings, const TSyncSettings& AValue)
{
    ASettings.setValue(kSyncUrlKey, AValue.Url.trimmed());
    ASettings.setValue(kSyncUserKey, AValue.User);
    ASettings.setValue(kSyncIntervalKey, AValue.IntervalMinutes);
}

QString SyncUrlProblem(const QString& AUrl)
{
    const QString text = AUrl.trimmed();
    if (text.isEmpty()) return QStringLiteral("Адрес списка задач не задан");
    const QUrl url(text, QUrl::StrictMode);
    // An address typed without its scheme, such as "host/dav", parses as a relative URL and is
    // caught here.
    if (!url.isValid() || url.isRelative())
        return QStringLiteral("Адрес \"%1\" не читается как адрес сервера (пример: https://host/dav/calendars/user/tasks/)")
            .arg(text);
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return QStringLiteral("Адрес \"%1\" должен начинаться с https:// или http://").arg(text);
    if (url.host().isEmpty()) return QStringLiteral("В адресе \"%1\" нет имени сервера").arg(text);
    // A user name alone passes; CollectionUrl strips it later.
    if (!url.password().isEmpty())
        return QStringLiteral("Пароль в адресе не хранится: уберите его из адреса и введите в поле пароля");
    return {};
}

QUrl CollectionUrl(const QString& AUrl)
{
    QUrl url(AUrl.trimmed(), QUrl::StrictMode);
    url.setUserInfo({});
    url.setFragment({});
    // "/dav/tasks" becomes "/dav/tasks/" and an empty path becomes "/"; a query is left as it was.
    if (!url.path().endsWith(u'/')) url.setPath(url.path() + u'/');
    return url;
}
