/*
 * Creates objects by class identifier or by ProgID and hands out the interface asked for.
 * Factories registered in this process are tried first, then a replaceable resolver for local
 * servers. Both ways run inside Activate, which keeps the out slot consistent with the status;
 * CreateComObject and CreateOleObject turn a failing status into an exception. The objects' side
 * of a call by name is TAutoObject::Invoke, the caller's side TOleObject::Call. The class table
 * and the interface proxy table are process-wide, each behind its own mutex, and a registration
 * must precede the lookup that needs it.
 */
#include "platform/Activation.h"

#include "platform/AnsiText.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// Folds A to Z and compares everything else exactly, whatever the locale: "Open" equals "OPEN",
// but Cyrillic letters differing in case do not match.
bool SameAsciiText(std::u16string_view A, std::u16string_view B)
{
    if (A.size() != B.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (std::size_t i = 0; i < A.size(); ++i)
        if (lower(A[i]) != lower(B[i])) return false;
    return true;
}

bool SameAsciiText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < A.size(); ++i)
        if (lower(A[i]) != lower(B[i])) return false;
    return true;
}

std::string ClassIdTarget(const GUID& AClassId) { return "ClassID: " + AClassId.ToString(); }
std::string ProgIdTarget(std::string_view AProgId) { return "ProgID: " + std::string(AProgId); }

// The in-process registrations, newest last. Factories run outside the lock,
// so a factory may itself create or register classes.
class TClassTable {
public:
    // Built on first use, so a registration made during static initialisation of another source
    // file finds the table ready.
    static TClassTable& Instance()
    {
        static TClassTable table;
        return table;
    }

    // Cookies count up from 1, so a caller may keep 0 for "not registered" until the counter
    // wraps. Duplicates are accepted: the newer entry hides the older one until it is removed.
    std::uint32_t Add(const GUID& AClassId, std::string AProgId, TClassFactory AFactory)
    {
        std::lock_guard lock(FMutex);
        const std::uint32_t cookie = ++FLastCookie;
        FEntries.push_back({cookie, AClassId, std::move(AProgId), std::move(AFactory)});
        return cookie;
    }

    bool Remove(std::uint32_t ACookie)
    {
        std::lock_guard lock(FMutex);
        for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
            if (it->Cookie == ACookie) {
                FEntries.erase(it);
                return true;
            }
        return false;
    }

    // Searches from the newest entry and returns a copy of the factory, which stays callable after
    // the lock is released even if its entry is removed meanwhile. With one class registered under
    // cookies 1 and 2, cookie 2 answers; once that is removed, 1 answers again. AMatch runs under
    // the lock, so it must not call back into this table: the mutex is not recursive.
    template <class Match>
    TClassFactory Find(Match AMatch)
    {
        std::lock_guard lock(FMutex);
        for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
            if (AMatch(*it)) return it->Factory;
        return {};
    }

    // Hands back the previous resolver, so a caller can put it back later.
    TLocalServerResolver SwapResolver(TLocalServerResolver AResolver)
    {
        std::lock_guard lock(FMutex);
        std::swap(FResolver, AResolver);
        return AResolver;
    }

    TLocalServerResolver Resolver()
    {
        std::lock_guard lock(FMutex);
        return FResolver;
    }

    struct TEntry {
        std::uint32_t Cookie;
        GUID ClassId;
        std::string ProgId;
        TClassFactory Factory;
    };

private:
    std::mutex FMutex;
    std::vector<TEntry> FEntries;
    std::uint32_t FLastCookie = 0;
    TLocalServerResolver FResolver;
};

// An empty AUnknown means the factory or resolver produced nothing, which becomes a failure status
// here instead of a call through a null pointer.
HRESULT AskFor(ComPtr<IUnknown> AUnknown, const GUID& AIid, void** AObject)
{
    if (!AUnknown) return CO_E_SERVER_EXEC_FAILURE;
    return AUnknown->QueryInterface(AIid, AObject);
}

HRESULT FromFactory(const TClassFactory& AFactory, const GUID& AIid, void** AObject)
{
    return AskFor(AFactory(), AIid, AObject);
}

// The resolver is copied out and called without the lock, so it may itself use the class table.
// With no resolver set the answer is the same as for an unknown class.
HRESULT FromLocalServer(const TLocalServerRequest& ARequest, const GUID& AIid, void** AObject)
{
    const TLocalServerResolver resolver = TClassTable::Instance().Resolver();
    if (!resolver) return REGDB_E_CLASSNOTREG;
    ComPtr<IUnknown> unknown;
    const HRESULT status = resolver(ARequest, unknown);
    if (Failed(status)) return status;
    return AskFor(std::move(unknown), AIid, AObject);
}

// A failure never leaves a stale pointer in the out slot.
template <class Create>
HRESULT Activate(void** AObject, Create ACreate) noexcept
{
    // Checked before the slot is cleared, since clearing it writes through the pointer.
    if (!AObject) return E_POINTER;
    *AObject = nullptr;
    // Factories and resolvers are arbitrary callables and this function is noexcept, so an
    // exception getting past ComGuard would end the program.
    const HRESULT status = ComGuard([&] { return ACreate(); });
    // The creation may have written the slot before it failed.
    if (Failed(status)) *AObject = nullptr;
    return status;
}

} // namespace

std::string OleErrorText(HRESULT AStatus)
{
    switch (AStatus) {
    case S_OK: return "The operation completed successfully";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_FAIL: return "Unspecified error";
    case E_UNEXPECTED: return "Catastrophic failure";
    case E_INVALIDARG: return "The parameter is incorrect";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case CO_E_CLASSSTRING: return "Invalid class string";
    case CO_E_SERVER_EXEC_FAILURE: return "Server execution failed";
    case RPC_E_TIMEOUT: return "This operation returned because the timeout period expired";
    case RPC_E_DISCONNECTED: return "The object invoked has disconnected from its clients";
    case RPC_S_SERVER_UNAVAILABLE: return "The RPC server is unavailable";
    case E_ACCESSDENIED: return "Access is denied";
    case E_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation";
    case DISP_E_UNKNOWNNAME: return "Unknown name";
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters";
    default: {
        // The longest text is 10 characters, 8 hex digits and the terminator, 19 in all. The cast
        // makes a negative status print as its bit pattern, so -1 gives "OLE error FFFFFFFF".
        char text[32];
        std::snprintf(text, sizeof text, "OLE error %08X", static_cast<unsigned>(AStatus));
        return text;
    }
    }
}

// --- TServerActionScope ----------------------------------------------------------

namespace {

// The counter is shared by all threads, so numbers differ between them; the current number and the
// nesting depth belong to one thread. A scope must therefore end on the thread that began it.
std::atomic<std::uint64_t> gLastServerAction{0};
thread_local std::uint64_t tServerAction = 0;
thread_local int tServerActionDepth = 0;

} // namespace

TServerActionScope::TServerActionScope()
{
    // The outermost scope alone draws a number. If it draws 7, a nested scope also reads 7, and
    // leaving the nested one keeps 7; after the outer one ends Current answers 0, and the next
    // outermost scope draws a higher number.
    if (tServerActionDepth++ == 0) tServerAction = ++gLastServerAction;
}

TServerActionScope::~TServerActionScope()
{
    if (--tServerActionDepth == 0) tServerAction = 0;
}

std::uint64_t TServerActionScope::Current()
{
    return tServerAction;
}

// AContext is appended without a separator, so the caller supplies its own, such as a leading
// comma and blank.
void OleCheck(HRESULT AStatus, std::string_view AContext)
{
    if (Failed(AStatus)) throw EOleSysError(AStatus, OleErrorText(AStatus) + std::string(AContext));
}

// --- TAutoObject ---------------------------------------------------------------

void TAutoObject::AddMethod(std::u16string AName, std::size_t AArity, TMethod AMethod)
{
    FMethods.push_back({std::move(AName), AArity, std::move(AMethod)});
}

HRESULT TAutoObject::Invoke(std::u16string_view AName, TVariantArgs AArgs, TVariant* AResult)
{
    return ComGuard([&]() -> HRESULT {
        // The first entry with the name decides, whatever its arity: a second entry of the same
        // name is never reached, so methods cannot be overloaded by argument count.
        for (const TEntry& entry : FMethods) {
            if (!SameAsciiText(entry.Name, AName)) continue;
            if (entry.Arity != AArgs.size()) return DISP_E_BADPARAMCOUNT;
            try {
                TVariant result = entry.Method(AArgs);
                // Assigned after the method has returned, so a method that throws leaves the
                // caller's result as it was. AResult may be null when the result is not wanted.
                if (AResult) *AResult = std::move(result);
                return S_OK;
            } catch (const EVariantError&) {
                return DISP_E_TYPEMISMATCH;
            } catch (const EOleSysError& error) {
                // An exception carrying a success code must not be reported as success, so it
                // becomes E_UNEXPECTED.
                return Failed(error.ErrorCode()) ? error.ErrorCode() : E_UNEXPECTED;
            }
        }
        return DISP_E_UNKNOWNNAME;
    });
}

// --- TOleObject ----------------------------------------------------------------

TVariant TOleObject::Call(std::u16string_view AName, std::initializer_list<TAutoArg> AArgs) const
{
    if (!FObject)
        throw EOleError("Invalid variant operation: method " + WideToUtf8(AName) +
                        " called on an empty object reference");
    // Throws on every path, so the code after a call to it runs just when nothing failed.
    auto fail = [&](HRESULT AStatus) {
        throw EOleSysError(AStatus, OleErrorText(AStatus) + " (method " + WideToUtf8(AName) + "), " + FTarget,
                           FTarget);
    };

    // The call works on these values, not on the caller's variables; by-reference ones are copied
    // back further down, once the call has succeeded.
    std::vector<TVariantArg> args;
    args.reserve(AArgs.size());
    for (const TAutoArg& arg : AArgs) args.push_back({arg.Value(), arg.IsByRef()});
    TVariant result;
    const HRESULT status = FObject->Invoke(AName, args, &result);
    if (Failed(status)) fail(status);

    // All by-reference values must fit before any variable changes.
    for (bool commit : {false, true}) {
        // The first pass tests and the second writes. If the second of two by-reference arguments
        // does not fit, the first pass throws and the first variable keeps its old value.
        std::size_t i = 0;
        for (const TAutoArg& arg : AArgs) {
            if (arg.IsByRef() && !arg.WriteBack(args[i].Value, commit)) fail(DISP_E_TYPEMISMATCH);
            // Counts by-value arguments too, keeping args[i] in step with arg.
            ++i;
        }
    }
    return result;
}

// --- Registry and activation ----------------------------------------------------

std::uint32_t RegisterClassObject(const GUID& AClassId, std::string AProgId, TClassFactory AFactory)
{
    // One key is enough. An entry without a class identifier is skipped by CoCreateInstance and
    // can be reached by its ProgID alone.
    if (AClassId.IsNull() && AProgId.empty())
        throw std::invalid_argument("a class registration needs a class identifier or a ProgID");
    // Find answers an empty factory for "not found", so a stored empty one could not be told apart
    // from a missing class.
    if (!AFactory) throw std::invalid_argument("a class registration needs a factory");
    return TClassTable::Instance().Add(AClassId, std::move(AProgId), std::move(AFactory));
}

// False for a cookie that is unknown or already revoked. A creation that has already copied the
// factory still runs it.
bool RevokeClassObject(std::uint32_t ACookie) { return TClassTable::Instance().Remove(ACookie); }

TLocalServerResolver SetLocalServerResolver(TLocalServerResolver AResolver)
{
    return TClassTable::Instance().SwapResolver(std::move(AResolver));
}

namespace {

// Maps an interface identifier to its proxy class. Entries are not removed, and a later one for
// the same interface hides the earlier.
class TProxyTable {
public:
    static TProxyTable& Instance()
    {
        static TProxyTable table;
        return table;
    }

    void Add(const GUID& AIid, TInterfaceProxyClass AClass)
    {
        std::lock_guard lock(FMutex);
        FEntries.push_back({AIid, std::move(AClass)});
    }

    // Returns a copy, since a later Add may move the stored entries.
    std::optional<TInterfaceProxyClass> Find(const GUID& AIid)
    {
        std::lock_guard lock(FMutex);
        for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
            if (it->first == AIid) return it->second;
        return std::nullopt;
    }

private:
    std::mutex FMutex;
    std::vector<std::pair<GUID, TInterfaceProxyClass>> FEntries;
};

} // namespace

void RegisterInterfaceProxy(const GUID& AIid, TInterfaceProxyClass AClass)
{
    if (AClass.RemoteName.empty()) throw std::invalid_argument("an interface proxy needs the remote interface name");
    if (!AClass.Create) throw std::invalid_argument("an interface proxy needs a factory");
    TProxyTable::Instance().Add(AIid, std::move(AClass));
}

std::optional<TInterfaceProxyClass> FindInterfaceProxy(const GUID& AIid)
{
    return TProxyTable::Instance().Find(AIid);
}

// The C before the digits keeps the last element from starting with a digit, which IsValidBusName
// refuses. Fields have fixed widths, so the name is 48 characters plus the terminator, and a first
// field of 1 prints as C00000001.
std::string ClassIdToBusName(const GUID& AClassId)
{
    char text[64];
    std::snprintf(text, sizeof text, "ZM.ClassId.C%08X_%04X_%04X_%02X%02X_%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(AClassId.Data1), AClassId.Data2, AClassId.Data3, AClassId.Data4[0],
                  AClassId.Data4[1], AClassId.Data4[2], AClassId.Data4[3], AClassId.Data4[4], AClassId.Data4[5],
                  AClassId.Data4[6], AClassId.Data4[7]);
    return text;
}

bool IsValidBusName(std::string_view AName)
{
    if (AName.empty() || AName.size() > 255) return false;
    std::size_t elements = 0;
    std::size_t start = 0;
    // The <= lets a trailing dot count as an empty element: in "a.b." the third round starts at 4,
    // the size, and fails. In "a.b" start becomes 4 past a size of 3, and the loop ends with two
    // elements.
    while (start <= AName.size()) {
        std::size_t end = AName.find('.', start);
        if (end == std::string_view::npos) end = AName.size();
        const std::string_view element = AName.substr(start, end - start);
        if (element.empty() || (element.front() >= '0' && element.front() <= '9')) return false;
        for (char c : element) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '_' || c == '-';
            if (!ok) return false;
        }
        ++elements;
        start = end + 1;
    }
    return elements >= 2;
}

HRESULT CoCreateInstance(const GUID& AClassId, const GUID& AIid, void** AObject, std::uint32_t AClsContext) noexcept
{
    return Activate(AObject, [&]() -> HRESULT {
        if (AClsContext & CLSCTX_INPROC_SERVER) {
            const TClassFactory factory = TClassTable::Instance().Find(
                [&](const TClassTable::TEntry& AEntry) { return !AEntry.ClassId.IsNull() && AEntry.ClassId == AClassId; });
            // A factory that is found has the final word: if it fails, the local server is not
            // tried.
            if (factory) return FromFactory(factory, AIid, AObject);
        }
        if (AClsContext & CLSCTX_LOCAL_SERVER)
            return FromLocalServer({AClassId, {}, ClassIdToBusName(AClassId)}, AIid, AObject);
        return REGDB_E_CLASSNOTREG;
    });
}

HRESULT CoCreateInstanceByProgID(std::string_view AProgId, const GUID& AIid, void** AObject) noexcept
{
    return Activate(AObject, [&]() -> HRESULT {
        // Entries registered by class identifier alone may hold an empty ProgID, which an empty
        // name would match.
        if (AProgId.empty()) return CO_E_CLASSSTRING;
        const TClassFactory factory = TClassTable::Instance().Find(
            [&](const TClassTable::TEntry& AEntry) { return SameAsciiText(AEntry.ProgId, AProgId); });
        if (factory) return FromFactory(factory, AIid, AObject);
        // Checked after the in-process search, because the name has to be a valid bus name only
        // when it is used as one; a registered ProgID may have any form.
        if (!IsValidBusName(AProgId)) return CO_E_CLASSSTRING;
        const std::string progId(AProgId);
        return FromLocalServer({GUID{}, progId, progId}, AIid, AObject);
    });
}

ComPtr<IUnknown> CreateComObject(const GUID& AClassId)
{
    ComPtr<IUnknown> object;
    const HRESULT status = CoCreateInstance(AClassId, IUnknown::IID, reinterpret_cast<void**>(object.put()));
    if (Failed(status))
        throw EOleSysError(status, OleErrorText(status) + ", " + ClassIdTarget(AClassId), ClassIdTarget(AClassId));
    return object;
}

TOleObject CreateOleObject(std::string_view AProgId)
{
    ComPtr<IAutomation> object;
    const HRESULT status = CoCreateInstanceByProgID(AProgId, IAutomation::IID, reinterpret_cast<void**>(object.put()));
    // Built before the check because both outcomes need it: the exception carries it, and the
    // returned object adds it to the message of each failed call.
    const std::string target = ProgIdTarget(AProgId);
    if (Failed(status)) throw EOleSysError(status, OleErrorText(status) + ", " + target, target);
    return TOleObject(std::move(object), target);
}
