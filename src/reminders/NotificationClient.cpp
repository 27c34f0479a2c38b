/*
 * Sends notices over the session bus and routes the user's clicks back to the tasks. Show sends at
 * once when the server's capabilities are known, and otherwise queues the notice and asks for
 * them; the answer empties the queue through Send. The reply to each Notify brings the server's
 * id, which Remember ties to the task, and the signals find their task through that id. A change
 * of server raises FServerGeneration, by which replies still due from the old one are recognised
 * and ignored.
 */
#include "reminders/NotificationClient.h"

#include "reminders/NoticeTexts.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QString::fromLatin1(kNotificationsService);
const QString kPath = QString::fromLatin1(kNotificationsPath);
const QString kInterface = QString::fromLatin1(kNotificationsInterface);
// The name the server may show for the sender.
const QString kApplicationName = QStringLiteral("Управление заданиями");
// The installed desktop entry's name, which is also the icon's.
const QString kDesktopId = QStringLiteral(ZM_DESKTOP_ID);
constexpr int kServerDefaultTimeout = -1;

QDBusMessage CallOf(const QString& AMember) { return QDBusMessage::createMethodCall(kService, kPath, kInterface, AMember); }

// The list alternates action key and label, as Notify expects, so the two must be added in pairs.
// A notice without a task gets no actions.
QStringList ActionsOf(const TNotice& ANotice)
{
    QStringList actions;
    if (!ANotice.Key) return actions;
    actions << QString::fromLatin1(kDefaultAction) << QStringLiteral("Показать задание");
    if (ANotice.OwnNotice)
        actions << QString::fromLatin1(kPostponeHourAction) << QStringLiteral("Отложить на 1 час")
                << QString::fromLatin1(kPostponeDayAction) << QStringLiteral("Отложить на 1 день");
    return actions;
}

} // namespace

TNotificationClient::TNotificationClient(const QDBusConnection& ABus, IReminderActions& AActions, int ACallTimeoutMs,
                                         QObject* AParent)
    : QObject(AParent), FBus(ABus), FActions(AActions), FCallTimeoutMs(ACallTimeoutMs),
      FWatcher(kService, ABus, QDBusServiceWatcher::WatchForOwnerChange)
{
    if (!FBus.isConnected()) return;
    connect(&FWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TNotificationClient::OnServerChanged);
    // Named by the service, so only its owner's signals arrive.
    FBus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
    FBus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(OnNotificationClosed(uint, uint)));
}

void TNotificationClient::Show(const TNotice& ANotice)
{
    if (!FBus.isConnected()) return;
    if (FServer == TServer::Known) {
        Send(ANotice);
        return;
    }
    // With 32 waiting, the oldest makes room for the new one. While a question is already out the
    // notice is only queued, and its answer settles it.
    if (FWaiting.size() >= kWaitingNotices) FWaiting.pop_front();
    FWaiting.push_back({++FQueued, ANotice});
    if (FServer == TServer::Unknown) AskCapabilities();
}

void TNotificationClient::Withdraw(TReminderKey AKey)
{
    // Only the task's own notice is taken back; a summary that merely opens this task stays
    // queued.
    std::erase_if(FWaiting, [AKey](const TWaiting& AEntry) { return AEntry.Notice.OwnNotice && AEntry.Notice.Key == AKey; });
    // One still on its way is closed when its id comes.
    const bool onItsWay = FLatestSend.erase(AKey) > 0;
    const auto shown = FNoticeOfTask.find(AKey);
    if (shown == FNoticeOfTask.end()) return;
    // Copied first, because Forget erases the entry that shown points to.
    const uint id = shown->second;
    Forget(id);
    Close(id);
    if (onItsWay) FClosedOnItsWay[AKey] = id;
}

void TNotificationClient::Close(uint AId)
{
    QDBusMessage close = CallOf(QStringLiteral("CloseNotification"));
    close << AId;
    FBus.send(close);
}

void TNotificationClient::AskCapabilities()
{
    // Set before the call, so that a Show arriving meanwhile queues its notice instead of asking a
    // second time. FQueued is the number of the last notice queued so far and marks which ones
    // this question covers.
    FServer = TServer::Asking;
    const quint64 generation = FServerGeneration;
    const quint64 askedFor = FQueued;
    auto* watcher =
        new QDBusPendingCallWatcher(FBus.asyncCall(CallOf(QStringLiteral("GetCapabilities")), FCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation, askedFor] {
        watcher->deleteLater();
        if (generation != FServerGeneration) return;
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isError()) OnNoAnswer(askedFor);
        else OnCapabilities(reply.value());
    });
}

// No service, or one that did not answer in time: what waited for this
// question is dropped; what came meanwhile asks again.
void TNotificationClient::OnNoAnswer(quint64 AAskedFor)
{
    // If the question went out at number 3 and notices 4 and 5 came while it was pending, 1 to 3
    // are dropped and a new question covers 4 and 5. With nothing left, the next Show asks.
    FServer = TServer::Unknown;
    while (!FWaiting.empty() && FWaiting.front().Number <= AAskedFor) FWaiting.pop_front();
    if (!FWaiting.empty()) AskCapabilities();
}

void TNotificationClient::OnCapabilities(const QStringList& ACapabilities)
{
    FServer = TServer::Known;
    FMarkup = ACapabilities.contains(QStringLiteral("body-markup"));
    std::deque<TWaiting> waiting;
    waiting.swap(FWaiting);
    for (const TWaiting& entry : waiting) Send(entry.Notice);
}

void TNotificationClient::Send(const TNotice& ANotice)
{
    const bool own = ANotice.Key && ANotice.OwnNotice;
    uint replaces = 0;
    const quint64 sent = ++FSends;
    // An id of 0 asks the server for a new notice, a known id replaces the one on display.
    // FLatestSend records this send as the task's newest, and the reply is later checked against
    // it.
    if (own) {
        if (const auto shown = FNoticeOfTask.find(*ANotice.Key); shown != FNoticeOfTask.end()) replaces = shown->second;
        FLatestSend[*ANotice.Key] = sent;
    }
    QDBusMessage notify = CallOf(QStringLiteral("Notify"));
    notify << kApplicationName << replaces << kDesktopId << ANotice.Summary
           << (FMarkup ? EscapeMarkup(ANotice.Body) : ANotice.Body) << ActionsOf(ANotice)
           << QVariantMap{{QStringLiteral("desktop-entry"), kDesktopId}} << kServerDefaultTimeout;
    const quint64 generation = FServerGeneration;
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(notify, FCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation, key = ANotice.Key, own, sent] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (generation != FServerGeneration || !key) return;
                if (!reply.isError()) {
                    // Replies for a notice without a task were dropped above, since it has no
                    // actions to answer. A failed send clears its mark only while it is still the
                    // newest, so the mark of a later send survives.
                    Remember(reply.value(), *key, own ? sent : 0);
                } else if (const auto latest = FLatestSend.find(*key);
                           own && latest != FLatestSend.end() && latest->second == sent) {
                    FLatestSend.erase(latest);
                }
            });
}

// ASent: the send of the task's own notice, 0 for another notice.
void TNotificationClient::Remember(uint AId, TReminderKey AKey, quint64 ASent)
{
    if (ASent != 0) {
        const auto latest = FLatestSend.find(AKey);
        if (latest == FLatestSend.end() || latest->second != ASent) {
            // Withdrawn, or overtaken by a newer notice for the task, on its way.
            const auto closed = FClosedOnItsWay.find(AKey);
            const bool closedAlready = closed != FClosedOnItsWay.end() && closed->second == AId;
            // The mark serves a single reply and goes even when the ids differ.
            if (closed != FClosedOnItsWay.end()) FClosedOnItsWay.erase(closed);
            if (!closedAlready) Close(AId);
            return;
        }
        FLatestSend.erase(latest);
        // The server may answer with a new id instead of the replaced one; the old id is then
        // forgotten, so that the task has one own notice on record.
        if (const auto earlier = FNoticeOfTask.find(AKey); earlier != FNoticeOfTask.end() && earlier->second != AId)
            Forget(earlier->second);
        FNoticeOfTask[AKey] = AId;
    }
    // Summaries are recorded here too, but not in FNoticeOfTask. The map is ordered by id, so the
    // limit of 256 removes the lowest id first.
    FTaskOfNotice[AId] = AKey;
    while (FTaskOfNotice.size() > kRememberedNotices) Forget(FTaskOfNotice.begin()->first);
}

void TNotificationClient::Forget(uint AId)
{
    const auto notice = FTaskOfNotice.find(AId);
    if (notice == FTaskOfNotice.end()) return;
    // The task's entry goes only when it names this very id: closing a summary that opens the same
    // task must not lose track of the task's own notice.
    if (const auto own = FNoticeOfTask.find(notice->second); own != FNoticeOfTask.end() && own->second == AId)
        FNoticeOfTask.erase(own);
    FTaskOfNotice.erase(notice);
}

void TNotificationClient::OnActionInvoked(uint AId, const QString& AAction)
{
    // The signal also reports notices of other programs, whose ids are not on record here.
    const auto notice = FTaskOfNotice.find(AId);
    if (notice == FTaskOfNotice.end()) return;
    // A copy, so the key stays valid even if the action leads back into this client and the entry
    // is erased.
    const TReminderKey key = notice->second;
    if (AAction == QLatin1String(kDefaultAction)) FActions.ShowTask(key);
    else if (AAction == QLatin1String(kPostponeHourAction)) FActions.PostponeTask(key, TPostponeStep::Hour);
    else if (AAction == QLatin1String(kPostponeDayAction)) FActions.PostponeTask(key, TPostponeStep::Day);
}

void TNotificationClient::OnNotificationClosed(uint AId, uint /*AReason*/) { Forget(AId); }

void TNotificationClient::OnServerChanged()
{
    // A new server (or none): its ids and capabilities are not the old one's.
    ++FServerGeneration;
    // Back to Unknown even from Asking: the pending answer will be ignored as the old server's, so
    // nothing else would end that state.
    FServer = TServer::Unknown;
    FMarkup = false;
    FTaskOfNotice.clear();
    FNoticeOfTask.clear();
    FLatestSend.clear();
    if (!FWaiting.empty()) AskCapabilities();
}
