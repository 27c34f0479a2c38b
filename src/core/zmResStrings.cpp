/*
 * Finds a text by its number with a front-to-back scan of a constant table; the views returned
 * point at string literals, so they stay valid for the whole run.
 */
#include "core/zmResStrings.h"

namespace {

struct TResEntry {
    std::uint16_t Id;
    std::u16string_view Text;
};

constexpr TResEntry kStringTable[] = {
    {rsCoreConnectionNotInitialised, u"Соединение с ядром не инициализировано"},
    {rsCoreConnectionInitialised, u"Соединение с ядром инициализировано"},
    {rsCoreConnectionInit, u"Инициализация соединения с ядром"},
};

} // namespace

std::u16string_view LoadResString(std::uint16_t AId)
{
    for (const TResEntry& entry : kStringTable)
        if (entry.Id == AId) return entry.Text;
    return {};
}
