#pragma once
// The window document: a log document that shows every message as a line of
// its own log window and numbers the window's entries itself.
#include "log/unLogGlobals.h"
#include "logwindow/ConfigForm.h"
#include "logwindow/unLogFormTree.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

class TVelkXmlNode1;

class TLogForm : public TLogDocumentA {
public:
    // The window is made hidden and without owner. With ANode the window's
    // placement is kept in that node. Without an application object for
    // widgets (or off its thread) the document has no window and takes no
    // messages.
    static ComPtr<TLogForm> Create(TVelkXmlNode1* ANode = nullptr);

    // The window's answer (1), or -1 without a window or when it fails. Any
    // thread: off the window's thread the line goes through its inbox, and
    // the window itself is not touched (it may be going on its own thread).
    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams = {}) override;
    // The document's answer; the placement is restored from / saved into the node.
    bool LoadConfig() override;
    bool SaveConfig() override;
    // Hides the window; answers -1 as every document.
    std::int32_t Close() override;
    // A window line and an entry numbered by this document (AId is not used),
    // holding AText without a date prefix. None when it fails.
    TLogNode* AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t AParentId,
                      std::int32_t AId) override;
    void Show() override;

    // The window, or none once it is gone.
    TFormLog* Form() const { return FForm.data(); }

protected:
    explicit TLogForm(TVelkXmlNode1* ANode);
    // The window goes with the document (or earlier, with the application object).
    ~TLogForm() override;

private:
    bool OnFormThread() const { return std::this_thread::get_id() == FFormThread; }

    QPointer<TFormLog> FForm;
    std::unique_ptr<TConfigForm> FConfigForm;
    // Kept apart from the window, for lines of other threads.
    std::shared_ptr<TLineInbox> FInbox;
    std::thread::id FFormThread;
};
