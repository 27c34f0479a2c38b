/*
 * Stores the frame's fields and gives them out twice: through plain C++ accessors and through
 * interface calls that return an HRESULT and write through a pointer. Setters and Clear end in
 * Changed, which takes a new stamp from one program-wide counter, so a holder can compare stamps
 * to notice a change. Load and Dispose are fixed sequences around the virtual DoLoad and Done.
 */
#include "frames/aiFreim.h"

#include "platform/AnsiText.h"
#include "platform/NeverRaises.h"

#include <atomic>
#include <string>

namespace {

// Starts at 1, so 0 is never a frame's stamp.
std::atomic<std::uint64_t> gLastChangeStamp{0};

// fetch_add gives the value before the addition, hence the extra 1: the first stamp is 1, the next
// 2. Relaxed order is enough because the stamps only have to differ and guard no other data.
std::uint64_t NextChangeStamp()
{
    return gLastChangeStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::u16string DecimalText(std::int64_t AValue)
{
    // Digits and the minus sign are ASCII, so widening char by char is right: -42 gives u"-42".
    const std::string digits = std::to_string(AValue);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

TAIFreim::TAIFreim(ComPtr<IAISource> ASource, std::int64_t AId)
    : FChangeStamp(NextChangeStamp()), FId(AId), FSource(std::move(ASource))
{
}

void TAIFreim::Changed()
{
    FChangeStamp = NextChangeStamp();
}

TAIFreim::~TAIFreim() = default;

bool TAIFreim::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                   const TParams& AParams) noexcept
{
    return NeverRaises(
        [&] {
            // A copy, so a handler that replaces OnLog does not end itself mid-call.
            const TAddToLog handler = OnLog;
            return handler ? handler(AGroup, AType, AStrMsg, AParams) : false;
        },
        false);
}

// Null is stored before the guarded part, so a failure leaves no old pointer with the caller.
// Detach hands over a counted reference that the caller must release; without connects the result
// stays null.
HRESULT TAIFreim::GetConnects(IUnknown** AResult)
{
    if (!AResult) return E_POINTER;
    *AResult = nullptr;
    return ComGuard([&] {
        if (FConnects) *AResult = FConnects->AsUnknown().Detach();
    });
}

HRESULT TAIFreim::GetData(IAIData** AResult)
{
    if (!AResult) return E_POINTER;
    *AResult = nullptr;
    return ComGuard([&] { *AResult = ComPtr<IAIData>(FData).Detach(); });
}

HRESULT TAIFreim::GetDateTimeCreate(TDateTime* AResult)
{
    if (!AResult) return E_POINTER;
    return ComGuard([&] { *AResult = FDateTimeCreate; });
}

HRESULT TAIFreim::GetId(std::u16string* AResult)
{
    if (!AResult) return E_POINTER;
    AResult->clear();
    return ComGuard([&] { *AResult = DecimalText(FId); });
}

HRESULT TAIFreim::GetType(std::int64_t* AResult)
{
    if (!AResult) return E_POINTER;
    return ComGuard([&] { *AResult = FType; });
}

HRESULT TAIFreim::GetSource(IAISource** AResult)
{
    if (!AResult) return E_POINTER;
    *AResult = nullptr;
    return ComGuard([&] { *AResult = ComPtr<IAISource>(FSource).Detach(); });
}

HRESULT TAIFreim::SetValues(std::int64_t AId, std::int64_t AType, TDateTime ADateTimeCreate,
                            const TAIValuesExtra&, WordBool* AResult)
{
    if (!AResult) return E_POINTER;
    return ComGuard([&] {
        FId = AId;
        FType = AType;
        FDateTimeCreate = ADateTimeCreate;
        Changed();
        *AResult = wbTrue;
    });
}

HRESULT TAIFreim::SetDateTimeCreate(TDateTime AValue)
{
    return ComGuard([&] {
        FDateTimeCreate = AValue;
        Changed();
    });
}

HRESULT TAIFreim::SetType(std::int64_t AValue)
{
    return ComGuard([&] {
        FType = AValue;
        Changed();
    });
}

HRESULT TAIFreim::SetSource(IAISource* AValue)
{
    // The new reference is taken before the old one goes, so setting the
    // same source again is safe.
    return ComGuard([&] {
        FSource = ComPtr<IAISource>(AValue);
        Changed();
    });
}

bool TAIFreim::Clear()
{
    FConnects.reset();
    FData = nullptr;
    FDateTimeCreate = 0;
    FId = 0;
    FLoaded = false;
    FSource = nullptr;
    FType = 0;
    Changed();
    return true;
}

bool TAIFreim::Unload()
{
    if (!FSource) {
        FConnects.reset();
        FData = nullptr;
    }
    FLoaded = false;
    Clear();
    return true;
}

void TAIFreim::Dispose()
{
    // Done runs first so that an override can still use the source, data and connects. Identifier,
    // type and stamp stay as they are.
    Done();
    FConnects.reset();
    FData = nullptr;
    FSource = nullptr;
}

bool TAIFreim::Load()
{
    if (FLoaded) return true;
    // Set before DoLoad so a DoLoad that asks for Load again does not recurse.
    FLoaded = true;
    bool loaded = false;
    try {
        loaded = DoLoad();
    } catch (...) {
        // Without this reset a throwing DoLoad would leave the frame marked as loaded, and the
        // next Load would return true without trying.
        FLoaded = false;
        throw;
    }
    if (!loaded) FLoaded = false;
    return loaded;
}

bool TAIFreim::Execute()
{
    Log(lgGeneral, ltError, WideToAnsi(u"Функция \"%s\" не переопределена"), {});
    return false;
}

std::u16string XmlElement(std::u16string_view AKey, std::u16string_view AValue)
{
    std::u16string result;
    // The 5 counts the brackets and the slash: key Name with value Ann takes 8 + 3 + 5 = 16
    // characters.
    result.reserve(2 * AKey.size() + AValue.size() + 5);
    result.append(u"<").append(AKey).append(u">").append(AValue);
    result.append(u"</").append(AKey).append(u">");
    return result;
}
