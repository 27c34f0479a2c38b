#include "logwindow/unLogFormTree.h"

#include "log/FormatOrRaw.h"
#include "log/unGlobals.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/NeverRaises.h"
#include "platform/RegionalSettings.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::u16string_view kLineTimeFormat = u"nn:ss:zzz";
constexpr std::u16string_view kCommandFormat = u"Команда \"%s\"";

// A line of the window: its text, and its type's image shared with every
// line of that type. Both are answered on request, so a line holds no item
// data lists of its own; roles it does not keep go to the standard item.
class TLogLineItem : public QTreeWidgetItem {
public:
    TLogLineItem(QString AText, const QVariant& AImage) : FText(std::move(AText)), FImage(AImage) {}

    QVariant data(int AColumn, int ARole) const override
    {
        if (AColumn == 0) {
            if (ARole == Qt::DisplayRole || ARole == Qt::EditRole) return FText;
            if (ARole == Qt::DecorationRole && FImage.isValid()) return FImage;
        }
        return QTreeWidgetItem::data(AColumn, ARole);
    }
    void setData(int AColumn, int ARole, const QVariant& AValue) override
    {
        if (AColumn == 0 && (ARole == Qt::DisplayRole || ARole == Qt::EditRole)) {
            FText = AValue.toString();
            emitDataChanged();
            return;
        }
        if (AColumn == 0 && ARole == Qt::DecorationRole) FImage = QVariant(); // an image set later wins
        QTreeWidgetItem::setData(AColumn, ARole, AValue);
    }
    // The line with its sub-lines, each a copy of its own kind; no recursion,
    // so no depth of nesting can exhaust the stack.
    QTreeWidgetItem* clone() const override
    {
        QTreeWidgetItem* root = CopyOne(*this);
        std::vector<std::pair<const QTreeWidgetItem*, QTreeWidgetItem*>> work{{this, root}};
        while (!work.empty()) {
            const auto [source, copy] = work.back();
            work.pop_back();
            for (int i = 0; i < source->childCount(); ++i) {
                QTreeWidgetItem* child = CopyOne(*source->child(i));
                copy->addChild(child);
                work.emplace_back(source->child(i), child);
            }
        }
        return root;
    }

private:
    // One item without its children (the copy constructors leave them out).
    static QTreeWidgetItem* CopyOne(const QTreeWidgetItem& AItem)
    {
        if (const auto* line = dynamic_cast<const TLogLineItem*>(&AItem)) return new TLogLineItem(*line);
        return new QTreeWidgetItem(AItem);
    }

    QString FText;
    QVariant FImage;
};

// A line's text: the time, a blank, then the pieces, written once into AOut,
// which holds LineSize characters.
std::size_t LineSize(std::u16string_view ATime, std::initializer_list<std::u16string_view> AText)
{
    std::size_t size = ATime.size() + 1;
    for (const std::u16string_view piece : AText) size += piece.size();
    return size;
}

void WriteLine(char16_t* AOut, std::u16string_view ATime, std::initializer_list<std::u16string_view> AText)
{
    AOut = std::copy(ATime.begin(), ATime.end(), AOut);
    *AOut++ = u' ';
    for (const std::u16string_view piece : AText) AOut = std::copy(piece.begin(), piece.end(), AOut);
}

// A line made on this thread, at this moment, posted to the window's thread.
bool PostPieces(TLineInbox& AInbox, TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId,
                std::initializer_list<std::u16string_view> AText)
{
    const std::u16string time = FormatDateTime(kLineTimeFormat, Now());
    std::u16string line(LineSize(time, AText), u' ');
    WriteLine(line.data(), time, AText);
    return AInbox.Post({AType, AId, AParentId, std::move(line)});
}

QSize ScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

} // namespace

TFormLog::TFormLog(QWidget* AOwner) : TfmLogShablon(AOwner)
{
    const QSize screen = ScreenSize();
    move(0, screen.height() - 200);
    resize(screen.width(), 170);
    setWindowTitle(QStringLiteral("Сообщения программы"));

    // The panel takes the whole left edge; the entry the bottom of the rest.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* inner = new QVBoxLayout();
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    FPanel = new QFrame(this);
    FPanel->setObjectName(QStringLiteral("FPanel"));
    FPanel->setFrameShape(QFrame::Panel);
    FPanel->setFixedWidth(20);
    FPanel->hide();

    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("FMemo"));
    FMemo->setFixedHeight(17);
    FMemo->installEventFilter(this);
    FMemo->hide();

    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("FTree"));
    FTree->setColumnCount(1);
    FTree->setHeaderHidden(true);
    FTree->setIconSize(QSize(16, 16));
    FTree->setUniformRowHeights(true); // every line is one text line high

    for (std::size_t type = 0; type < FTypeImages.size(); ++type) {
        const int image = LogTypeImage(static_cast<TLogTypeMessage>(type));
        if (image != NoImage && image < RunImages().size()) FTypeImages[type] = RunImages()[image];
    }

    outer->addWidget(FPanel);
    outer->addLayout(inner);
    inner->addWidget(FTree);
    inner->addWidget(FMemo);
    FInbox = std::make_shared<TLineInbox>(this, "TakeInbox", MaxLines + 1);
}

TFormLog::~TFormLog()
{
    FInbox->Close(); // before the queued calls to take it go with this object
    qDeleteAll(FPending);
}

TVelkMessage TFormLog::GetOnCommand() const
{
    return FOnCommand;
}

void TFormLog::SetOnCommand(TVelkMessage AHandler)
{
    FOnCommand = std::move(AHandler);
    FMemo->setVisible(static_cast<bool>(FOnCommand));
}

std::int32_t TFormLog::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                           const TParams& AParams)
{
    if (!OnOwnThread()) return PostLog(*FInbox, AGroup, AType, AMsg, AParams);
    return NeverRaises(
        [&] {
            std::u16string formatted;
            const std::u16string_view text =
                FormatOrRaw([&]() -> const std::string& { return AnsiFormat(AMsg); }, AMsg, AParams, formatted);
            InsertLine(AType, 0, 0, {u"[", LogTypeCodes.Wide(AType), u"] ", LogGroupCodes.Wide(AGroup), u": ", text});
            return 1;
        },
        -1);
}

std::int32_t TFormLog::PostLog(TLineInbox& AInbox, TLogGroupMessage AGroup, TLogTypeMessage AType,
                               std::u16string_view AMsg, const TParams& AParams) noexcept
{
    return NeverRaises(
        [&] {
            std::u16string formatted;
            const std::u16string_view text = FormatOrRaw([&] { return WideToAnsi(AMsg); }, AMsg, AParams, formatted);
            const bool posted = PostPieces(AInbox, AType, 0, 0,
                                           {u"[", LogTypeCodes.Wide(AType), u"] ", LogGroupCodes.Wide(AGroup), u": ", text});
            return posted ? 1 : -1;
        },
        -1);
}

bool TFormLog::PostLine(TLineInbox& AInbox, TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId,
                        std::u16string_view AText) noexcept
{
    return NeverRaises([&] { return PostPieces(AInbox, AType, AId, AParentId, {AText}); }, false);
}

void TFormLog::TakeInbox()
{
    TInboxBatch batch = FInbox->Take();
    if (batch.ClearFirst) NClearClick();
    // A line that cannot be made is missing; the others still come.
    for (TQueuedLine& line : batch.Lines)
        NeverRaises([&] { PlaceLine(line.Type, line.Id, line.ParentId, QString::fromStdU16String(line.Text)); });
}

const std::string& TFormLog::AnsiFormat(std::u16string_view AMsg)
{
    // The code page is a setting: a change of it makes the kept text stale.
    const std::string& codePage = AnsiCodePageName();
    if (AMsg != FFormat || codePage != FFormatCodePage) {
        // Made aside and swapped in, so a failure leaves the kept pair intact.
        std::string ansi = WideToAnsi(AMsg);
        std::u16string format(AMsg);
        std::string page = codePage;
        FAnsiFormat.swap(ansi);
        FFormat.swap(format);
        FFormatCodePage.swap(page);
    }
    return FAnsiFormat;
}

const std::u16string& TFormLog::LineTime()
{
    const TDateTime moment = Now();
    const char16_t separator = FormatSettings().TimeSeparator; // the one setting the pattern uses
    if (moment != FTimeMoment || separator != FTimeSeparator) {
        FTimeText = FormatDateTime(kLineTimeFormat, moment);
        FTimeMoment = moment;
        FTimeSeparator = separator;
    }
    return FTimeText;
}

QTreeWidgetItem* TFormLog::ParentItem(std::int32_t AParentId) const
{
    if (AParentId == 0) return nullptr;
    const auto found = FFirstLineOfId.find(AParentId);
    return found != FFirstLineOfId.end() ? found->second : nullptr;
}

QTreeWidgetItem* TFormLog::AddLine(TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId,
                                   std::u16string_view AText)
{
    if (!OnOwnThread()) {
        PostLine(*FInbox, AType, AId, AParentId, AText);
        return nullptr;
    }
    return InsertLine(AType, AId, AParentId, {AText});
}

QTreeWidgetItem* TFormLog::InsertLine(TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId,
                                      std::initializer_list<std::u16string_view> AText)
{
    // Lines other threads logged earlier go first, so the window keeps the order of logging.
    if (FInbox->Waiting()) TakeInbox();
    // The time, a blank and the text, written once into a string of its size.
    const std::u16string& time = LineTime();
    QString text(static_cast<qsizetype>(LineSize(time, AText)), Qt::Uninitialized);
    WriteLine(reinterpret_cast<char16_t*>(text.data()), time, AText);
    return PlaceLine(AType, AId, AParentId, std::move(text));
}

QTreeWidgetItem* TFormLog::PlaceLine(TLogTypeMessage AType, std::int32_t AId, std::int32_t AParentId, QString AText)
{
    if (FLines.size() > MaxLines) NClearClick();

    // The parent is looked up before this line's own identifier is known, so a
    // line never stands under itself.
    QTreeWidgetItem* parent = ParentItem(AParentId);
    // The entry first, so a failure below leaves neither entry nor item.
    FLines.push_back({AId, nullptr});
    try {
        auto item = std::make_unique<TLogLineItem>(std::move(AText), AType < FTypeImages.size() ? FTypeImages[AType]
                                                                                               : QVariant());
        if (!parent) FPending.push_back(item.get());
        FLines.back().Item = item.release(); // FPending's now, or the parent's just below
        if (parent) parent->insertChild(0, FLines.back().Item);
    } catch (...) {
        FLines.pop_back();
        throw;
    }
    if (AId != 0) FFirstLineOfId.try_emplace(AId, FLines.back().Item);
    if (!parent) ScheduleInsert();
    return FLines.back().Item;
}

void TFormLog::ScheduleInsert()
{
    // A hidden window waits for its showEvent; a shown one inserts the lines
    // of this turn of the event loop together at its next.
    if (FPending.size() == 1 && isVisible())
        QMetaObject::invokeMethod(this, [this] { InsertPending(); }, Qt::QueuedConnection);
}

void TFormLog::InsertPending()
{
    if (FPending.empty()) return;
    const QList<QTreeWidgetItem*> items(FPending.rbegin(), FPending.rend());
    FPending.clear();
    FTree->insertTopLevelItems(0, items);
}

QTreeWidget* TFormLog::Tree()
{
    TakeInbox();
    InsertPending();
    return FTree;
}

void TFormLog::showEvent(QShowEvent* AEvent)
{
    InsertPending();
    TfmLogShablon::showEvent(AEvent);
}

void TFormLog::NClearClick()
{
    qDeleteAll(FPending);
    FPending.clear();
    FLines.clear();
    FFirstLineOfId.clear();
    FTree->clear();
}

bool TFormLog::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FMemo && AEvent->type() == QEvent::KeyPress) MemoKeyDown(static_cast<const QKeyEvent&>(*AEvent));
    return TfmLogShablon::eventFilter(AWatched, AEvent);
}

void TFormLog::MemoKeyDown(const QKeyEvent& AKey)
{
    const bool enter = AKey.key() == Qt::Key_Return || AKey.key() == Qt::Key_Enter;
    if (!enter || AKey.modifiers().testFlag(Qt::ControlModifier)) return;
    const std::u16string command = FMemo->toPlainText().toStdU16String();
    if (command.empty()) return;
    Log(lgNone, ltInformation, kCommandFormat, {command});
    if (!FOnCommand) return;
    NeverRaises([&] { FOnCommand(command); }); // a failing handler changes nothing: the command's line is shown
}
