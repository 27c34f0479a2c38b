/*
 * Gives a log window its fixed starting look and paints its icons in code, so no image files are
 * needed. The constructor does this once; later, each resize event passes through Qt's handling
 * and then the FormResize hook.
 */
#include "logwindow/unFormShablon.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>

namespace {

constexpr int kImageSize = 16;
constexpr int kSquareFirst = 4;
// Both ends are included: 4 to 11 is 8 pixels, leaving a white border of 4 on every side of the
// 16.
constexpr int kSquareLast = 11;

// A white image with a filled square from pixel 4 to 11 in both directions.
QIcon RunImage(const QColor& AColour)
{
    QImage image(kImageSize, kImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = kSquareFirst; y <= kSquareLast; ++y)
        for (int x = kSquareFirst; x <= kSquareLast; ++x) image.setPixelColor(x, y, AColour);
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TfmShablon::TfmShablon(QWidget* AOwner) : QWidget(AOwner, Qt::Window)
{
    setObjectName(QStringLiteral("fmShablon"));
    setWindowTitle(QStringLiteral("fmShablon"));
    move(213, 106);
    resize(495, 304);
    QFont font(QStringLiteral("MS Sans Serif"));
    // A pixel size, unlike a point size, does not scale with the screen's logical DPI.
    font.setPixelSize(11);
    setFont(font);
    setBackgroundRole(QPalette::Button);

    FRunImages = {RunImage(QColor(198, 198, 198)), RunImage(QColor(0, 0, 255)), RunImage(QColor(0, 255, 0)),
                  RunImage(QColor(255, 0, 255)), RunImage(QColor(255, 0, 0))};
}

void TfmShablon::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    FormResize();
}
