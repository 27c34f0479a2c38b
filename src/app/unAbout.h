#pragma once
// The About box: the program's picture, the main window's caption, the text of
// the program file's version block and the maker's web address.
#include "platform/ProcessInfo.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QFrame;
class QLabel;
class QPushButton;
class TLinkLabel;

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    // AProgramFile: the file whose version block is shown (tests give others).
    explicit TfmAbout(QWidget* AOwner, std::string AProgramFile = ProgramFilePath());

    // Image1's picture; the caller gives the application's icon.
    void SetPicture(const QIcon& AIcon);
    QPixmap Picture() const;
    void SetLink(std::u16string_view AUrl);

    // Opens the address lbWWW shows, web pages only (a click, Enter or Space on it).
    void lbWWWClick();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void CreateControls();
    void FormCreate();
    void FitVersionText();
    void AnchorControls();

    std::string FProgramFile;
    QSize FAnchoredSize; // the client size the anchored controls were placed for

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lbName = nullptr;
    QLabel* lbCopyright = nullptr;
    TLinkLabel* lbWWW = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

// The version text of AFileName's block in the order the About box shows it;
// nothing when the file has no block or it cannot be read.
std::optional<QString> VersionText(const std::string& AFileName);

// The maker's web address: the setting "About/WebAddress" of the program's
// settings, DefaultWebAddress() when it is not set.
QString DefaultWebAddress();
QString ProgramWebAddress();

// The main window's About command: the box owned by AOwner, with the
// application's icon and the program's web address, shown modally and
// destroyed in every case.
void ShowAboutBox(QWidget* AOwner);
