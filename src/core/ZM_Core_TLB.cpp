/*
 * Creates the core's service objects and gives them typed interfaces over late-bound calls. Each
 * Create goes through CreateService, which first makes sure the proxy factories are registered,
 * then creates the object and queries it for the wanted interface. A TCoreProxy made by such a
 * factory forwards calls by name to the bound server object. Failures leave CreateService as
 * EOleSysError, never as a null result.
 */
#include "core/ZM_Core_TLB.h"

#include <mutex>
#include <utility>

namespace {

// The early-bound face of a local server's object: each method becomes a
// late-bound call on ABound, the server's interface I::RemoteName.
template <class I>
class TCoreProxy : public TCoreObject<I> {
public:
    explicit TCoreProxy(ComPtr<IAutomation> ABound) : FBound(std::move(ABound)) {}

    HRESULT Invoke(std::u16string_view AName, TVariantArgs AArgs, TVariant* AResult) override
    {
        if (!FBound) return E_POINTER;
        return FBound->Invoke(AName, AArgs, AResult);
    }

    // The server's integer answer is the status; a failed call is its own.
    HRESULT RegisterModule(std::int32_t AId, const std::u16string& AName) override
    {
        return ComGuard([&]() -> HRESULT {
            // Arguments are passed by position, identifier first and name second.
            TVariantArg args[] = {{TVariant(AId)}, {TVariant(AName)}};
            TVariant result;
            const HRESULT status = Invoke(u"RegisterModule", args, &result);
            if (Failed(status)) return status;
            // An answer of 0 thus becomes S_OK, and one that cannot be read as an integer becomes
            // DISP_E_TYPEMISMATCH.
            const std::optional<std::int32_t> answer = result.TryAs<std::int32_t>();
            return answer ? *answer : DISP_E_TYPEMISMATCH;
        });
    }

private:
    ComPtr<IAutomation> FBound;
};

template <class I>
void RegisterProxy()
{
    // The factory is filed under the interface's IID together with the remote name, and takes over
    // the bound reference when it builds a proxy.
    RegisterInterfaceProxy(I::IID, {I::RemoteName, [](ComPtr<IAutomation> ABound) {
                                        return ComPtr<IUnknown>(static_cast<I*>(new TCoreProxy<I>(std::move(ABound))));
                                    }});
}

std::string ClassIdTarget(const GUID& AClassId)
{
    return "ClassID: " + AClassId.ToString();
}

template <class I>
ComPtr<I> CreateService(const GUID& AClassId)
{
    RegisterCoreInterfaceProxies();
    ComPtr<IUnknown> object;
    // The object is requested as plain IUnknown, and the typed interface is asked for in a second
    // step; status carries the first failure of either.
    HRESULT status = CoCreateInstance(AClassId, IUnknown::IID, reinterpret_cast<void**>(object.put()), CLSCTX_SERVER);
    ComPtr<I> service;
    if (Succeeded(status) && object) status = object->QueryInterface(I::IID, reinterpret_cast<void**>(service.put()));
    // A success that answers nothing is no interface either.
    if (Succeeded(status) && !service) status = E_NOINTERFACE;
    // The message holds both the error text and the class identifier, so a log entry shows which
    // service failed.
    if (Failed(status))
        throw EOleSysError(status, OleErrorText(status) + ", " + ClassIdTarget(AClassId), ClassIdTarget(AClassId));
    // The IUnknown reference is dropped on return; service holds a reference of its own.
    return service;
}

} // namespace

void RegisterCoreInterfaceProxies()
{
    static std::once_flag once;
    // Later calls do nothing, and concurrent ones wait for the first to finish, so every
    // CreateService may call this freely.
    std::call_once(once, [] {
        RegisterProxy<IService_Common>();
        RegisterProxy<ICore_Info>();
        RegisterProxy<ICore_Config>();
        RegisterProxy<ICore_Work>();
    });
}

ComPtr<ICore_Config> CoCore_Config::Create()
{
    return CreateService<ICore_Config>(CLASS_CoCore_Config);
}

ComPtr<ICore_Info> CoCore_Info::Create()
{
    return CreateService<ICore_Info>(CLASS_CoCore_Info);
}

ComPtr<ICore_Work> CoCore_Work::Create()
{
    return CreateService<ICore_Work>(CLASS_CoCore_Work);
}
