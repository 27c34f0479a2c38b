/*
 * Shows messages in a window that lives on one thread, while callers may be on another. The
 * constructor fixes the window, its inbox and its thread id together; later calls compare thread
 * ids and either touch the window directly or post to the inbox. Entries belong to the document,
 * so AddNode appends them even when no window shows the line.
 */
#include "logwindow/LogWindowDocument.h"

#include "logwindow/WindowLifetime.h"
#include "platform/NeverRaises.h"

TLogForm::TLogForm(TVelkXmlNode1* ANode) : TLogDocumentA(lWindow, nullptr, {})
{
    if (!CanCreateWindows()) return;
    auto form = std::make_unique<TFormLog>(); // held here until every step is done
    DestroyWithApplication(form.get());
    if (ANode) FConfigForm = std::make_unique<TConfigForm>(ANode, form.get());
    FInbox = form->Inbox();
    FFormThread = std::this_thread::get_id();
    // Released last: if an earlier step throws, the unique_ptr still frees the window. From here
    // FForm only watches it, and the destructor has to destroy it.
    FForm = form.release();
}

TLogForm::~TLogForm()
{
    DestroyWindow(FForm);
}

ComPtr<TLogForm> TLogForm::Create(TVelkXmlNode1* ANode)
{
    return ComPtr<TLogForm>(new TLogForm(ANode));
}

std::int32_t TLogForm::LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                            const TParams& AParams)
{
    // The inbox is tested instead of FForm, which the window's own thread may be clearing at this
    // moment.
    if (!FInbox) return -1;
    if (!OnFormThread()) return TFormLog::PostLog(*FInbox, AGroup, AType, AMsg, AParams);
    return NeverRaises([&] { return FForm ? FForm->Log(AGroup, AType, AMsg, AParams) : -1; }, -1);
}

bool TLogForm::LoadConfig()
{
    const bool result = TLogDocumentA::LoadConfig();
    if (FConfigForm) FConfigForm->Restore();
    return result;
}

bool TLogForm::SaveConfig()
{
    const bool result = TLogDocumentA::SaveConfig();
    if (FConfigForm) FConfigForm->Save();
    return result;
}

std::int32_t TLogForm::Close()
{
    const std::int32_t result = TLogDocumentA::Close();
    if (FForm) FForm->hide();
    return result;
}

TLogNode* TLogForm::AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t AParentId,
                            std::int32_t)
{
    return NeverRaises(
        [&] {
            // Taken once, so the window line and the appended node carry the same number.
            const std::int32_t id = NextId();
            if (FInbox && !OnFormThread())
                TFormLog::PostLine(*FInbox, AType, id, AParentId, AText);
            else if (FForm)
                FForm->AddLine(AType, id, AParentId, AText);
            return AppendNode(AParentId, AText, id);
        },
        static_cast<TLogNode*>(nullptr));
}

void TLogForm::Show()
{
    if (FForm) FForm->show();
}
