/*
 * Tests the About box: its designed look, the version text it reads from a program file, the web
 * address it shows and opens, its keyboard and screen reader behaviour, and the command that runs
 * it modally. The tests build the box over one shared owner widget, and the version cases feed it
 * files prepared with different version blocks. Links never reach a browser: URL handlers
 * registered once for the whole run divert them into a list that the link tests compare. Settings
 * are redirected before a test touches them, and the list is emptied before each test.
 */
#include "app/AppSettings.h"
#include "app/ApplicationIcon.h"
#include "app/unAbout.h"

#include "platform/VersionInfo.h"

#include "AccessibleTree.h"
#include "TempDir.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <vector>

#ifndef ZM_TASKS_FILE
#error "ZM_TASKS_FILE must name the ZM_Tasks program"
#endif

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kMainCaption = QStringLiteral("Управление заданиями");
constexpr int kDesignHeight = 133;

// Looks a control up by object name and type at any depth under the dialog. A missing one aborts
// the whole run with its name, so callers use the result without a null check.
template <typename T> T* Control(QWidget& ADialog, const char* AName)
{
    auto* control = ADialog.findChild<T*>(QString::fromLatin1(AName));
    if (!control) qFatal("no control %s", AName);
    return control;
}

// Joins lines as the box's label holds them, with CR LF after the last one too: two lines "a" and
// "b" give "a\r\nb\r\n", and no lines give an empty string.
QString Lines(std::initializer_list<QString> ALines)
{
    QString text;
    for (const QString& line : ALines) text += line + kCrLf;
    return text;
}

// 17 characters repeated 20 times make 340, well past the limit of 255 that the cut is tested
// against; 255 is exactly 15 repeats, so the cut text ends in a space.
QString LongValue() { return QStringLiteral("Длинное значение ").repeated(20); }

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
public slots:
    // Receives the diverted links. It is a public slot because Qt Test runs private slots as
    // tests, and it must stay a slot because the URL handler calls it by name.
    void OpenUrl(const QUrl& AUrl) { FOpened.append(AUrl); }

private slots:
    void initTestCase()
    {
        // Must come before the first QSettings object: a changed path does not affect objects that
        // already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(FSettingsDir.str()));
        // "file" and "ftp" are diverted as well, although the box must refuse them: if it did open
        // one, the link would land in FOpened and fail the comparison instead of starting a
        // program.
        for (const char* scheme : {"http", "https", "file", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "OpenUrl");
        FOwner.setWindowTitle(kMainCaption);
    }
    // Runs before each data row as well as each test function, so a link opened in one row cannot
    // satisfy the next.
    void init() { FOpened.clear(); }
    void cleanupTestCase()
    {
        // The handlers point at this object, so they are removed while it still exists.
        for (const char* scheme : {"http", "https", "file", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void designedWindow()
    {
        TfmAbout fmAbout(&FOwner, ProgramFilePath());
        QCOMPARE(fmAbout.windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(fmAbout.size(), QSize(312, kDesignHeight));
        QCOMPARE(Control<QFrame>(fmAbout, "Panel1")->geometry(), QRect(4, 4, 83, 83));
        auto* lbName = Control<QLabel>(fmAbout, "lbName");
        QCOMPARE(lbName->text(), kMainCaption);
        QCOMPARE(lbName->geometry(), QRect(96, 0, 215, 33));
        QVERIFY(lbName->font().bold());
        QCOMPARE(lbName->font().pixelSize(), 13);
        // alignment() returns a flags type and QCOMPARE wants the same type on both sides, hence
        // the wrapping.
        QCOMPARE(lbName->alignment(), Qt::Alignment(Qt::AlignCenter));
        QVERIFY(lbName->wordWrap());
        auto* lbWWW = Control<QLabel>(fmAbout, "lbWWW");
        QCOMPARE(lbWWW->pos(), QPoint(4, 85));
        QVERIFY(lbWWW->font().underline());
        QCOMPARE(lbWWW->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(Control<QPushButton>(fmAbout, "BitBtn1")->geometry(), QRect(234, 106, 75, 25));
        QCOMPARE(Control<QFrame>(fmAbout, "Bevel1")->geometry(), QRect(0, kDesignHeight - 34, 312, 34));
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("file");
        // Whether a version block could be read at all, kept apart from the text because a
        // readable block may still yield none.
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("text");
        QTest::newRow("the program's own block")
            << QString::fromUtf8(ZM_TASKS_FILE) << true
            << Lines({QStringLiteral("Система модулей ZM (0.1)"), QStringLiteral("Имя файла: ZM_Tasks"),
                      QStringLiteral("ZM_Tasks"), QStringLiteral("Версия: 0.0.1.3"),
                      QStringLiteral("Описание: Решение заданий")});
        QTest::newRow("no block") << QString::fromStdString(ProgramFilePath()) << false << QString();
        // The block is readable but yields no strings: the result is present and empty, unlike the
        // row above, where there is no result.
        QTest::newRow("another language") << QString::fromUtf8(ZM_VERSION_OTHER_LANGUAGE) << true << QString();
        QTest::newRow("product name missing: no product version either")
            << QString::fromUtf8(ZM_VERSION_NO_PRODUCT_NAME) << true << Lines({QStringLiteral("ZM_Tasks"), QStringLiteral("Версия: 0.0.1.3")});
        QTest::newRow("product version empty: the name alone")
            << QString::fromUtf8(ZM_VERSION_NO_PRODUCT_VERSION) << true
            << Lines({QStringLiteral("Система модулей ZM"), QStringLiteral("ZM_Tasks")});
        // The limit counts characters of the value alone; the line break comes after the 255th.
        QTest::newRow("a long value cut to 255")
            << QString::fromUtf8(ZM_VERSION_LONG_VALUE) << true
            << Lines({QStringLiteral("Система модулей ZM (0.1)"), LongValue().left(255)});
    }

    void versionText()
    {
        QFETCH(QString, file);
        QFETCH(bool, read);
        QFETCH(QString, text);
        // Checked on the function itself, since the label is empty both for an unreadable block
        // and for an empty text.
        QCOMPARE(VersionText(file.toStdString()).has_value(), read);
        TfmAbout fmAbout(&FOwner, file.toStdString());
        auto* lbCopyright = Control<QLabel>(fmAbout, "lbCopyright");
        QCOMPARE(lbCopyright->text(), text);
        // Without a block the label keeps its designed place and width of 215, and the window its
        // designed size.
        if (!read) {
            QCOMPARE(lbCopyright->geometry(), QRect(96, 34, 215, 26));
            QCOMPARE(fmAbout.size(), QSize(312, kDesignHeight));
            return;
        }
        // With a block the label is refitted to the window, from its left edge at 96 to a margin
        // of 5: 312 - 96 - 5 = 211 when the frame adds nothing.
        QCOMPARE(lbCopyright->width(), fmAbout.frameGeometry().width() - 96 - 5);
        // Every line shows; the line break that ends the text opens no empty line.
        const int lineHeight = lbCopyright->fontMetrics().lineSpacing();
        // heightForWidth counts the empty line after the final break, so one line is taken off. An
        // empty text has no such break and is left out.
        if (!text.isEmpty()) QCOMPARE(lbCopyright->height(), lbCopyright->heightForWidth(lbCopyright->width()) - lineHeight);
        // The limit is strict: a label 70 high keeps the window at 133, while one 71 high makes it
        // 161.
        const int expected = lbCopyright->height() > 70 ? lbCopyright->height() + 90 : kDesignHeight;
        QCOMPARE(fmAbout.frameGeometry().height(), expected);
    }

    // The five designed lines fit; a long text grows the window, and the
    // controls anchored to the bottom move with it.
    void heightRule()
    {
        TfmAbout designed(&FOwner, ZM_TASKS_FILE);
        QVERIFY(Control<QLabel>(designed, "lbCopyright")->height() <= 70);
        QCOMPARE(designed.height(), kDesignHeight);
        TfmAbout fmAbout(&FOwner, ZM_VERSION_LONG_VALUE);
        auto* lbCopyright = Control<QLabel>(fmAbout, "lbCopyright");
        QVERIFY(lbCopyright->height() > 70);
        const int height = lbCopyright->height() + 90;
        QCOMPARE(fmAbout.frameGeometry().height(), height);
        // The distances from the bottom are those of the designed window: 133 - 27 = 106 for the
        // button, 133 - 48 = 85 for the link and 133 - 34 = 99 for the bevel.
        QCOMPARE(Control<QPushButton>(fmAbout, "BitBtn1")->geometry(), QRect(234, height - 27, 75, 25));
        QCOMPARE(Control<QLabel>(fmAbout, "lbWWW")->y(), height - 48);
        QCOMPARE(Control<QFrame>(fmAbout, "Bevel1")->geometry(), QRect(0, height - 34, 312, 34));
        fmAbout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fmAbout));
        // Asked again after showing, because a layout pass or the window frame could still move
        // the controls.
        QCOMPARE(Control<QPushButton>(fmAbout, "BitBtn1")->y(), height - 27);
        QVERIFY(lbCopyright->geometry().bottom() < Control<QLabel>(fmAbout, "lbWWW")->y());
    }

    void defaultLinkIsTheBlocksComments()
    {
        // The buffer must have the size the first call reports before the block is read into it;
        // the query then searches that buffer, not the file.
        std::vector<std::uint8_t> block(GetFileVersionInfoSize(ZM_TASKS_FILE));
        QVERIFY(GetFileVersionInfo(ZM_TASKS_FILE, block));
        std::u16string comments;
        std::uint32_t length = 0;
        // The string table is named by language and code page in hex, so this path finds only
        // strings stored under that pair.
        QVERIFY(VerQueryValue(block, u"\\StringFileInfo\\041904E3\\Comments", comments, length));
        QCOMPARE(QString::fromStdU16String(comments), DefaultWebAddress());
        TfmAbout fmAbout(&FOwner, ZM_TASKS_FILE);
        QCOMPARE(Control<QLabel>(fmAbout, "lbWWW")->text(), DefaultWebAddress());
    }

    void clickOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://zm.example/about?x=1") << true;
        QTest::newRow("http") << QStringLiteral("http://zm.example/") << true;
        QTest::newRow("a local file") << QStringLiteral("file:///usr/bin/xterm") << false;
        QTest::newRow("a path") << QStringLiteral("/usr/bin/xterm") << false;
        QTest::newRow("another scheme") << QStringLiteral("ftp://zm.example/") << false;
        // The scheme is allowed but the host is empty, so a check of the scheme alone would let
        // this row through.
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void clickOpensOnlyWebAddresses()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        TfmAbout fmAbout(&FOwner, ProgramFilePath());
        fmAbout.SetLink(link.toStdU16String());
        auto* lbWWW = Control<QLabel>(fmAbout, "lbWWW");
        // A refused address is still shown as it was given; only opening it is restricted.
        QCOMPARE(lbWWW->text(), link);
        fmAbout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fmAbout));
        QTest::mouseClick(lbWWW, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(FOpened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    }

    // The box opens with OK in the focus; Tab reaches the link, and Enter or
    // Space on it opens a web address, as a click does.
    void keyboardOpensTheLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Enter") << QStringLiteral("https://zm.example/") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter") << QStringLiteral("https://zm.example/") << int(Qt::Key_Enter) << true;
        QTest::newRow("Space") << QStringLiteral("http://zm.example/") << int(Qt::Key_Space) << true;
        QTest::newRow("Enter on a local file") << QStringLiteral("file:///usr/bin/xterm") << int(Qt::Key_Return)
                                               << false;
    }
    void keyboardOpensTheLink()
    {
        QFETCH(QString, link);
        QFETCH(int, key);
        QFETCH(bool, opened);
        TfmAbout fmAbout(&FOwner, ProgramFilePath());
        fmAbout.SetLink(link.toStdU16String());
        fmAbout.show();
        // Exposure is not enough here: focus and key events need the window to be active.
        QVERIFY(QTest::qWaitForWindowActive(&fmAbout));
        QCOMPARE(fmAbout.focusWidget(), Control<QPushButton>(fmAbout, "BitBtn1"));
        // Keys are sent to the window, not to a control, so they take the normal route to
        // whichever control has the focus.
        QTest::keyClick(fmAbout.windowHandle(), Qt::Key_Tab);
        QCOMPARE(fmAbout.focusWidget(), Control<QLabel>(fmAbout, "lbWWW"));
        QTest::keyClick(fmAbout.windowHandle(), Qt::Key(key));
        QCOMPARE(FOpened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        // Enter on the link must not also press OK, which would close the box.
        QVERIFY(fmAbout.isVisible());
    }

    // A screen reader names every control: the picture, and the address as
    // a link whose press action opens it.
    void everyControlIsNamed()
    {
        TfmAbout fmAbout(&FOwner, ZM_TASKS_FILE);
        fmAbout.SetPicture(ApplicationIcon());
        fmAbout.SetLink(u"https://zm.example/");
        fmAbout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fmAbout));
        QCOMPARE(UnnamedControls(&fmAbout), QStringList());
        QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(Control<QLabel>(fmAbout, "Image1"));
        QCOMPARE(picture->role(), QAccessible::Graphic);
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(Control<QLabel>(fmAbout, "lbWWW"));
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), QStringLiteral("https://zm.example/"));
        QVERIFY(link->state().focusable);
        QVERIFY(link->actionInterface());
        // Triggers the link as assistive technology would, without a mouse or key event.
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(FOpened, QList<QUrl>{QUrl(QStringLiteral("https://zm.example/"))});
    }

    // The main window's command: owned box, icon, the setting's address, modal
    // run, gone afterwards.
    void showAboutBox()
    {
        // The temporary object writes the value out when it is destroyed, at the end of this
        // statement, before the box asks for the address.
        QSettings(kSettingsOrganization, kSettingsApplication)
            .setValue(kWebAddressKey, QStringLiteral("https://settings.zm.example/"));
        QVERIFY(!ApplicationIcon().isNull());
        // Read while the box is up, checked once it is gone, so a failure cannot leave it open.
        TfmAbout* shown = nullptr;
        QWidget* owner = nullptr;
        bool pictured = false;
        QString link;
        QPoint centre;
        FOwner.setGeometry(100, 120, 640, 480);
        FOwner.show();
        // Queued before the call below because that call blocks in its own event loop, which is
        // what fires the timer. The captured locals stay alive as the function is still waiting
        // there.
        QTimer::singleShot(0, this, [&] {
            shown = qobject_cast<TfmAbout*>(QApplication::activeModalWidget());
            if (!shown) return;
            owner = shown->parentWidget();
            pictured = !shown->Picture().isNull();
            link = Control<QLabel>(*shown, "lbWWW")->text();
            centre = shown->frameGeometry().center();
            // Pressing OK ends the modal run and lets ShowAboutBox return, so everything needed
            // from the box is read before this.
            QTest::mouseClick(Control<QPushButton>(*shown, "BitBtn1"), Qt::LeftButton);
        });
        ShowAboutBox(&FOwner);
        // Only compared with null: the box is already destroyed here, so the pointer must not be
        // followed.
        QVERIFY(shown);
        QCOMPARE(owner, &FOwner);
        QVERIFY(pictured);
        QCOMPARE(link, QStringLiteral("https://settings.zm.example/"));
        // Allows for integer rounding of the two centres: one pixel off on both axes gives 2 and
        // passes.
        QVERIFY((centre - FOwner.frameGeometry().center()).manhattanLength() <= 2);
        FOwner.hide();
        QVERIFY(FOwner.findChildren<TfmAbout*>().isEmpty());
        QCOMPARE(ProgramWebAddress(), QStringLiteral("https://settings.zm.example/"));
        // Removing the key shows the fallback to the default address and leaves no setting behind
        // for other tests.
        QSettings(kSettingsOrganization, kSettingsApplication).remove(kWebAddressKey);
        QCOMPARE(ProgramWebAddress(), DefaultWebAddress());
    }

private:
    TempDir FSettingsDir;
    // Parent of the boxes under test. Those built on the stack end with their test, before this
    // widget, so it never deletes them itself.
    QWidget FOwner;
    QList<QUrl> FOpened;
};

// Creates the application object before the test object, which the widget member above depends on.
QTEST_MAIN(TestAbout)
#include "unAboutQTest.moc"
