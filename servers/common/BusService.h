#pragma once
// One object of a server on the bus: the D-Bus interfaces it offers, their
// methods with typed arguments, and the dispatch of incoming calls. Every
// call is checked against the declared signature before a handler sees it,
// so a handler reads its arguments without further type checks.
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

// A handler's answer: the reply's values, or an error.
struct TBusAnswer {
    QList<QVariant> Values;
    QString ErrorName; // empty for a reply
    QString ErrorText;

    static TBusAnswer Reply(QList<QVariant> AValues = {}) { return {std::move(AValues), {}, {}}; }
    static TBusAnswer Error(QString AName, QString AText) { return {{}, std::move(AName), std::move(AText)}; }
    bool IsError() const { return !ErrorName.isEmpty(); }
};

struct TBusArg {
    QString Name;
    QString Type; // one complete D-Bus type: "i", "s", "a(iss)"
};

struct TBusMethod {
    QString Name;
    QList<TBusArg> In;
    QList<TBusArg> Out;
    std::function<TBusAnswer(const QDBusMessage& ACall)> Handler;

    QString InSignature() const;
};

struct TBusInterface {
    QString Name;
    QList<TBusMethod> Methods;
    QList<std::pair<QString, QString>> Annotations; // name, value
};

class TBusService : public QDBusVirtualObject {
public:
    explicit TBusService(QList<TBusInterface> AInterfaces, QObject* AParent = nullptr);

    // The answer to ACall; a call without an interface goes to the first
    // interface that has the method.
    TBusAnswer Dispatch(const QDBusMessage& ACall) const;

    bool handleMessage(const QDBusMessage& AMessage, const QDBusConnection& AConnection) override;
    QString introspect(const QString& APath) const override;

    const QList<TBusInterface>& Interfaces() const { return FInterfaces; }

private:
    QList<TBusInterface> FInterfaces;
};

// The introspection text of AInterfaces, as a service answers it.
QString InterfacesXml(const QList<TBusInterface>& AInterfaces);
// A whole introspection document (<node>) holding AInterfaces.
QString IntrospectionDocument(const QList<TBusInterface>& AInterfaces);
