#pragma once
// The module system's core served in-process for one test: any of its three
// classes, each object answering its service's interface. It records every
// RegisterModule, answers the status the test sets, and keeps track of the
// objects still alive and of the order in which they went.
#include "core/ZM_Core_TLB.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TFakeCoreState {
    std::vector<std::pair<std::int32_t, std::u16string>> Registered;
    HRESULT RegisterStatus = S_OK;
    int Alive = 0;
    std::vector<std::string> Gone; // "Config", "Info", "Work", as each object ended
};

template <class I>
class TFakeCoreService : public TCoreObject<I> {
public:
    TFakeCoreService(std::shared_ptr<TFakeCoreState> AState, std::string AName)
        : FState(std::move(AState)), FName(std::move(AName))
    {
        ++FState->Alive;
    }
    ~TFakeCoreService() override
    {
        --FState->Alive;
        FState->Gone.push_back(FName);
    }

    HRESULT Invoke(std::u16string_view, TVariantArgs, TVariant*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT RegisterModule(std::int32_t AId, const std::u16string& AName) override
    {
        FState->Registered.emplace_back(AId, AName);
        return FState->RegisterStatus;
    }

private:
    std::shared_ptr<TFakeCoreState> FState;
    std::string FName;
};

enum TFakeCoreServices : unsigned { fcConfig = 1, fcInfo = 2, fcWork = 4, fcAll = 7 };

class TFakeCore {
public:
    explicit TFakeCore(unsigned AServices = fcAll)
    {
        if (AServices & fcConfig) Serve<ICore_Config>(CLASS_CoCore_Config, "Config");
        if (AServices & fcInfo) Serve<ICore_Info>(CLASS_CoCore_Info, "Info");
        if (AServices & fcWork) Serve<ICore_Work>(CLASS_CoCore_Work, "Work");
    }

    // Shared with the objects, which may outlive the registrations.
    std::shared_ptr<TFakeCoreState> State = std::make_shared<TFakeCoreState>();

private:
    template <class I>
    void Serve(const GUID& AClassId, const char* AName)
    {
        FRegistrations.push_back(std::make_unique<TClassRegistration>(
            AClassId, std::string(), [state = State, name = std::string(AName)]() -> ComPtr<IUnknown> {
                return ComPtr<IUnknown>(static_cast<I*>(new TFakeCoreService<I>(state, name)));
            }));
    }

    std::vector<std::unique_ptr<TClassRegistration>> FRegistrations;
};
