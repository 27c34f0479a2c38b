/*
 * Default bodies that ignore their arguments and answer empty, 0 or -1, so a derived window
 * overrides just what it supports, as TFormLog does with Log.
 */
#include "logwindow/unLogShablon.h"

TfmLogShablon::TfmLogShablon(QWidget* AOwner) : TfmShablon(AOwner)
{
}

TVelkMessage TfmLogShablon::GetOnCommand() const
{
    return {};
}

std::int32_t TfmLogShablon::ReservedQuery1() const
{
    return 0;
}

std::int32_t TfmLogShablon::ReservedQuery2() const
{
    return 0;
}

void TfmLogShablon::SetOnCommand(TVelkMessage)
{
}

void TfmLogShablon::ReservedHook()
{
}

std::int32_t TfmLogShablon::Log(TLogGroupMessage, TLogTypeMessage, std::u16string_view, const TParams&)
{
    return -1;
}
