#pragma once
// A node's name, text, or attribute part: UTF-16 characters in the node's
// memory (the arena of the parse that made the node, or the heap). Smaller
// than a string with its own short-text buffer, which matters in trees of
// millions of nodes.
#include <cstdint>
#include <memory_resource>
#include <string_view>

class TXmlText {
public:
    explicit TXmlText(std::pmr::memory_resource* AMemory = std::pmr::new_delete_resource()) noexcept : FMemory(AMemory) {}
    TXmlText(std::u16string_view AText, std::pmr::memory_resource* AMemory) : FMemory(AMemory) { assign(AText); }
    TXmlText(TXmlText&& AOther) noexcept;
    TXmlText& operator=(TXmlText&& AOther);
    TXmlText(const TXmlText&) = delete;
    TXmlText& operator=(const TXmlText&) = delete;
    ~TXmlText() { Free(); }

    std::u16string_view view() const noexcept { return {FData, FSize}; }
    operator std::u16string_view() const noexcept { return view(); }
    bool empty() const noexcept { return FSize == 0; }
    std::size_t size() const noexcept { return FSize; }

    void assign(std::u16string_view AText);
    void append(std::u16string_view AText);
    TXmlText& operator+=(std::u16string_view AText) { append(AText); return *this; }
    TXmlText& operator+=(char16_t AChar) { append(std::u16string_view(&AChar, 1)); return *this; }
    void reserve(std::size_t ACapacity);
    void clear() noexcept { FSize = 0; }
    // Forgets the characters without giving their room back: for texts in an
    // arena that is freed whole.
    void abandon() noexcept { FData = nullptr, FSize = FCapacity = 0; }
    // Points at characters kept elsewhere (the parse's own copy of its text,
    // in the arena the node lives in), which must outlive this text. The
    // first change copies them.
    void borrow(char16_t* AData, std::size_t ASize);

    friend bool operator==(const TXmlText& A, const TXmlText& B) noexcept { return A.view() == B.view(); }
    friend bool operator==(const TXmlText& A, std::u16string_view B) noexcept { return A.view() == B; }

private:
    void Reallocate(std::size_t ACapacity);
    void Free() noexcept;

    char16_t* FData = nullptr;
    std::uint32_t FSize = 0;
    std::uint32_t FCapacity = 0; // 0 with characters: borrowed
    std::pmr::memory_resource* FMemory;
};
