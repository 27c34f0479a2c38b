#pragma once
// The template of a log window: the operations every log window offers, with
// the answers of a window that shows nothing.
#include "logwindow/unFormShablon.h"
#include "platform/LogMessage.h"

#include <cstdint>
#include <string_view>

class TfmLogShablon : public TfmShablon {
    Q_OBJECT
public:
    explicit TfmLogShablon(QWidget* AOwner = nullptr);

    // In slot order.
    virtual TVelkMessage GetOnCommand() const;  // none
    virtual std::int32_t ReservedQuery1() const; // 0; nothing calls it
    virtual std::int32_t ReservedQuery2() const; // 0; nothing calls it
    virtual void SetOnCommand(TVelkMessage AHandler);
    virtual void ReservedHook(); // nothing calls it
    // 0 or more taken, -1 not taken (the template takes nothing).
    virtual std::int32_t Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                             const TParams& AParams = {});
};
