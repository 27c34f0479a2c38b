#pragma once
// Activation of services without COM: late-bound automation objects (methods
// called by name with variant arguments, by-reference ones written back), an
// in-process class registry, and creation by class identifier or ProgID.
//
// Resolution order for every creation: classes registered in this process
// first (tests, built-in servers), then the local-server resolver, a hook that
// the D-Bus transport installs. Without a resolver a class nobody registered
// is simply not registered (REGDB_E_CLASSNOTREG).
//
// Bus names handed to the resolver:
// - a ProgID is used as it stands ("OML_LogSystem.Service_Work"); only a ProgID
//   that is a valid D-Bus well-known name ever reaches the resolver;
// - a class identifier maps to "ZM.ClassId.C" followed by its 32 hexadecimal
//   digits in upper case, the groups joined by '_':
//   {5DBCA232-DF88-4197-85C8-18ABFDD3E40B} -> ZM.ClassId.C5DBCA232_DF88_4197_85C8_18ABFDD3E40B
#include "platform/Com.h"
#include "platform/ComPtr.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
inline constexpr HRESULT RPC_E_TIMEOUT = static_cast<HRESULT>(0x8001011Fu);
inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
inline constexpr HRESULT RPC_S_SERVER_UNAVAILABLE = static_cast<HRESULT>(0x800706BAu);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

// Where a class may be served from; the core asks for both (in-process or local).
inline constexpr std::uint32_t CLSCTX_INPROC_SERVER = 1;
inline constexpr std::uint32_t CLSCTX_LOCAL_SERVER = 4;
inline constexpr std::uint32_t CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

// The system's text for a status ("Class not registered"); ASCII, so it reads
// the same in every code page. Unknown statuses read "OLE error 8xxxxxxx".
std::string OleErrorText(HRESULT AStatus);

// A server (or the bus) that does not answer: RPC_E_TIMEOUT when a call left
// and its reply did not come in time, RPC_S_SERVER_UNAVAILABLE when the call
// was not sent because the server was found not answering.
constexpr bool IsServerStall(HRESULT AStatus)
{
    return AStatus == RPC_E_TIMEOUT || AStatus == RPC_S_SERVER_UNAVAILABLE;
}

// One user action against local servers (the start, a menu command), on the
// thread that opens it. What the local-server resolver learns during an
// action, that a server or the bus itself does not answer, holds until the
// action ends, so the rest of it fails at once instead of waiting again; the
// next action asks again. An inner scope joins the action already open.
class TServerActionScope {
public:
    TServerActionScope();
    ~TServerActionScope();

    TServerActionScope(const TServerActionScope&) = delete;
    TServerActionScope& operator=(const TServerActionScope&) = delete;

    // The calling thread's action, 0 outside any; never the same twice.
    static std::uint64_t Current();
};

// Failures of activation and of late-bound calls. what() is ASCII/UTF-8.
class EOleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EOleSysError : public EOleError {
public:
    // AMessage is the whole text; ATarget names the class as
    // "ClassID: {GUID}" or "ProgID: name".
    EOleSysError(HRESULT AErrorCode, const std::string& AMessage, std::string ATarget = {})
        : EOleError(AMessage), FErrorCode(AErrorCode), FTarget(std::move(ATarget)) {}
    HRESULT ErrorCode() const { return FErrorCode; }
    const std::string& Target() const { return FTarget; }

private:
    HRESULT FErrorCode;
    std::string FTarget;
};

// A value that does not convert to the type asked for.
class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TVarType : std::uint8_t { varEmpty, varInteger, varInt64, varDouble, varBoolean, varOleStr };

// One automation value: empty, 32- or 64-bit integer, double, Boolean or wide string.
class TVariant {
public:
    TVariant() = default;
    TVariant(bool AValue) : FValue(AValue) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char16_t> && !std::same_as<T, char>)
    TVariant(T AValue)
    {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>))
            FValue = static_cast<std::int32_t>(AValue);
        else
            FValue = static_cast<std::int64_t>(AValue);
    }
    TVariant(double AValue) : FValue(AValue) {}
    TVariant(std::u16string AValue) : FValue(std::move(AValue)) {}
    TVariant(std::u16string_view AValue) : FValue(std::u16string(AValue)) {}
    TVariant(const char16_t* AValue) : FValue(std::u16string(AValue)) {}
    // Narrow text would silently become a Boolean: widen it first.
    TVariant(const char*) = delete;

    TVarType VarType() const { return static_cast<TVarType>(FValue.index()); }
    bool IsEmpty() const { return VarType() == varEmpty; }

    // Strict conversions: integers widen (and narrow when the value fits),
    // integers read as doubles; nothing else converts. Otherwise empty.
    template <class T>
    std::optional<T> TryAs() const;
    // As TryAs, raising EVariantError ("Invalid variant type conversion").
    template <class T>
    T As() const;

    std::int32_t AsInteger() const { return As<std::int32_t>(); }
    std::int64_t AsInt64() const { return As<std::int64_t>(); }
    double AsDouble() const { return As<double>(); }
    bool AsBoolean() const { return As<bool>(); }
    std::u16string AsString() const { return As<std::u16string>(); }

    bool operator==(const TVariant&) const = default;

private:
    std::variant<std::monostate, std::int32_t, std::int64_t, double, bool, std::u16string> FValue;
};

// One argument of a late-bound call. The callee may change Value; only the
// arguments marked ByRef are written back to the caller.
struct TVariantArg {
    TVariant Value;
    bool ByRef = false;
};
// The arguments of one call, in order; the callee cannot add or drop any.
using TVariantArgs = std::span<TVariantArg>;

// The late-bound automation interface of a service object.
struct IAutomation : IUnknown {
    static constexpr GUID IID = GUID::Parse("{5A0C3F1E-7B2D-4E61-9C84-2D1F60A7B3C9}");
    // Calls the method AName (ASCII, matched without regard to case) with AArgs
    // in order; AResult, when given, receives the method's result. Statuses:
    // S_OK; DISP_E_UNKNOWNNAME, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH for a
    // call the object cannot take; the method's own failure status otherwise.
    // By-reference values are only meaningful after S_OK.
    virtual HRESULT Invoke(std::u16string_view AName, TVariantArgs AArgs, TVariant* AResult) = 0;
};

// Base of in-process automation objects: a table of methods by name. A method
// that throws EVariantError fails with DISP_E_TYPEMISMATCH, one that throws
// EOleSysError with its code, any other exception with E_UNEXPECTED.
class TAutoObject : public TInterfacedObject<IAutomation> {
public:
    using TMethod = std::function<TVariant(TVariantArgs AArgs)>;

    HRESULT Invoke(std::u16string_view AName, TVariantArgs AArgs, TVariant* AResult) final;

protected:
    // AArity is the exact number of arguments the method takes.
    void AddMethod(std::u16string AName, std::size_t AArity, TMethod AMethod);

private:
    struct TEntry {
        std::u16string Name;
        std::size_t Arity;
        TMethod Method;
    };
    std::vector<TEntry> FMethods;
};

// An argument of TOleObject::Call: a value, or a caller's variable passed by
// reference (ByRef), whose new value the call writes back.
class TAutoArg {
public:
    template <class T>
        requires std::constructible_from<TVariant, T>
    TAutoArg(T&& AValue) : FValue(std::forward<T>(AValue)) {}

    const TVariant& Value() const { return FValue; }
    bool IsByRef() const { return FTarget != nullptr; }
    // Stores AValue into the caller's variable when it fits its type; with
    // ACommit false only checks. False when it does not fit.
    bool WriteBack(const TVariant& AValue, bool ACommit) const { return FStore(FTarget, AValue, ACommit); }

    template <class T>
    friend TAutoArg ByRef(T& AVariable);

private:
    TAutoArg() = default;
    TVariant FValue;
    void* FTarget = nullptr;
    bool (*FStore)(void*, const TVariant&, bool) = nullptr;
};

// AVariable (std::int32_t, std::int64_t, double, bool, std::u16string or
// TVariant) passed by reference.
template <class T>
TAutoArg ByRef(T& AVariable)
{
    TAutoArg arg;
    arg.FValue = TVariant(AVariable);
    arg.FTarget = &AVariable;
    arg.FStore = [](void* ATarget, const TVariant& AValue, bool ACommit) {
        std::optional<T> value;
        if constexpr (std::same_as<T, TVariant>) value = AValue;
        else value = AValue.TryAs<T>();
        if (value && ACommit) *static_cast<T*>(ATarget) = std::move(*value);
        return value.has_value();
    };
    return arg;
}

// A late-bound reference to an automation object, or null. Copies share the
// object; assigning nullptr releases it.
class TOleObject {
public:
    TOleObject() = default;
    TOleObject(std::nullptr_t) {}
    // ATarget names the class in error texts ("ProgID: name" or "ClassID: {GUID}").
    TOleObject(ComPtr<IAutomation> AObject, std::string ATarget)
        : FObject(std::move(AObject)), FTarget(std::move(ATarget)) {}

    bool IsNull() const { return !FObject; }
    explicit operator bool() const { return !IsNull(); }
    IAutomation* get() const { return FObject.get(); }
    const std::string& Target() const { return FTarget; }

    // Calls AName with AArgs and answers its result. By-reference arguments are
    // written back only when the call succeeds, and all or none of them.
    // Raises EOleSysError on a failure status or when a written-back value does
    // not fit its variable, EOleError on a null reference.
    TVariant Call(std::u16string_view AName, std::initializer_list<TAutoArg> AArgs = {}) const;

private:
    ComPtr<IAutomation> FObject;
    std::string FTarget;
};

// Makes a new object of the registered class; an exception or a null answer
// is a failed creation.
using TClassFactory = std::function<ComPtr<IUnknown>()>;

// Registers AFactory under AClassId and/or AProgId (a null GUID or an empty
// ProgID leaves that key out; ProgIDs match without regard to ASCII case).
// The newest registration of a key wins. Answers a cookie for
// RevokeClassObject; raises std::invalid_argument without a key or a factory.
std::uint32_t RegisterClassObject(const GUID& AClassId, std::string AProgId, TClassFactory AFactory);
// False when ACookie names no registration.
bool RevokeClassObject(std::uint32_t ACookie);

// A registration for the length of a scope (tests, built-in servers).
class TClassRegistration {
public:
    TClassRegistration(const GUID& AClassId, std::string AProgId, TClassFactory AFactory)
        : FCookie(RegisterClassObject(AClassId, std::move(AProgId), std::move(AFactory))) {}
    ~TClassRegistration() { if (FCookie) RevokeClassObject(FCookie); }
    TClassRegistration(const TClassRegistration&) = delete;
    TClassRegistration& operator=(const TClassRegistration&) = delete;

private:
    std::uint32_t FCookie;
};

// What the local-server resolver is asked for: a class identifier (null when
// asked by ProgID), the ProgID (empty when asked by class identifier), and the
// bus name both map to.
struct TLocalServerRequest {
    GUID ClassId;
    std::string ProgId;
    std::string BusName;
};
// Answers S_OK with an object, REGDB_E_CLASSNOTREG when nobody serves the name,
// or another failure status. May throw: that is a failed creation.
using TLocalServerResolver = std::function<HRESULT(const TLocalServerRequest& ARequest, ComPtr<IUnknown>& AObject)>;
// Installs the resolver (an empty function removes it); answers the previous one.
TLocalServerResolver SetLocalServerResolver(TLocalServerResolver AResolver);

// Early-bound interfaces of local servers. A local server speaks only the
// late-bound form; a client that asks one of its objects for an early-bound
// interface gets a proxy that turns each method into a late-bound call. The
// module that declares an interface registers its proxy class here, as a
// registered type library does for COM's marshaler; the transport looks it up
// by interface identifier and binds the proxy to the server's interface.
struct TInterfaceProxyClass {
    // The interface's name on the transport ("ZM.Core.ICore_Work"): the server
    // must offer it, or the interface is refused (E_NOINTERFACE).
    std::string RemoteName;
    // Makes the proxy over ABound, whose Invoke calls the methods of
    // RemoteName. The proxy answers AIid and IUnknown.
    std::function<ComPtr<IUnknown>(ComPtr<IAutomation> ABound)> Create;
};
// Registers AClass for AIid; the newest registration wins. Raises
// std::invalid_argument without a remote name or a factory.
void RegisterInterfaceProxy(const GUID& AIid, TInterfaceProxyClass AClass);
// The proxy class of AIid, or empty when nobody registered one.
std::optional<TInterfaceProxyClass> FindInterfaceProxy(const GUID& AIid);

// The bus name of a class identifier (rule above).
std::string ClassIdToBusName(const GUID& AClassId);
// True for a valid D-Bus well-known name: two or more dot-separated elements of
// [A-Za-z0-9_-], none empty or starting with a digit, at most 255 characters.
bool IsValidBusName(std::string_view AName);

// Creates an object of AClassId from the sources AClsContext allows and asks it
// for AIid. Statuses: S_OK; REGDB_E_CLASSNOTREG when nobody serves the class;
// CO_E_SERVER_EXEC_FAILURE when a factory answers null; E_NOINTERFACE; E_POINTER;
// E_UNEXPECTED when a factory throws; a resolver's own status.
HRESULT CoCreateInstance(const GUID& AClassId, const GUID& AIid, void** AObject,
                         std::uint32_t AClsContext = CLSCTX_SERVER) noexcept;
// The same by ProgID, in-process or local server. A ProgID that no in-process
// registration holds and that is no valid bus name gives CO_E_CLASSSTRING.
HRESULT CoCreateInstanceByProgID(std::string_view AProgId, const GUID& AIid, void** AObject) noexcept;

// Raising forms. The message is the system's text, ", ClassID: " and the class
// identifier in braces, or ", ProgID: " and the ProgID.
ComPtr<IUnknown> CreateComObject(const GUID& AClassId);
TOleObject CreateOleObject(std::string_view AProgId);

// Raises EOleSysError for a failure status; AContext is appended to the text.
void OleCheck(HRESULT AStatus, std::string_view AContext = {});

// --- TVariant conversions ---------------------------------------------------

template <class T>
std::optional<T> TVariant::TryAs() const
{
    const auto* i32 = std::get_if<std::int32_t>(&FValue);
    const auto* i64 = std::get_if<std::int64_t>(&FValue);
    if constexpr (std::same_as<T, std::int32_t>) {
        if (i32) return *i32;
        if (i64 && *i64 >= INT32_MIN && *i64 <= INT32_MAX) return static_cast<std::int32_t>(*i64);
    } else if constexpr (std::same_as<T, std::int64_t>) {
        if (i32) return *i32;
        if (i64) return *i64;
    } else if constexpr (std::same_as<T, double>) {
        if (i32) return *i32;
        if (i64) return static_cast<double>(*i64);
        if (const auto* d = std::get_if<double>(&FValue)) return *d;
    } else if constexpr (std::same_as<T, bool>) {
        if (const auto* b = std::get_if<bool>(&FValue)) return *b;
    } else if constexpr (std::same_as<T, std::u16string>) {
        if (const auto* s = std::get_if<std::u16string>(&FValue)) return *s;
    } else {
        static_assert(sizeof(T) == 0, "no automation type");
    }
    return std::nullopt;
}

template <class T>
T TVariant::As() const
{
    if (auto value = TryAs<T>()) return std::move(*value);
    throw EVariantError("Invalid variant type conversion");
}
