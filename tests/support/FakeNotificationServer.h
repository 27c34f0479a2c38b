/*
 * Incoming calls reach handleMessage through the virtual object registered at kPath; it counts
 * them, then either parks them in FHeld or passes them to Answer, which picks the reply by member
 * name and argument signature. Notify and CloseNotification are recorded only when answered, so
 * while holding, a test sees calls arrive in CallsTaken but not in Notices or Closed. Signals
 * travel the other way through Emit, independent of what was recorded. The object, its name on the
 * bus and the private connection are tied to one instance's lifetime, while Unregister and
 * Register let the service leave and come back with its records intact.
 */
#pragma once
// A desktop notification service of the tests' own (org.freedesktop.Notifications)
// on a bus of theirs, on a connection of its own: it records every Notify and
// CloseNotification, answers GetCapabilities with the capabilities given, and
// sends ActionInvoked and NotificationClosed when a test acts as the user.
// Holding, it takes every call and answers none until released (a hung
// service, when never released).
//
// Needs Qt DBus and an event loop (its calls arrive through it).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TFakeNotificationServer : public QDBusVirtualObject {
public:
    // One Notify call, its fields in the order of the call's arguments; Id is the exception, being
    // worked out by TakeNotify.
    struct TNotify {
        QString AppName;
        uint ReplacesId = 0;
        QString Icon;
        QString Summary;
        QString Body;
        QStringList Actions;
        QVariantMap Hints;
        int Timeout = 0;
        uint Id = 0; // the id answered
    };

    // kService is the name claimed on the bus, kInterface the one matched in calls and stamped on
    // signals; they share a text but not a role.
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

    // AAddress: the bus; the name is taken at once unless ARegister is false.
    explicit TFakeNotificationServer(const std::string& AAddress,
                                     QStringList ACapabilities = {QStringLiteral("actions"), QStringLiteral("body"),
                                                                  QStringLiteral("body-markup")},
                                     bool ARegister = true)
        : FName(QStringLiteral("zm-fake-notifications-%1").arg(++Counter())),
          FBus(QDBusConnection::connectToBus(QString::fromStdString(AAddress), FName)),
          FCapabilities(std::move(ACapabilities))
    {
        if (!FBus.isConnected()) throw std::runtime_error("the fake notification server cannot reach its bus");
        // The object goes up before the name is claimed, so a client that sees the name appear
        // finds something answering at kPath. SingleNode leaves paths below kPath out.
        if (!FBus.registerVirtualObject(kPath, this, QDBusConnection::SingleNode))
            throw std::runtime_error("the fake notification server cannot register its object");
        // Without this step the object can still be reached by the connection's unique name, but
        // clients looking for kService find no owner until Register is called.
        if (ARegister) Register();
    }
    ~TFakeNotificationServer() override
    {
        // Qt's connection holds a pointer to this object, so it is withdrawn before the members go
        // away.
        FBus.unregisterObject(kPath);
        FBus.unregisterService(kService);
        QDBusConnection::disconnectFromBus(FName);
    }
    // The connection knows this object by its address and FName belongs to one instance, so a copy
    // could not stand in for it.
    TFakeNotificationServer(const TFakeNotificationServer&) = delete;
    TFakeNotificationServer& operator=(const TFakeNotificationServer&) = delete;

    void Register()
    {
        if (!FBus.registerService(kService)) throw std::runtime_error("the notification service's name is taken");
    }
    // Gives up the name only; the connection, the object and the counts stay, and Register can
    // claim the name again.
    void Unregister() { FBus.unregisterService(kService); }
    void Hold() { FHolding = true; }
    // Answers what was held, and what comes from now on.
    void Release()
    {
        // Holding ends first and the list is swapped out, so the loop runs over a local copy, each
        // held call is answered once in order of arrival, and a second Release finds nothing.
        FHolding = false;
        std::vector<QDBusMessage> held;
        held.swap(FHeld);
        for (const QDBusMessage& message : held) Answer(message);
    }

    // A reference to the live list: a later Notify may reallocate it, so copy an entry that must
    // outlast the next run of the event loop.
    const std::vector<TNotify>& Notices() const { return FNotices; }
    const std::vector<uint>& Closed() const { return FClosed; }
    int CapabilityQuestions() const { return FCapabilityQuestions; }
    int CallsTaken() const { return FCallsTaken; }

    // The user chose AAction of notice AId; the notice then closes, as servers do.
    void InvokeAction(uint AId, const QString& AAction)
    {
        // The action is sent before the closing, since a client may forget the id once it hears
        // that the notice closed.
        Emit(FBus, QStringLiteral("ActionInvoked"), {AId, AAction});
        CloseByUser(AId);
    }
    // 2 is the specification's reason for a notice dismissed by the user; the u suffix makes it
    // travel as the unsigned type the signal declares.
    void CloseByUser(uint AId) { Emit(FBus, QStringLiteral("NotificationClosed"), {AId, 2u}); }

    // The same signal as the server's, sent by another connection of the bus.
    static void Emit(const QDBusConnection& AFrom, const QString& ASignal, const QVariantList& AArguments)
    {
        // The signal names no destination, so it is broadcast, and its sender is AFrom's unique
        // name, by which a client can tell it from one of the real owner.
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, ASignal);
        signal.setArguments(AArguments);
        AFrom.send(signal);
    }

    // Only describes the interface to callers that introspect; calls are matched in Answer, so a
    // change there needs one here too.
    QString introspect(const QString&) const override
    {
        return QStringLiteral(R"(<interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg direction="out" type="as"/></method>
  <method name="Notify"><arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/><arg type="s"/>
    <arg type="as"/><arg type="a{sv}"/><arg type="i"/><arg direction="out" type="u"/></method>
  <method name="CloseNotification"><arg type="u"/></method>
  <method name="GetServerInformation"><arg direction="out" type="s"/><arg direction="out" type="s"/>
    <arg direction="out" type="s"/><arg direction="out" type="s"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface>)");
    }

    bool handleMessage(const QDBusMessage& AMessage, const QDBusConnection&) override
    {
        // False leaves the call to Qt's own handling, and it is not counted.
        if (AMessage.interface() != kInterface) return false;
        ++FCallsTaken;
        if (AMessage.member() == u"GetCapabilities") ++FCapabilityQuestions;
        if (FHolding) FHeld.push_back(AMessage);
        else Answer(AMessage);
        // True also for a held call: its message is kept, and the reply is made from it later.
        return true;
    }

private:
    // Shared by all instances, so each gets its own connection name, the first ending in 1;
    // connectToBus with a name in use would hand back the existing connection.
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }

    void Answer(const QDBusMessage& AMessage)
    {
        // The signatures are checked before the arguments are read, so the at() calls here and in
        // TakeNotify stay in range: "susssasa{sv}i" is exactly eight arguments. A wrong signature
        // gets the error reply.
        const QString member = AMessage.member();
        if (member == u"GetCapabilities") Reply(AMessage, {FCapabilities});
        else if (member == u"GetServerInformation")
            Reply(AMessage, {QStringLiteral("zm-fake"), QStringLiteral("ZM"), QStringLiteral("1"), QStringLiteral("1.2")});
        else if (member == u"Notify" && AMessage.signature() == u"susssasa{sv}i") TakeNotify(AMessage);
        else if (member == u"CloseNotification" && AMessage.signature() == u"u") {
            FClosed.push_back(AMessage.arguments().at(0).toUInt());
            Reply(AMessage, {});
        } else {
            FBus.send(AMessage.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a call of this server")));
        }
    }

    void Reply(const QDBusMessage& AMessage, const QVariantList& AValues) { FBus.send(AMessage.createReply(AValues)); }

    void TakeNotify(const QDBusMessage& AMessage)
    {
        const QVariantList args = AMessage.arguments();
        TNotify notify;
        notify.AppName = args.at(0).toString();
        notify.ReplacesId = args.at(1).toUInt();
        notify.Icon = args.at(2).toString();
        notify.Summary = args.at(3).toString();
        notify.Body = args.at(4).toString();
        notify.Actions = args.at(5).toStringList();
        // The nested map arrives still marshalled and has to be cast; values wrapped in
        // QDBusVariant are unwrapped so that tests compare plain ones.
        for (const auto& [key, value] : qdbus_cast<QVariantMap>(args.at(6)).asKeyValueRange())
            notify.Hints.insert(key, value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value);
        notify.Timeout = args.at(7).toInt();
        // A replacement keeps its id, a new notice takes the next: ReplacesId 0, 1, 0 are answered
        // with 1, 1, 2. Each call adds its own entry to FNotices, and 0 is not given to a new
        // notice before the counter wraps.
        notify.Id = notify.ReplacesId != 0 ? notify.ReplacesId : ++FLastId;
        FNotices.push_back(notify);
        Reply(AMessage, {notify.Id});
    }

    // Must stay declared before FBus, which is initialised with it.
    QString FName;
    QDBusConnection FBus;
    QStringList FCapabilities;
    bool FHolding = false;
    std::vector<QDBusMessage> FHeld;
    uint FLastId = 0;
    int FCapabilityQuestions = 0;
    int FCallsTaken = 0;
    std::vector<TNotify> FNotices;
    std::vector<uint> FClosed;
};
