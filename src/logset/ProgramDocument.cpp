#include "logset/ProgramDocument.h"

#include "logset/ProgramLog.h"
#include "platform/NeverRaises.h"

namespace {

// Set while this thread is inside a hand-back, so a message that reaches a
// program document again (a set that holds one and belongs to the program)
// is refused rather than handed round until the stack ends.
thread_local bool GHandingBack = false;

class THandBack {
public:
    THandBack() : FEntered(!GHandingBack) { GHandingBack = true; }
    ~THandBack()
    {
        if (FEntered) GHandingBack = false;
    }
    THandBack(const THandBack&) = delete;
    THandBack& operator=(const THandBack&) = delete;

    // False when this thread was already handing back.
    bool Entered() const { return FEntered; }

private:
    bool FEntered;
};

} // namespace

TLogProgram::TLogProgram() : TLogDocument(lProgram, nullptr, {})
{
}

ComPtr<TLogProgram> TLogProgram::Create()
{
    return ComPtr<TLogProgram>(new TLogProgram());
}

bool TLogProgram::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                      const TParams& AParams)
{
    return NeverRaises(
        [&] {
            const THandBack handBack;
            TProgram* program = TProgram::Current();
            return handBack.Entered() && program && program->Log(AGroup, AType, AStrMsg, AParams);
        },
        false);
}

std::int32_t TLogProgram::LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                               const TParams& AParams)
{
    return NeverRaises(
        [&] {
            const THandBack handBack;
            TProgram* program = TProgram::Current();
            if (!handBack.Entered() || !program) return -1;
            return program->SafeLog(AGroup, AType, AMsg, AParams);
        },
        -1);
}

void TLogProgram::Show()
{
    NeverRaises([&] {
        const THandBack handBack;
        auto* program = dynamic_cast<TProgramLog*>(TProgram::Current());
        if (handBack.Entered() && program && program->Logs()) program->Logs()->Show();
    });
}
