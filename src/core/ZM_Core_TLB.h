#pragma once
// The core's interface declarations: its type library, the four interfaces of
// its services and the creator classes that connect to them.
//
// The core is a server outside this program. In this process its classes are
// either registered in-process (tests, built-in servers) or served by a local
// server, which speaks only the late-bound form: the client then holds a proxy
// per interface (registered here before the first creation) that turns each
// early-bound method into a late-bound call of the same name on the D-Bus
// interface named by the interface's RemoteName.
#include "core/TypeLib.h"
#include "platform/Activation.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"

#include <cstdint>
#include <string>
#include <type_traits>

// The type library ZM_Core_TLB, version 0.1, shipped as the interface
// description ZM.Core.xml.
inline constexpr GUID LIBID_ZM_Core = GUID::Parse("{D0B9FDBE-3D5A-46E2-ADD2-1541630890DE}");
inline constexpr std::uint16_t ZM_CoreMajorVersion = 0;
inline constexpr std::uint16_t ZM_CoreMinorVersion = 1;
inline constexpr TRegTypeLib ZM_Core_TLB{LIBID_ZM_Core, ZM_CoreMajorVersion, ZM_CoreMinorVersion, "ZM.Core.xml"};

// Methods that this program never calls are not declared: only RegisterModule
// is, in its designed place, the first method after the automation ones.
struct IService_Common : IAutomation {
    using Inherited = IAutomation;
    static constexpr GUID IID = GUID::Parse("{676B4259-3028-4D31-995C-17DBF000E4FA}");
    static constexpr const char* RemoteName = "ZM.Core.IService_Common";
    // Announces the module AId named AName. A status: negative is a failure,
    // which the caller turns into an error.
    virtual HRESULT RegisterModule(std::int32_t AId, const std::u16string& AName) = 0;
};

struct ICore_Info : IService_Common {
    using Inherited = IService_Common;
    static constexpr GUID IID = GUID::Parse("{143BA1BB-9025-4602-981D-F8410D635847}");
    static constexpr const char* RemoteName = "ZM.Core.ICore_Info";
};

struct ICore_Config : ICore_Info {
    using Inherited = ICore_Info;
    static constexpr GUID IID = GUID::Parse("{CB8C67C3-30E5-41FA-846D-78F93654B3B4}");
    static constexpr const char* RemoteName = "ZM.Core.ICore_Config";
};

struct ICore_Work : ICore_Info {
    using Inherited = ICore_Info;
    static constexpr GUID IID = GUID::Parse("{CBFE3A56-D412-421B-AAD7-FDEF2C0DF3EF}");
    static constexpr const char* RemoteName = "ZM.Core.ICore_Work";
};

inline constexpr GUID CLASS_CoCore_Config = GUID::Parse("{5DBCA232-DF88-4197-85C8-18ABFDD3E40B}");
inline constexpr GUID CLASS_CoCore_Info = GUID::Parse("{D996B673-A148-4647-BBB6-1EEA8CA3A90A}");
inline constexpr GUID CLASS_CoCore_Work = GUID::Parse("{7BC91E1E-FAF1-4929-B66E-464B00498A31}");

// The interface pointer of AObject for AIid when AIid is I or one of its
// bases (IAutomation and IUnknown included); nullptr otherwise. Not counted.
template <class I>
void* CoreInterface(I* AObject, const GUID& AIid)
{
    if (AIid == I::IID) return AObject;
    if constexpr (std::is_same_v<I, IAutomation>)
        return AIid == IUnknown::IID ? static_cast<IUnknown*>(AObject) : nullptr;
    else
        return CoreInterface<typename I::Inherited>(AObject, AIid);
}

// Base of objects implementing a core interface: answers I and its bases.
template <class I>
class TCoreObject : public TInterfacedObject<I> {
protected:
    void* GetInterface(const GUID& AIid) override { return CoreInterface<I>(this, AIid); }
};

// Registers the proxies of the four interfaces for local servers. Runs once;
// every creator calls it before it creates.
void RegisterCoreInterfaceProxies();

// The creators: each makes an object of its class, in-process or by a local
// server (context 5), and asks it for its service's interface. A failure to
// create raises EOleSysError with the system's text, ", ClassID: " and the
// class identifier; an object without the interface raises the same form
// with E_NOINTERFACE.
class CoCore_Config {
public:
    static ComPtr<ICore_Config> Create();
};

class CoCore_Info {
public:
    static ComPtr<ICore_Info> Create();
};

class CoCore_Work {
public:
    static ComPtr<ICore_Work> Create();
};
