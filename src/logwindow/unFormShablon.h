#pragma once
// The template form: the designed frame of every log window and the image
// list its lines draw their type squares from.
#include <QIcon>
#include <QList>
#include <QWidget>

class TfmShablon : public QWidget {
    Q_OBJECT
public:
    // Always a top-level window; AOwner only ties its lifetime to another object.
    explicit TfmShablon(QWidget* AOwner = nullptr);

    // Five 16 x 16 squares: grey, blue, green, magenta, red.
    const QList<QIcon>& RunImages() const { return FRunImages; }

protected:
    // Bound to the resize event; the template does nothing.
    virtual void FormResize() {}
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    QList<QIcon> FRunImages;
};
