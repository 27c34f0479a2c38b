/*
 * A UTF-16 text with 32-bit size and capacity that draws its room from a memory resource. It
 * either owns its block or borrows characters kept elsewhere, and capacity zero marks the second
 * state: such characters are never freed or written to, and the first change that adds characters
 * copies them into owned room. Growth allocates and copies before the old block goes, so a failed
 * allocation leaves the text as it was.
 */
#include "xml/XmlNodeText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

TXmlText::TXmlText(TXmlText&& AOther) noexcept
    : FData(std::exchange(AOther.FData, nullptr)), FSize(std::exchange(AOther.FSize, 0)),
      FCapacity(std::exchange(AOther.FCapacity, 0)), FMemory(AOther.FMemory)
{
}

TXmlText& TXmlText::operator=(TXmlText&& AOther)
{
    if (this == &AOther) return *this;
    // A block can go back only to the resource it came from, so between different resources the
    // characters are copied and AOther keeps its own.
    if (FMemory != AOther.FMemory) {
        assign(AOther.view());
        return *this;
    }
    Free();
    FData = std::exchange(AOther.FData, nullptr);
    FSize = std::exchange(AOther.FSize, 0);
    FCapacity = std::exchange(AOther.FCapacity, 0);
    return *this;
}

void TXmlText::Free() noexcept
{
    if (FData && FCapacity) FMemory->deallocate(FData, FCapacity * sizeof(char16_t), alignof(char16_t));
    FData = nullptr;
    FSize = FCapacity = 0;
}

void TXmlText::borrow(char16_t* AData, std::size_t ASize)
{
    if (ASize > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("XML text too long");
    // Free also sets the capacity to zero, which marks the new characters as borrowed; they must
    // outlive their use here.
    Free();
    FData = AData;
    FSize = static_cast<std::uint32_t>(ASize);
}

void TXmlText::Reallocate(std::size_t ACapacity)
{
    if (ACapacity > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("XML text too long");
    auto* data = static_cast<char16_t*>(FMemory->allocate(ACapacity * sizeof(char16_t), alignof(char16_t)));
    if (FSize) std::memcpy(data, FData, FSize * sizeof(char16_t));
    // Free resets the size, so it is saved first.
    const std::uint32_t size = FSize;
    Free();
    FData = data;
    FSize = size;
    FCapacity = static_cast<std::uint32_t>(ACapacity);
}

void TXmlText::reserve(std::size_t ACapacity)
{
    if (ACapacity > FCapacity) Reallocate(ACapacity);
}

void TXmlText::assign(std::u16string_view AText)
{
    if (AText.size() > FCapacity) {
        // The old characters may be the source: copy into new room before freeing.
        TXmlText fresh(FMemory);
        fresh.Reallocate(AText.size());
        std::memcpy(fresh.FData, AText.data(), AText.size() * sizeof(char16_t));
        fresh.FSize = static_cast<std::uint32_t>(AText.size());
        std::swap(FData, fresh.FData);
        std::swap(FSize, fresh.FSize);
        std::swap(FCapacity, fresh.FCapacity);
        return;
    }
    // AText may be a part of this very text, and memmove allows the overlap.
    if (!AText.empty()) std::memmove(FData, AText.data(), AText.size() * sizeof(char16_t));
    FSize = static_cast<std::uint32_t>(AText.size());
}

void TXmlText::append(std::u16string_view AText)
{
    if (AText.empty()) return;
    const std::size_t needed = std::size_t{FSize} + AText.size();
    if (needed > FCapacity) {
        // AText lies inside this text, and Reallocate would free it before it is copied. Both
        // parts go into fresh while the old block still stands: appending "cd" from a full "abcd"
        // needs 6 and reserves 8.
        if (AText.data() >= FData && AText.data() < FData + FSize) {
            const std::u16string_view copy = AText;
            TXmlText fresh(FMemory);
            fresh.reserve(std::max(needed, std::size_t{FCapacity} * 2));
            fresh.append(view());
            fresh.append(copy);
            *this = std::move(fresh);
            return;
        }
        // Doubling keeps repeated small appends cheap: a full text of 8 plus one character gets
        // room for 16.
        Reallocate(std::max(needed, std::size_t{FCapacity} * 2));
    }
    std::memcpy(FData + FSize, AText.data(), AText.size() * sizeof(char16_t));
    FSize = static_cast<std::uint32_t>(needed);
}
