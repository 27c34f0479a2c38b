#pragma once
// The client of the core's three services, Config, Info and Work: it holds one
// counted reference to each, obtains the missing ones, releases them, and
// reports every step through OnLog.
#include "core/ZM_Core_TLB.h"
#include "program/Program.h"

#include <memory>

class TZMCoreClient : public TLoggerObject {
public:
    // OnLog := AOnLog, then Connect: a new client is already connected as far
    // as the services allow.
    static std::unique_ptr<TZMCoreClient> Create(TAddToLog AOnLog);

    // Obtains each missing service in the order Config, Info, Work, reporting
    // each attach or failure; a held one is skipped without a word. True when
    // all three are held afterwards.
    bool Connect();
    // Reports the detachment, then releases Config, Info and Work in this order.
    void Disconnect();
    // Disconnect, then the client is destroyed (also when Disconnect fails).
    void Release();

    const ComPtr<ICore_Config>& Config() const { return FConfig; }
    const ComPtr<ICore_Info>& Info() const { return FInfo; }
    const ComPtr<ICore_Work>& Work() const { return FWork; }

    // Dropping the client without Release lets the references go quietly.
    ~TZMCoreClient() override = default;

private:
    TZMCoreClient() = default;

    template <class I>
    void Attach(ComPtr<I>& AService, ComPtr<I> (*ACreate)(), std::u16string_view AAttached,
                std::u16string_view AFailed);

    ComPtr<ICore_Config> FConfig;
    ComPtr<ICore_Info> FInfo;
    ComPtr<ICore_Work> FWork;
};
