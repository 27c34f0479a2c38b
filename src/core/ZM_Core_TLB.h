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
#include "coretlb/CoreTypeLibrary.h"
#include "platform/Activation.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"

#include <cstdint>
#include <string>
#include <type_traits>

// The type library ZM_Core_TLB, version 0.1, shipped as the interface
// description ZM.Core.xml.
inline constexpr GUID LIBID_ZM_Core = kCoreTypeLibrary.LibId;
inline constexpr std::uint16_t ZM_CoreMajorVersion = kCoreTypeLibrary.MajorVersion;
inline constexpr std::uint16_t ZM_CoreMinorVersion = kCoreTypeLibrary.MinorVersion;
inline constexpr TRegTypeLib ZM_Core_TLB{LIBID_ZM_Core, ZM_CoreMajorVersion, ZM_CoreMinorVersion,
                                         kCoreTypeLibrary.DescriptionFile};

// Methods that this program never calls are not declared: only RegisterModule
// is, in its designed place, the first method after the automation ones.
struct IService_Common : IAutomation {
    using Inherited = IAutomation;
    static constexpr GUID IID = kIService_Common.Iid;
    static constexpr const char* RemoteName = kIService_Common.RemoteName;
    // Announces the module AId named AName. A status: negative is a failure,
    // which the caller turns into an error.
    virtual HRESULT RegisterModule(std::int32_t AId, const std::u16string& AName) = 0;
};

struct ICore_Info : IService_Common {
    using Inherited = IService_Common;
    static constexpr GUID IID = kICore_Info.Iid;
    static constexpr const char* RemoteName = kICore_Info.RemoteName;
};

struct ICore_Config : ICore_Info {
    using Inherited = ICore_Info;
    static constexpr GUID IID = kICore_Config.Iid;
    static constexpr const char* RemoteName = kICore_Config.RemoteName;
};

struct ICore_Work : ICore_Info {
    using Inherited = ICore_Info;
    static constexpr GUID IID = kICore_Work.Iid;
    static constexpr const char* RemoteName = kICore_Work.RemoteName;
};

inline constexpr GUID CLASS_CoCore_Config = kCoCore_Config.ClassId;
inline constexpr GUID CLASS_CoCore_Info = kCoCore_Info.ClassId;
inline constexpr GUID CLASS_CoCore_Work = kCoCore_Work.ClassId;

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
