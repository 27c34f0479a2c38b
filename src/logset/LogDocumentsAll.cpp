#include "logset/LogDocumentsAll.h"

#include "log/LogFileText.h"
#include "log/LogSystem.h"
#include "logset/ProgramDocument.h"
#include "logwindow/LogWindowDocument.h"
#include "platform/AnsiText.h"
#include "platform/NeverRaises.h"
#include "platform/ProcessInfo.h"
#include "xml/XmlNode.h"

#include <exception>

namespace {

constexpr std::u16string_view kLogSystemFailure =
    u"Ошибка присоединения к системе логирования ID=%d Name=\"%s\" \"%s\" <%s.%s>";

// ALogDir (or the program file's folder), the program file's name cut before
// its last '.', and ".log": a.b.exe gives a.b.log, ZM_Tasks gives ZM_Tasks.log.
std::u16string LogFilePath(std::u16string_view AExePath, std::u16string_view ALogDir)
{
    const std::size_t slash = AExePath.rfind(u'/');
    const std::size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    std::u16string_view name = AExePath.substr(nameStart);
    if (const std::size_t dot = LastCharPos(name, u'.')) name = name.substr(0, dot - 1);
    const std::u16string_view dir = ALogDir.empty() ? AExePath.substr(0, nameStart) : ALogDir;
    std::u16string path;
    path.reserve(dir.size() + name.size() + 4);
    path.append(dir).append(name).append(u".log");
    return path;
}

} // namespace

ComPtr<TLogDocumentsAll> TLogDocumentsAll::Create(TVelkXmlNode1* ANode, TLogTypes ALogTypes,
                                                  std::u16string_view ALogDir, std::int32_t AId,
                                                  std::string_view AName)
{
    ComPtr<TLogDocumentsAll> set(new TLogDocumentsAll());
    set->AddDocuments(ANode, ALogTypes, ALogDir, AId, AName, Utf8ToWide(ProgramFilePath()));
    return set;
}

void TLogDocumentsAll::AddDocuments(TVelkXmlNode1* ANode, TLogTypes ALogTypes, std::u16string_view ALogDir,
                                    std::int32_t AId, std::string_view AName, std::u16string_view AExePath)
{
    // A step that fails leaves its document out and the next step runs.
    if (ALogTypes & LogTypeBit(lWindow)) NeverRaises([&] { AddWindow(ANode); });
    if (ALogTypes & LogTypeBit(lFile)) NeverRaises([&] { AddFile(ALogDir, AExePath); });
    if (ALogTypes & LogTypeBit(lLogSystem)) NeverRaises([&] { AddLogSystem(AId, AName); });
    if (ALogTypes & LogTypeBit(lProgram)) NeverRaises([&] { AddProgram(); });
}

ComPtr<TLogDocument> TLogDocumentsAll::CreateLogSystem(std::int32_t AId, std::string_view AName)
{
    return TLogSystem::Create(AId, AName);
}

void TLogDocumentsAll::AddWindow(TVelkXmlNode1* ANode)
{
    TVelkXmlNode1* config = ANode ? ANode->ChildByName(u"LogForm") : nullptr;
    const ComPtr<TLogForm> window = TLogForm::Create(config);
    // The program ends with its main window: a log window shown under DEBUG
    // must not keep it running once the main window has closed.
    if (window->Form()) window->Form()->setAttribute(Qt::WA_QuitOnClose, false);
    // A placement that cannot be read leaves the designed one.
    NeverRaises([&] { window->LoadConfig(); });
    window->Open();
    AddDocument(window);
}

void TLogDocumentsAll::AddFile(std::u16string_view ALogDir, std::u16string_view AExePath)
{
    const ComPtr<TLogFileText> file = TLogFileText::Create(LogFilePath(AExePath, ALogDir));
    file->LoadConfig();
    file->Open();
    AddDocument(file);
}

void TLogDocumentsAll::AddLogSystem(std::int32_t AId, std::string_view AName)
{
    std::u16string error;
    try {
        AddDocument(CreateLogSystem(AId, AName));
        return;
    } catch (const std::exception& failure) {
        error = Utf8ToWide(failure.what());
    } catch (...) {
        error = u"unknown error";
    }
    LogW(lgGeneral, ltError, kLogSystemFailure,
         {AId, AnsiToWide(AName), error, u"TLogDocumentsAll", u"Create"});
}

void TLogDocumentsAll::AddProgram()
{
    AddDocument(TLogProgram::Create());
}
