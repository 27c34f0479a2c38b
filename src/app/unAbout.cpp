#include "unAbout.h"

#include "AnsiShown.h"
#include "AppSettings.h"
#include "ApplicationIcon.h"
#include "LinkLabel.h"
#include "platform/VersionInfo.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QUrl>

#include <cstdint>
#include <vector>

#ifndef ZM_WEB_ADDRESS
#error "the build gives the maker's web address as ZM_WEB_ADDRESS"
#endif

namespace {

constexpr QSize kClientSize(312, 133);
constexpr int kMaxValueLength = 255;
constexpr int kTallText = 70;      // a version text taller than this grows the window
constexpr int kTextAllowance = 90; // outer height over the text's height
constexpr int kPictureSize = 64;
const QString kCrLf = QStringLiteral("\r\n");

// A value of the Russian Windows-1251 table; nothing when it is missing or empty.
std::optional<QString> StringValue(const std::vector<std::uint8_t>& ABlock, std::u16string_view AKey)
{
    std::u16string text;
    std::uint32_t length = 0;
    if (!VerQueryValue(ABlock, u"\\StringFileInfo\\041904E3\\" + std::u16string(AKey), text, length) || length <= 1)
        return std::nullopt;
    QString value = QString::fromStdU16String(text).left(kMaxValueLength);
    if (!value.isEmpty() && value.back().isHighSurrogate()) value.chop(1);
    return value;
}

// The height of a label's word-wrapped text at AWidth. A line break at the
// end opens no further line, and an empty text takes one line.
int WrappedTextHeight(const QLabel& ALabel, int AWidth)
{
    QString text = ALabel.text();
    if (text.endsWith(u'\n')) text.chop(text.endsWith(kCrLf) ? 2 : 1);
    if (text.isEmpty()) text = QStringLiteral(" ");
    const QRect bounds(0, 0, AWidth, QWIDGETSIZE_MAX);
    return ALabel.fontMetrics().boundingRect(bounds, Qt::AlignLeft | Qt::TextWordWrap, text).height();
}

// Only web pages are opened, so an address from the settings can never make
// the desktop start a program or open a local file.
bool IsWebAddress(const QUrl& AUrl)
{
    return AUrl.isValid() && (AUrl.scheme() == QLatin1String("http") || AUrl.scheme() == QLatin1String("https")) && !AUrl.host().isEmpty();
}

} // namespace

std::optional<QString> VersionText(const std::string& AFileName)
{
    const std::uint32_t size = GetFileVersionInfoSize(AFileName);
    if (size == 0) return std::nullopt;
    std::vector<std::uint8_t> block(size);
    if (!GetFileVersionInfo(AFileName, block)) return std::nullopt;

    QString text;
    if (const auto name = StringValue(block, u"ProductName")) {
        text += *name;
        const auto version = StringValue(block, u"ProductVersion");
        text += version ? QStringLiteral(" (") + *version + QLatin1Char(')') + kCrLf : kCrLf;
    }
    static const struct {
        std::u16string_view Key;
        const char16_t* Prefix;
    } kLines[] = {
        {u"OriginalFilename", u"Имя файла: "}, {u"InternalName", u""},        {u"FileVersion", u"Версия: "},
        {u"LegalCopyright", u""},              {u"CompanyName", u"Компания: "}, {u"FileDescription", u"Описание: "},
    };
    for (const auto& line : kLines)
        if (const auto value = StringValue(block, line.Key)) text += QString::fromUtf16(line.Prefix) + *value + kCrLf;
    return text;
}

QString DefaultWebAddress() { return QStringLiteral(ZM_WEB_ADDRESS); }

QString ProgramWebAddress()
{
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    return settings.value(kWebAddressKey, DefaultWebAddress()).toString();
}

void ShowAboutBox(QWidget* AOwner)
{
    // Held weakly: should the owner go while the box is up, it takes the box along.
    QPointer<TfmAbout> fmAbout = new TfmAbout(AOwner);
    fmAbout->SetPicture(ApplicationIcon());
    fmAbout->SetLink(ProgramWebAddress().toStdU16String());
    fmAbout->exec();
    delete fmAbout.data();
}

// ---- TfmAbout --------------------------------------------------------------

TfmAbout::TfmAbout(QWidget* AOwner, std::string AProgramFile)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FProgramFile(std::move(AProgramFile))
{
    setObjectName(QStringLiteral("fmAbout"));
    CreateControls();
    FormCreate();
}

void TfmAbout::CreateControls()
{
    QFont formFont = font();
    formFont.setPixelSize(11);
    setFont(formFont);
    setFixedSize(kClientSize);
    FAnchoredSize = kClientSize;

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(4, 4, 83, 83);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Panel1->contentsRect());
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setAccessibleName(QStringLiteral("Значок программы"));

    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setGeometry(96, 0, 215, 33);
    QFont headingFont(QStringLiteral("Arial"));
    headingFont.setPixelSize(13);
    headingFont.setBold(true);
    lbName->setFont(headingFont);
    lbName->setAlignment(Qt::AlignCenter);
    lbName->setWordWrap(true);

    lbCopyright = new QLabel(this);
    lbCopyright->setObjectName(QStringLiteral("lbCopyright"));
    lbCopyright->setGeometry(96, 34, 215, 26);
    lbCopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbCopyright->setWordWrap(true);

    lbWWW = new TLinkLabel(this);
    lbWWW->setObjectName(QStringLiteral("lbWWW"));
    lbWWW->move(4, 85);
    QFont linkFont = lbWWW->font();
    linkFont.setUnderline(true);
    lbWWW->setFont(linkFont);
    QPalette linkPalette = lbWWW->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    lbWWW->setPalette(linkPalette);
    connect(lbWWW, &TLinkLabel::Activated, this, &TfmAbout::lbWWWClick);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(0, kClientSize.height() - 34, kClientSize.width(), 34);
    Bevel1->installEventFilter(this); // draws its line

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(234, 106, 75, 25);
    BitBtn1->setDefault(true);
    // The box opens with OK in the focus, so Enter closes it; Tab reaches the link.
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmAbout::FormCreate()
{
    setWindowTitle(QStringLiteral("О программе"));
    if (parentWidget()) lbName->setText(parentWidget()->window()->windowTitle());
    SetLink(DefaultWebAddress().toStdU16String());

    const auto text = VersionText(FProgramFile);
    if (!text) return; // no block: the design size stays
    lbCopyright->setText(*text);
    FitVersionText();
}

// The label takes the window's width less its left edge and 5, and the height
// of its wrapped text; a tall text makes the window taller.
void TfmAbout::FitVersionText()
{
    ensurePolished();
    const int width = frameGeometry().width() - lbCopyright->x() - 5;
    lbCopyright->resize(width, WrappedTextHeight(*lbCopyright, width));
    if (lbCopyright->height() <= kTallText) return;
    const int frameHeight = frameGeometry().height() - height();
    setFixedSize(this->width(), lbCopyright->height() + kTextAllowance - frameHeight);
    AnchorControls();
}

void TfmAbout::SetPicture(const QIcon& AIcon)
{
    Image1->setPixmap(AIcon.pixmap(QSize(kPictureSize, kPictureSize), devicePixelRatioF()));
}

QPixmap TfmAbout::Picture() const { return Image1->pixmap(); }

void TfmAbout::SetLink(std::u16string_view AUrl)
{
    lbWWW->setText(AnsiShown(AUrl));
    lbWWW->adjustSize();
}

void TfmAbout::lbWWWClick()
{
    const QUrl url(lbWWW->text(), QUrl::StrictMode);
    if (IsWebAddress(url)) QDesktopServices::openUrl(url); // a failure to open is not reported
}

bool TfmAbout::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == Bevel1 && AEvent->type() == QEvent::Paint) {
        // A lowered line along the top edge.
        QPainter painter(Bevel1);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 0, Bevel1->width() - 1, 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 1, Bevel1->width() - 1, 1);
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfmAbout::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    AnchorControls();
}

// Anchors: the labels on top stretch with the width; the link keeps its place
// from the bottom left, the button from the bottom right, the line along the bottom.
void TfmAbout::AnchorControls()
{
    const int dx = width() - FAnchoredSize.width();
    const int dy = height() - FAnchoredSize.height();
    if (dx == 0 && dy == 0) return;
    FAnchoredSize = size();
    for (QWidget* label : {static_cast<QWidget*>(lbName), static_cast<QWidget*>(lbCopyright)})
        label->resize(label->width() + dx, label->height());
    lbWWW->move(lbWWW->x(), lbWWW->y() + dy);
    Bevel1->setGeometry(Bevel1->x(), Bevel1->y() + dy, Bevel1->width() + dx, Bevel1->height());
    BitBtn1->move(BitBtn1->x() + dx, BitBtn1->y() + dy);
}
