// The log window: its designed controls, the text and order of its lines,
// nesting under parent lines, the type squares, the cap, clearing and the
// command entry.
#include "logwindow/unLogFormTree.h"

#include "LogWindowTestSupport.h"

#include "platform/AnsiText.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QtTest>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns a data row's values into log arguments. An int stays an int, and any other value goes in
// as its UTF-16 text. The type is tested first because toString() would also turn 5 into "5", and
// a %d row would then no longer test an integer argument.
TParams Params(const QVariantList& AValues)
{
    TParams params;
    for (const QVariant& value : AValues) {
        if (value.typeId() == QMetaType::Int)
            params.emplace_back(value.toInt());
        else
            params.emplace_back(std::u16string_view(reinterpret_cast<const char16_t*>(value.toString().utf16())));
    }
    return params;
}

// The command handler a commandEntry row installs: none at all, one that records the command and
// answers wbFalse, or one that records it and then throws.
enum class THandler { None, Recording, Throwing };

} // namespace

// Lets QVariant carry THandler, which addColumn and QFETCH need. The macro specializes a Qt
// template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(THandler)

class TestFormLog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before every test function and every data row, and cleanup after it. Each
    // row thus starts with a new window without lines, ids or a command handler, and no test
    // depends on the one before it.
    void init() { FForm = std::make_unique<TFormLog>(); }
    void cleanup() { FForm.reset(); }

    void designedWindow()
    {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QVERIFY(FForm->isWindow());
        QVERIFY(FForm->isHidden());
        QCOMPARE(FForm->windowTitle(), QStringLiteral("Сообщения программы"));
        // The window sits near the lower screen edge. On a screen 1080 pixels high its top is at
        // 880 and its height is 170, so it ends at 1050 and leaves 30 pixels below.
        QCOMPARE(FForm->pos(), QPoint(0, screen.height() - 200));
        QCOMPARE(FForm->size(), QSize(screen.width(), 170));
        QVERIFY(FForm->Panel()->isHidden());
        QCOMPARE(FForm->Panel()->width(), 20);
        QVERIFY(FForm->Memo()->isHidden());
        QCOMPARE(FForm->Memo()->height(), 17);
        QVERIFY(!FForm->Tree()->isHidden());
        QVERIFY(!FForm->GetOnCommand());

        // The geometry is compared after the window is exposed, because a layout or resize need
        // not have reached the child widgets of a window that was never shown.
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        // The tree fills the window while panel and entry are hidden.
        QCOMPARE(FForm->Tree()->geometry(), FForm->rect());
    }

    // Each expected line is the type letter in brackets, the short group name, a colon and the
    // formatted text; lineText puts the pinned time in front. The rows with a wrong or missing
    // argument expect the format text itself, so a bad call still leaves a readable line instead
    // of failing.
    void lineText_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("line");
        QTest::newRow("error with a string") << int(lgGeneral) << int(ltError) << QStringLiteral("Файл %s не найден")
                                             << QVariantList{QStringLiteral("a.txt")}
                                             << QStringLiteral("[E] Gen: Файл a.txt не найден");
        QTest::newRow("two-letter group, integer") << int(lgDataBase) << int(ltWarning) << QStringLiteral("%d строк")
                                                   << QVariantList{5} << QStringLiteral("[W] DB: 5 строк");
        // Formatting runs even without arguments: the doubled percent sign comes out as a single
        // one.
        QTest::newRow("none type, plain text") << int(lgNone) << int(ltNone) << QStringLiteral("100%%")
                                               << QVariantList{} << QStringLiteral("[N] Non: 100%");
        QTest::newRow("%d given a string stays unformatted")
            << int(lgUser) << int(ltInformation) << QStringLiteral("%d") << QVariantList{QStringLiteral("x")}
            << QStringLiteral("[I] Usr: %d");
        QTest::newRow("missing argument stays unformatted")
            << int(lgSystem) << int(ltError) << QStringLiteral("Код %d: %s") << QVariantList{3}
            << QStringLiteral("[E] Sys: Код %d: %s");
        // The argument holds a format sequence of its own. It must come out unchanged, which would
        // fail if the finished text were formatted a second time.
        QTest::newRow("argument text is never a format")
            << int(lgKey) << int(ltInformation) << QStringLiteral("%s") << QVariantList{QStringLiteral("50%d")}
            << QStringLiteral("[I] Key: 50%d");
        QTest::newRow("formatted text passes the code page")
            << int(lgNetwork) << int(ltInformation) << QStringLiteral("日本 %s") << QVariantList{QStringLiteral("сеть")}
            << QStringLiteral("[I] Net: ?? сеть");
    }
    void lineText()
    {
        QFETCH(int, group);
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(QVariantList, params);
        QFETCH(QString, line);
        const TPinnedMoment moment;
        // Log answers 1 for a line it took. Log has no id parameter, and the entry it makes
        // carries LineId 0.
        QCOMPARE(FForm->Log(TLogGroupMessage(group), TLogTypeMessage(type), format.toStdU16String(), Params(params)), 1);
        QCOMPARE(TopLevelTexts(*FForm->Tree()), QStringList{kLineTime + line});
        QCOMPARE(FForm->Lines().size(), 1u);
        QCOMPARE(FForm->Lines()[0].LineId, 0);
        // The entry and the tree share one item, so a line can be reached from either side.
        QCOMPARE(FForm->Lines()[0].Item, FForm->Tree()->topLevelItem(0));
    }

    void lineTimeFollowsClockAndSettings()
    {
        const TPinnedMoment pinned;
        TDateTime now = EncodeDateTime({2024, 3, 5, 14, 7, 9, 123});
        // The clock reads the local variable by reference, so assigning to now moves the time for
        // the next line without setting the clock again.
        SetClock([&] { return now; });
        FForm->Log(lgGeneral, ltInformation, u"a");
        FForm->Log(lgGeneral, ltInformation, u"b");
        now = EncodeDateTime({2024, 3, 5, 15, 8, 10, 5});
        FForm->Log(lgGeneral, ltInformation, u"c");
        TFormatSettings dashed = HomeFormatSettings();
        dashed.TimeSeparator = u'-';
        PinFormatSettings(dashed);
        FForm->Log(lgGeneral, ltInformation, u"d");
        // The tree is read once, after all four calls, and still shows three different time texts.
        // Clock and separator must therefore be taken when a line is logged, not when it is
        // displayed. The hour is left out: 15:08:10.005 reads "08:10:005", with the milliseconds
        // padded to three digits.
        QCOMPARE(TopLevelTexts(*FForm->Tree()),
                 (QStringList{"08-10-005 [I] Gen: d", "08:10:005 [I] Gen: c", "07:09:123 [I] Gen: b",
                              "07:09:123 [I] Gen: a"}));
    }

    void formatFollowsTheCodePage()
    {
        // Puts the code page back when the function ends. QCOMPARE returns from the function on a
        // failure, so a plain call at the end would be skipped and later tests would run with
        // UTF-8.
        struct TRestoreCodePage {
            std::string Name = AnsiCodePageName();
            ~TRestoreCodePage() { SetAnsiCodePage(Name); }
        } restore;
        const TPinnedMoment moment;
        FForm->Log(lgGeneral, ltInformation, u"日本 %s", {u"x"});
        SetAnsiCodePage("UTF-8");
        FForm->Log(lgGeneral, ltInformation, u"日本 %s", {u"x"});
        // The older line keeps its question marks after the switch to UTF-8: the conversion
        // belongs to the moment of logging, and characters lost there do not come back.
        QCOMPARE(TopLevelTexts(*FForm->Tree()),
                 (QStringList{kLineTime + "[I] Gen: 日本 x", kLineTime + "[I] Gen: ?? x"}));
    }

    void newestLineOnTop()
    {
        const TPinnedMoment moment;
        for (const char16_t* text : {u"один", u"два", u"три"}) FForm->Log(lgGeneral, ltInformation, text);
        QCOMPARE(TopLevelTexts(*FForm->Tree()),
                 (QStringList{kLineTime + "[I] Gen: три", kLineTime + "[I] Gen: два", kLineTime + "[I] Gen: один"}));
        // The entries keep the order in which the lines came.
        QCOMPARE(FForm->Lines().front().Item->text(0), kLineTime + "[I] Gen: один");
        QCOMPARE(FForm->Lines().back().Item->text(0), kLineTime + "[I] Gen: три");
    }

    // AddLine takes the type, the line's own id, the id of its parent and the text. Two lines
    // share id 7 here to show which one collects the children.
    void parentNesting()
    {
        const TPinnedMoment moment;
        QTreeWidgetItem* first7 = FForm->AddLine(ltNone, 7, 0, u"first 7");
        QTreeWidgetItem* second7 = FForm->AddLine(ltNone, 7, 0, u"second 7");
        FForm->AddLine(ltNone, 0, 7, u"child A");
        QTreeWidgetItem* childB = FForm->AddLine(ltNone, 8, 7, u"child B");
        FForm->AddLine(ltNone, 0, 8, u"grandchild");
        FForm->AddLine(ltNone, 0, 99, u"unknown parent");
        // The parent is looked up among the earlier lines. No earlier line has id 5, so this one
        // goes to the top level and does not become its own child, just like the line with the
        // unknown parent 99.
        FForm->AddLine(ltNone, 5, 5, u"own id as parent");

        QCOMPARE(TopLevelTexts(*FForm->Tree()), (QStringList{kLineTime + "own id as parent", kLineTime + "unknown parent",
                                                             kLineTime + "second 7", kLineTime + "first 7"}));
        // Both children stand under the earliest line with id 7, the later one first.
        QCOMPARE(ChildTexts(*first7), (QStringList{kLineTime + "child B", kLineTime + "child A"}));
        QCOMPARE(second7->childCount(), 0);
        QCOMPARE(ChildTexts(*childB), QStringList{kLineTime + "grandchild"});
        // Entries count nested lines too: four at the top level, two children and one grandchild.
        QCOMPARE(FForm->Lines().size(), 7u);

        // Cleared lines are no parents any more.
        FForm->NClearClick();
        FForm->AddLine(ltNone, 0, 7, u"after clear");
        QCOMPARE(TopLevelTexts(*FForm->Tree()), QStringList{kLineTime + "after clear"});
    }

    void typeImage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QColor>("square"); // invalid: no image
        QTest::newRow("none: green") << int(ltNone) << QColor(0, 255, 0);
        QTest::newRow("error: red") << int(ltError) << QColor(255, 0, 0);
        QTest::newRow("warning: magenta") << int(ltWarning) << QColor(255, 0, 255);
        // An invalid QColor stands for a type without an image; typeImage turns it into the
        // expectation of a null icon.
        QTest::newRow("information: none") << int(ltInformation) << QColor();
    }
    void typeImage()
    {
        QFETCH(int, type);
        QFETCH(QColor, square);
        FForm->Log(lgGeneral, TLogTypeMessage(type), u"text");
        const QIcon icon = FForm->Tree()->topLevelItem(0)->icon(0);
        QCOMPARE(icon.isNull(), !square.isValid());
        // A null icon has no pixels to compare, so the row ends here.
        if (!square.isValid()) return;
        // Pixel 8,8 lies inside the square, which covers 4 to 11, and pixel 2,2 lies in the white
        // border. One probe of each tells the colour and shows that the image is not filled
        // completely.
        QCOMPARE(IconPixel(icon, 8, 8), square);
        QCOMPARE(IconPixel(icon, 2, 2), QColor(Qt::white));
    }

    void lineCopiesKeepTextImageAndSubLines()
    {
        const TPinnedMoment moment;
        QTreeWidgetItem* parent = FForm->AddLine(ltError, 1, 0, u"parent");
        FForm->AddLine(ltWarning, 2, 1, u"child");
        FForm->AddLine(ltNone, 0, 2, u"grandchild");
        // clone() is virtual and copies the sub-items as well. The copy belongs to no tree, so the
        // unique_ptr owns it and deletes it together with its children.
        std::unique_ptr<QTreeWidgetItem> copy(parent->clone());
        QCOMPARE(copy->text(0), kLineTime + "parent");
        QCOMPARE(IconPixel(copy->icon(0), 8, 8), QColor(255, 0, 0));
        QCOMPARE(ChildTexts(*copy), QStringList{kLineTime + "child"});
        QCOMPARE(IconPixel(copy->child(0)->icon(0), 8, 8), QColor(255, 0, 255));
        QCOMPARE(ChildTexts(*copy->child(0)), QStringList{kLineTime + "grandchild"});

        // Text and image set later replace the line's own.
        parent->setText(0, QStringLiteral("renamed"));
        // Setting an empty icon must really remove the image; falling back to the red square of
        // the error type would fail the check below.
        parent->setIcon(0, QIcon());
        QCOMPARE(parent->text(0), QStringLiteral("renamed"));
        QVERIFY(parent->icon(0).isNull());
    }

    void capClearsPastTenThousand()
    {
        const TPinnedMoment moment;
        // The ids run from 1 to 10000. The next line names id 1 as its parent, which gives 10001
        // entries but still 10000 top-level items.
        for (int i = 0; i < 10000; ++i) FForm->AddLine(ltNone, i + 1, 0, u"line");
        FForm->AddLine(ltNone, 0, 1, u"the 10001st");
        QCOMPARE(FForm->Lines().size(), 10001u);
        QCOMPARE(FForm->Tree()->topLevelItemCount(), 10000);

        // At 10000 held lines the previous call still added its line. This call finds 10001, so
        // everything is cleared first and the new line is then added, which leaves exactly one
        // entry.
        FForm->Log(lgGeneral, ltError, u"after the cap");
        QCOMPARE(FForm->Lines().size(), 1u);
        QCOMPARE(TopLevelTexts(*FForm->Tree()), QStringList{kLineTime + "[E] Gen: after the cap"});
        // The parents of the cleared lines are gone with them.
        FForm->AddLine(ltNone, 0, 1, u"orphan");
        // Id 1 belonged to a cleared line, so the orphan stands at the top level beside the line
        // logged after the cap.
        QCOMPARE(FForm->Tree()->topLevelItemCount(), 2);
    }

    void clearEmptiesTheWindow()
    {
        for (int i = 0; i < 3; ++i) FForm->Log(lgGeneral, ltInformation, u"text");
        FForm->NClearClick();
        QCOMPARE(FForm->Tree()->topLevelItemCount(), 0);
        QVERIFY(FForm->Lines().empty());
        FForm->Log(lgGeneral, ltInformation, u"again");
        QCOMPARE(FForm->Tree()->topLevelItemCount(), 1);
    }

    void hiddenWindowStillFills()
    {
        const TPinnedMoment moment;
        // The view as the screen has it, without asking the window for its tree.
        auto* view = FForm->findChild<QTreeWidget*>(QStringLiteral("FTree"));
        FForm->Log(lgGeneral, ltInformation, u"one");
        FForm->AddLine(ltError, 7, 0, u"parent");
        FForm->AddLine(ltNone, 0, 7, u"child");
        QVERIFY(!FForm->isVisible());
        // The entries are complete while the window is still hidden, whether or not the view has
        // taken the lines yet.
        QCOMPARE(FForm->Lines().size(), 3u);

        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QCOMPARE(TopLevelTexts(*view), (QStringList{kLineTime + "parent", kLineTime + "[I] Gen: one"}));
        QCOMPARE(ChildTexts(*view->topLevelItem(0)), QStringList{kLineTime + "child"});

        // A shown window takes new lines into its view with the event loop's next turn.
        FForm->Log(lgGeneral, ltInformation, u"while shown");
        // Reading the view directly does not make the window place its lines, so the check has to
        // let the event loop run until the third top-level item appears.
        QTRY_COMPARE(view->topLevelItemCount(), 3);
        QCOMPARE(view->topLevelItem(0)->text(0), kLineTime + "[I] Gen: while shown");
        FForm->hide();
        FForm->Log(lgGeneral, ltInformation, u"hidden again");
        // After hiding, the lines are read through Tree(), which must include the one logged a
        // moment ago although no event loop turn came between.
        QCOMPARE(TopLevelTexts(*FForm->Tree()),
                 (QStringList{kLineTime + "[I] Gen: hidden again", kLineTime + "[I] Gen: while shown",
                              kLineTime + "parent", kLineTime + "[I] Gen: one"}));
    }

    // Lines of another thread: made there, answered at once (AddLine with
    // none), placed before the next line of the window's own thread with
    // their text, image and parent as on the window's thread.
    void linesOfAnotherThreadKeepTextOrderAndNesting()
    {
        const TPinnedMoment moment;
        FForm->Log(lgGeneral, ltInformation, u"before");
        std::int32_t logged = 0;
        // A non-null start value that is never dereferenced. It makes the later check meaningful,
        // because AddLine itself must have replaced it with null.
        QTreeWidgetItem* added = reinterpret_cast<QTreeWidgetItem*>(this);
        // The thread is joined before the results are read, so logged and added are final and all
        // four worker lines come before the next line of the window's thread.
        std::thread([&] {
            logged = FForm->Log(lgGeneral, ltError, u"Ошибка %d", {3});
            added = FForm->AddLine(ltWarning, 7, 0, u"parent");
            FForm->AddLine(ltNone, 0, 7, u"child");
            FForm->Log(lgDataBase, ltInformation, u"%d строк", {u"not a number"});
        }).join();
        QCOMPARE(logged, 1);
        QVERIFY(!added);
        FForm->Log(lgGeneral, ltInformation, u"after");

        QCOMPARE(TopLevelTexts(*FForm->Tree()),
                 (QStringList{kLineTime + "[I] Gen: after", kLineTime + "[I] DB: %d строк", kLineTime + "parent",
                              kLineTime + "[E] Gen: Ошибка 3", kLineTime + "[I] Gen: before"}));
        // Newest first, index 0 is "after", 1 the DB line and 2 "parent". The child is not counted
        // because it hangs below its parent.
        QTreeWidgetItem* parent = FForm->Tree()->topLevelItem(2);
        QCOMPARE(ChildTexts(*parent), QStringList{kLineTime + "child"});
        QCOMPARE(IconPixel(parent->icon(0), 8, 8), QColor(255, 0, 255));
        // One line before the thread, four from it and one after it; the nested child has an entry
        // too.
        QCOMPARE(FForm->Lines().size(), 6u);
    }

    // Waiting lines reach a window that nobody asks for its tree, with the
    // event loop's next turn.
    void linesOfAnotherThreadArriveByThemselves()
    {
        auto* view = FForm->findChild<QTreeWidget*>(QStringLiteral("FTree"));
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        std::thread([&] { FForm->Log(lgGeneral, ltInformation, u"from a worker"); }).join();
        // The worker has ended, but its line is placed on the window's thread, so the event loop
        // has to run before the view shows it.
        QTRY_COMPARE(view->topLevelItemCount(), 1);
    }

    void goneWindowRefusesLinesOfOtherThreads()
    {
        // The shared pointer keeps the inbox alive after the window is destroyed. A thread that
        // may outlast the window must hold the inbox and use the static post functions, since
        // calling Log on the window would then touch a dead object.
        const std::shared_ptr<TLineInbox> inbox = FForm->Inbox();
        FForm.reset();
        // Both start values differ from the expected answers -1 and false, so the checks cannot
        // pass unless the calls wrote their results.
        std::int32_t logged = 0;
        bool posted = true;
        std::thread([&] {
            logged = TFormLog::PostLog(*inbox, lgGeneral, ltInformation, u"late", {});
            posted = TFormLog::PostLine(*inbox, ltNone, 1, 0, u"late");
        }).join();
        QCOMPARE(logged, -1);
        QVERIFY(!posted);
    }

    void clearDropsWaitingLines()
    {
        for (int i = 0; i < 3; ++i) FForm->Log(lgGeneral, ltInformation, u"waiting");
        // Nothing has read the tree yet, so the three lines may still be waiting to be placed.
        // Clearing has to drop those as well; otherwise the count below would be 4.
        FForm->NClearClick();
        FForm->Log(lgGeneral, ltInformation, u"after");
        QCOMPARE(FForm->Tree()->topLevelItemCount(), 1);
    }

    void commandEntryFollowsTheHandler()
    {
        // The handler decides whether the command entry is visible: setting one shows the entry,
        // and setting an empty one hides it again.
        FForm->SetOnCommand([](std::u16string_view) -> WordBool { return wbTrue; });
        QVERIFY(!FForm->Memo()->isHidden());
        QVERIFY(FForm->GetOnCommand());
        FForm->SetOnCommand({});
        QVERIFY(FForm->Memo()->isHidden());
        QVERIFY(!FForm->GetOnCommand());
    }

    // The column logged tells whether a command line appears in the tree, called whether the
    // handler receives the text. They differ in the row without a handler, where the command is
    // still logged. Ctrl+Enter, an empty entry and an ordinary key do neither.
    void commandEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<THandler>("handler");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("called");
        const QString x = QStringLiteral("x");
        QTest::newRow("Enter") << x << int(Qt::Key_Return) << 0 << THandler::Recording << true << true;
        QTest::newRow("keypad Enter") << x << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << THandler::Recording
                                      << true << true;
        QTest::newRow("Shift+Enter") << x << int(Qt::Key_Return) << int(Qt::ShiftModifier) << THandler::Recording
                                     << true << true;
        QTest::newRow("Ctrl+Enter") << x << int(Qt::Key_Return) << int(Qt::ControlModifier) << THandler::Recording
                                    << false << false;
        QTest::newRow("empty entry") << QString() << int(Qt::Key_Return) << 0 << THandler::Recording << false << false;
        QTest::newRow("another key") << x << int(Qt::Key_A) << 0 << THandler::Recording << false << false;
        QTest::newRow("failing handler") << x << int(Qt::Key_Return) << 0 << THandler::Throwing << true << true;
        QTest::newRow("no handler") << x << int(Qt::Key_Return) << 0 << THandler::None << true << false;
    }
    void commandEntry()
    {
        QFETCH(QString, entry);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(THandler, handler);
        QFETCH(bool, logged);
        QFETCH(bool, called);
        const TPinnedMoment moment;
        std::vector<std::u16string> commands;
        if (handler != THandler::None)
            FForm->SetOnCommand([&](std::u16string_view AMsg) -> WordBool {
                // The command is recorded before the throw, so the failing row can prove that the
                // handler was reached. The exception must not leave the window: the test goes on
                // normally after keyClick.
                commands.emplace_back(AMsg);
                if (handler == THandler::Throwing) throw std::runtime_error("handler failed");
                return wbFalse;
            });
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QPlainTextEdit* memo = FForm->Memo();
        memo->setPlainText(entry);
        // setPlainText leaves the cursor at the start. Without this move the typed key would land
        // before the text, and the startsWith check below would fail.
        memo->moveCursor(QTextCursor::End);

        QTest::keyClick(memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // Commands are logged in the group lgNone with the information type, hence "[I] Non:". The
        // handler's answer wbFalse does not suppress the line.
        const QStringList expectedLines = logged ? QStringList{kLineTime + "[I] Non: Команда \"x\""} : QStringList{};
        QCOMPARE(TopLevelTexts(*FForm->Tree()), expectedLines);
        QCOMPARE(commands, called ? std::vector<std::u16string>{u"x"} : std::vector<std::u16string>{});
        // The entry keeps its text; the key went on to it.
        QVERIFY(memo->toPlainText().startsWith(entry));
    }

    // Running a command neither consumes the key nor empties the entry: the Enter still adds a
    // line break behind the text.
    void enterReachesTheEntry()
    {
        FForm->SetOnCommand([](std::u16string_view) -> WordBool { return wbTrue; });
        QPlainTextEdit* memo = FForm->Memo();
        memo->setPlainText(QStringLiteral("cmd"));
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->toPlainText(), QStringLiteral("cmd\n"));
    }

private:
    // Made by init and released by cleanup. A test may release it earlier, because resetting an
    // empty pointer does nothing.
    std::unique_ptr<TFormLog> FForm;
};

// Supplies main with the application object that widgets need. The moc include has to follow the
// class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestFormLog)
#include "unLogFormTreeQTest.moc"
