#pragma once
// A counted interface reference: AddRef on copy, Release on reset and at the end.
#include "platform/Com.h"

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T* AObject) : FObject(AObject) { if (FObject) FObject->AddRef(); }
    ComPtr(const ComPtr& AOther) : ComPtr(AOther.FObject) {}
    ComPtr(ComPtr&& AOther) noexcept : FObject(std::exchange(AOther.FObject, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& AOther) : ComPtr(static_cast<T*>(AOther.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U>&& AOther) noexcept : FObject(AOther.Detach()) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(ComPtr AOther) noexcept { std::swap(FObject, AOther.FObject); return *this; }

    T* get() const { return FObject; }
    T* operator->() const { return FObject; }
    T& operator*() const { return *FObject; }
    explicit operator bool() const { return FObject != nullptr; }

    void reset() { if (T* old = std::exchange(FObject, nullptr)) old->Release(); }
    // Takes over a reference that was already counted for us.
    void Attach(T* AObject) { reset(); FObject = AObject; }
    T* Detach() { return std::exchange(FObject, nullptr); }
    // For out parameters: releases the current reference and hands out the slot.
    T** put() { reset(); return &FObject; }

    // QueryInterface for U; empty when the object does not implement it.
    template <class U>
    ComPtr<U> As() const
    {
        ComPtr<U> result;
        if (FObject) FObject->QueryInterface(U::IID, reinterpret_cast<void**>(result.put()));
        return result;
    }

    friend bool operator==(const ComPtr& A, const ComPtr& B) { return A.FObject == B.FObject; }
    friend bool operator==(const ComPtr& A, std::nullptr_t) { return A.FObject == nullptr; }

private:
    T* FObject = nullptr;
};
