#pragma once
// The modules registered with the core, kept while their clients are on the
// bus. Bounded: a flood of registrations cannot grow it without limit.
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

// One registered module; on the wire a struct (issi).
struct TRegisteredModule {
    std::int32_t Id = 0;
    QString Name;
    QString Client;            // the client's unique bus name
    std::int32_t Registrations = 0; // how often the client registered it
};
Q_DECLARE_METATYPE(TRegisteredModule)

QDBusArgument& operator<<(QDBusArgument& AArgument, const TRegisteredModule& AModule);
const QDBusArgument& operator>>(const QDBusArgument& AArgument, TRegisteredModule& AModule);
// Makes the struct and its list known to QtDBus; once per process.
void RegisterModuleBusTypes();

class TModuleRegistry {
public:
    static constexpr int kMaxModules = 1024;

    // Keeps module AId of AClient under AName (a second registration of the
    // same identifier by the same client renames it and counts once more).
    // Answers 0, or E_OUTOFMEMORY's status when kMaxModules are kept.
    std::int32_t Register(const QString& AClient, std::int32_t AId, const QString& AName);
    // Drops every module of AClient.
    void Forget(const QString& AClient);

    const QList<TRegisteredModule>& Modules() const { return FModules; }

private:
    QList<TRegisteredModule> FModules;
};
