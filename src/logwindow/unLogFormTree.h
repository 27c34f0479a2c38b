#pragma once
// The log window: a strip along the bottom of the screen with one tree line
// per message, newest on top, and a one-line command entry that shows only
// while a command handler is set.
//
// New top-level lines wait outside the tree view and join it together in one
// insertion: at the next turn of the event loop while the window is shown
// (nothing reaches the screen before that), when the window is shown, or when
// the tree is asked for. So a burst of messages costs the view one update,
// and a hidden window (the program's usual state) does no view work per line.
//
// Lines may be logged from any thread. A line from another thread is made
// there (its time is the moment it was logged) and waits in the window's
// inbox until the window's thread takes it at the next turn of its event
// loop; only that thread ever touches the tree.
#include "logwindow/LineInbox.h"
#include "logwindow/unLogShablon.h"

#include "platform/DateTime.h"

#include <QVariant>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

class QFrame;
class QKeyEvent;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// One line shown: its identifier (0 for plain messages) and its tree item.
struct TLogLine {
    std::int32_t LineId = 0;
    QTreeWidgetItem* Item = nullptr;
};

class TFormLog : public TfmLogShablon {
    Q_OBJECT
public:
    // Past this many lines the next one clears the window first.
    static constexpr std::size_t MaxLines = 10000;

    explicit TFormLog(QWidget* AOwner = nullptr);
    ~TFormLog() override;

    TVelkMessage GetOnCommand() const override;
    // Shows the command entry while a handler is set.
    void SetOnCommand(TVelkMessage AHandler) override;
    // "[type] group: text" as one top-level line; the unformatted text when
    // the arguments do not fit the format. Answers 1 (-1 only when even the
    // line cannot be made). Never raises. Any thread.
    std::int32_t Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                     const TParams& AParams = {}) override;
    // One line with the time, first under the earliest line whose identifier
    // is AParentId, or first at the top when AParentId is 0 or no line has it.
    // A new top-level line joins the tree view at the next turn of the event
    // loop, when the window is shown or when Tree() is called. Any thread: a
    // line from another thread is answered none, and placed once the
    // window's thread takes it.
    QTreeWidgetItem* AddLine(TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId,
                             std::u16string_view AText);

    // Lines of other threads, made on the calling thread and posted to
    // AInbox; for holders that must not touch the window off its thread.
    // The answers of Log and AddLine, or -1 / false when the inbox is closed.
    static std::int32_t PostLog(TLineInbox& AInbox, TLogGroupMessage AGroup, TLogTypeMessage AType,
                                std::u16string_view AMsg, const TParams& AParams) noexcept;
    static bool PostLine(TLineInbox& AInbox, TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId,
                         std::u16string_view AText) noexcept;
    // The inbox of this window; it stays usable (and refuses lines) once the
    // window is gone.
    const std::shared_ptr<TLineInbox>& Inbox() const { return FInbox; }
    // True on the thread the window belongs to.
    bool OnOwnThread() const { return std::this_thread::get_id() == FOwnThread; }

    // Read access for the document and tests; the window's thread only.
    const std::vector<TLogLine>& Lines() const { return FLines; }
    // The tree view with every line in it.
    QTreeWidget* Tree();
    QPlainTextEdit* Memo() const { return FMemo; }
    QFrame* Panel() const { return FPanel; }

public slots:
    // Empties the window. No control is bound to it.
    void NClearClick();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private slots:
    // Places the lines other threads posted, oldest first.
    void TakeInbox();

private:
    // Enter without Ctrl on a non-empty entry logs the command and hands it
    // to the handler; the key then goes on to the memo.
    void MemoKeyDown(const QKeyEvent& AKey);
    // AddLine with the text given in pieces, joined once into the item's text.
    QTreeWidgetItem* InsertLine(TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId,
                                std::initializer_list<std::u16string_view> AText);
    // A line whose text (with its time) is complete; the cap applies here.
    QTreeWidgetItem* PlaceLine(TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId, QString AText);
    QTreeWidgetItem* ParentItem(std::int32_t AParentId) const;
    // Arranges for the waiting lines to join the tree view.
    void ScheduleInsert();
    // Puts the waiting top-level lines into the tree view, newest on top.
    void InsertPending();
    // The moment's "nn:ss:zzz"; many lines share a millisecond, so the text of
    // the last moment is kept.
    const std::u16string& LineTime();
    // AMsg narrowed; programs log the same few format texts over and over.
    const std::string& AnsiFormat(std::u16string_view AMsg);

    QPlainTextEdit* FMemo;
    std::vector<TLogLine> FLines;
    TVelkMessage FOnCommand;
    QFrame* FPanel;
    QTreeWidget* FTree;
    // Identifier -> item of the earliest line holding it (the one a search of
    // FLines from its start finds), so a parent is found without a scan.
    std::unordered_map<std::int32_t, QTreeWidgetItem*> FFirstLineOfId;
    // Top-level lines not yet in the tree view, oldest first; owned here
    // until they join it.
    std::vector<QTreeWidgetItem*> FPending;
    // The image of each type as item data, shared by every line of that type.
    std::array<QVariant, 4> FTypeImages;
    TDateTime FTimeMoment = std::numeric_limits<TDateTime>::quiet_NaN(); // no moment yet
    char16_t FTimeSeparator = 0;
    std::u16string FTimeText;
    std::u16string FFormat;
    std::string FFormatCodePage;
    std::string FAnsiFormat;
    std::thread::id FOwnThread = std::this_thread::get_id();
    std::shared_ptr<TLineInbox> FInbox;
};
