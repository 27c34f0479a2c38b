/*
 * Keeps the reminders' moments as fixed-width text in the task identities. An announced start is
 * written straight through and takes the pending last run with it; a last run set alone waits in
 * FHeld until Keep. Reading goes back through ReadStoredMoment, so malformed text counts as
 * nothing stored.
 */
#include "IdentityReminderState.h"

#include "platform/AnsiText.h"

#include <cctype>

TIdentityReminderState::TIdentityReminderState(TTaskIdentities& AIdentities) : FIdentities(AIdentities) {}

std::optional<TDateTime> TIdentityReminderState::AnnouncedStart(TReminderKey AKey) const
{
    const std::optional<std::string> stored = FIdentities.Property(AKey, kAnnouncedStartProperty);
    return stored ? ReadStoredMoment(*stored) : std::nullopt;
}

void TIdentityReminderState::SetAnnouncedStart(TReminderKey AKey, TDateTime AStart)
{
    FIdentities.SetProperty(AKey, kAnnouncedStartProperty, StoredMoment(AStart));
    Keep(); // saved with it
}

std::optional<TDateTime> TIdentityReminderState::LastRun() const
{
    // The held value wins, since the identities may still have an older run until Keep hands this
    // one over.
    if (FHeld) return ReadStoredMoment(*FHeld);
    const std::optional<std::string> stored = FIdentities.FileProperty(kLastRunProperty);
    return stored ? ReadStoredMoment(*stored) : std::nullopt;
}

void TIdentityReminderState::SetLastRun(TDateTime AMoment)
{
    FHeld = StoredMoment(AMoment);
}

void TIdentityReminderState::Keep()
{
    // An equal value is not set again, so a repeated Keep changes nothing.
    if (FHeld && FIdentities.FileProperty(kLastRunProperty) != FHeld) FIdentities.SetFileProperty(kLastRunProperty, FHeld);
}

std::string StoredMoment(TDateTime AMoment)
{
    return WideToUtf8(FormatDateTime(u"yyyymmdd'T'hhnnss", AMoment));
}

std::optional<TDateTime> ReadStoredMoment(std::string_view AText)
{
    const auto digits = [&](std::size_t AFrom, std::size_t ACount) {
        int value = 0;
        for (std::size_t i = AFrom; i < AFrom + ACount; ++i) value = value * 10 + (AText[i] - '0');
        return value;
    };
    // "20240305T140709" has its T at index 8 and gives 2024, 3, 5, then 14, 7, 9.
    if (AText.size() != 15 || AText[8] != 'T') return std::nullopt;
    for (std::size_t i = 0; i < AText.size(); ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(AText[i]))) return std::nullopt;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(digits(0, 4), digits(4, 2), digits(6, 2), date) ||
        !TryEncodeTime(digits(9, 2), digits(11, 2), digits(13, 2), 0, time))
        return std::nullopt;
    // Before day zero the time counts away from it: date -1 with time 0.25 is -1.25.
    return date >= 0 ? date + time : date - time;
}
