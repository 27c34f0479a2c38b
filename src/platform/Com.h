#pragma once
// COM-style objects without COM: GUIDs, HRESULT statuses, IUnknown, a
// reference-counted object base and one guard for every interface boundary.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0, Data3 = 0;
    std::uint8_t Data4[8] = {};

    bool operator==(const GUID&) const = default;

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); usable in
    // constant expressions. A malformed text is a compile error there and
    // throws EConvertError at run time.
    static constexpr GUID Parse(std::string_view AText);
    std::string ToString() const; // upper case, with braces
    bool IsNull() const { return *this == GUID{}; }
};

#include "platform/ComGuid.inl"

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr bool Succeeded(HRESULT AStatus) { return AStatus >= 0; }
inline constexpr bool Failed(HRESULT AStatus) { return AStatus < 0; }

// Booleans on interfaces are 16-bit: 0 false, -1 true (any non-zero reads true).
using WordBool = std::int16_t;
inline constexpr WordBool wbFalse = 0;
inline constexpr WordBool wbTrue = -1;
inline constexpr WordBool ToWordBool(bool AValue) { return AValue ? wbTrue : wbFalse; }

struct IUnknown {
    static constexpr GUID IID = GUID::Parse("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(const GUID& AIid, void** AObject) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Runs AAction and turns any exception that escapes it into E_UNEXPECTED.
// AAction may return an HRESULT or nothing (S_OK).
template <class F>
HRESULT ComGuard(F&& AAction) noexcept
{
    try {
        if constexpr (std::is_same_v<decltype(AAction()), void>) {
            AAction();
            return S_OK;
        } else {
            return AAction();
        }
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Reference-counted object implementing the interfaces I... (each derived from
// IUnknown, each with a static IID). A new object has a count of 0; the release
// of the last reference destroys it. QueryInterface answers IUnknown and each of
// I...; a class that adds an interface overrides GetInterface.
template <class... I>
class TInterfacedObject : public I... {
public:
    HRESULT QueryInterface(const GUID& AIid, void** AObject) override
    {
        if (!AObject) return E_POINTER;
        *AObject = GetInterface(AIid);
        if (!*AObject) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++FRefCount; }
    std::uint32_t Release() override
    {
        const std::uint32_t count = --FRefCount;
        if (count == 0) delete this;
        return count;
    }
    std::uint32_t RefCount() const { return FRefCount.load(); }

    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;

protected:
    TInterfacedObject() = default;
    virtual ~TInterfacedObject() = default;

    // The interface pointer for AIid, or nullptr. Not counted.
    virtual void* GetInterface(const GUID& AIid)
    {
        void* found = nullptr;
        if (AIid == IUnknown::IID) found = FirstUnknown<I...>();
        ((found == nullptr && AIid == I::IID ? (found = static_cast<I*>(this)) : nullptr), ...);
        return found;
    }

private:
    template <class First, class...>
    IUnknown* FirstUnknown() { return static_cast<First*>(this); }

    std::atomic<std::uint32_t> FRefCount{0};
};

