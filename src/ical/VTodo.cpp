/*
 * Finds a VTODO's UID and makes or converts UIDs in UUID form. NewUid draws 16 random bytes, marks
 * them as a random UUID and formats them with UuidText; UuidBytes is the strict way back from that
 * text.
 */
#include "ical/VTodo.h"

#include "ical/ComponentParts.h"
#include "ical/IcalParsing.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sys/random.h>

std::string UidOf(const TVTodo& ATodo)
{
    if (ATodo.Empty()) return {};
    for (const TComponentPart& part : PartsOf(ATodo.Lines, 1, ATodo.Lines.size() - 1)) {
        // Nested components are passed over, so a UID inside an alarm is not taken for the task's.
        if (part.IsComponent() || !HasName(ATodo.Lines[part.First], "UID")) continue;
        return UidOfLine(ATodo.Lines[part.First]);
    }
    return {};
}

std::string UuidText(const TUuidBytes& ABytes)
{
    const auto& bytes = ABytes;
    // 32 digits, 4 hyphens and the closing zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::optional<TUuidBytes> UuidBytes(std::string_view AUid)
{
    // Capital digits are refused, so a text that is accepted comes back from UuidText exactly as
    // it was.
    const auto nibble = [](char A) { return A >= '0' && A <= '9' ? A - '0' : A >= 'a' && A <= 'f' ? A - 'a' + 10 : -1; };
    if (AUid.size() != 36) return std::nullopt;
    TUuidBytes bytes{};
    std::size_t at = 0;
    for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
        // The hyphens come after bytes 4, 6, 8 and 10. The 16 pairs and 4 hyphens use up the 36
        // characters checked above, so at + 1 stays inside the text.
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (AUid[at] != '-') return std::nullopt;
            ++at;
        }
        const int high = nibble(AUid[at]);
        const int low = nibble(AUid[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byte] = static_cast<std::uint8_t>(high << 4 | low);
        at += 2;
    }
    return bytes;
}

std::string NewUid()
{
    std::array<std::uint8_t, 16> bytes{};
    // A short read counts as a failure too, and then all the bytes are drawn again.
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device; // the kernel's pool through another door
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    // Only the marker bits are overwritten: 0xFF becomes 0x4F here and 0xBF in byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return UuidText(bytes);
}
