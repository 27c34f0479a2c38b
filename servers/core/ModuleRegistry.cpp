/*
 * Keeps a flat list of modules keyed by client and identifier together, and converts an entry to
 * and from its D-Bus form. Two clients may therefore use the same identifier without touching each
 * other's entry.
 */
#include "ModuleRegistry.h"

#include "platform/Activation.h"

#include <QDBusMetaType>

QDBusArgument& operator<<(QDBusArgument& AArgument, const TRegisteredModule& AModule)
{
    AArgument.beginStructure();
    // This order makes the wire signature (issi) that ListModules declares, and operator>> must
    // read the fields back in the same order.
    AArgument << AModule.Id << AModule.Name << AModule.Client << AModule.Registrations;
    AArgument.endStructure();
    return AArgument;
}

const QDBusArgument& operator>>(const QDBusArgument& AArgument, TRegisteredModule& AModule)
{
    AArgument.beginStructure();
    AArgument >> AModule.Id >> AModule.Name >> AModule.Client >> AModule.Registrations;
    AArgument.endStructure();
    return AArgument;
}

void RegisterModuleBusTypes()
{
    qDBusRegisterMetaType<TRegisteredModule>();
    qDBusRegisterMetaType<QList<TRegisteredModule>>();
}

std::int32_t TModuleRegistry::Register(const QString& AClient, std::int32_t AId, const QString& AName)
{
    for (TRegisteredModule& module : FModules)
        if (module.Client == AClient && module.Id == AId) {
            module.Name = AName;
            ++module.Registrations;
            return S_OK;
        }
    // Checked after the search, so a known module can still be renamed when the list is full.
    if (FModules.size() >= kMaxModules) return E_OUTOFMEMORY;
    FModules.push_back({AId, AName, AClient, 1});
    return S_OK;
}

void TModuleRegistry::Forget(const QString& AClient)
{
    FModules.removeIf([&](const TRegisteredModule& AModule) { return AModule.Client == AClient; });
}
