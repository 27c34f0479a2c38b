/*
 * Carries messages and new entries through the log tree. An entry formats its message, wraps it in
 * markup and gives it to its document's LogW; a container repeats each message to its documents,
 * while a plain document answers -1. Entries find their document through a weak link to its
 * FSelfLink, which the document drops when it ends. Interface methods report errors as HRESULT,
 * whereas the Log and LogW of an entry answer false or -1.
 */
#include "log/unLogGlobals.h"

#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/NeverRaises.h"

#include <utility>

namespace {

constexpr std::u16string_view NewNodeFormat = u"###<NewNode ParentNodeID=%d>%s</NewNode>";
constexpr std::u16string_view AddNodeDateTimeFormat = u"dd.mm.yyyy hh:mm:ss";

// An interface's out parameter; a missing one ends the call with E_POINTER.
struct EMissingOut {};
// Call it only inside GuardOut, which turns the exception into E_POINTER.
template <class T>
T& Out(T* AValue)
{
    if (!AValue) throw EMissingOut{};
    return *AValue;
}

template <class F>
HRESULT GuardOut(F&& AAction) noexcept
{
    // The inner catch keeps a missing pointer apart from other errors, which are left to ComGuard.
    return ComGuard([&]() -> HRESULT {
        try {
            AAction();
            return S_OK;
        } catch (const EMissingOut&) {
            return E_POINTER;
        }
    });
}

} // namespace

// TLogNode ----------------------------------------------------------------------

TLogNode::TLogNode(TLogDocumentA* ADocument, std::int32_t AParentId, std::u16string AText, std::int32_t AId)
    : FId(AId), FText(std::move(AText)), FParentId(AParentId), FMark(0)
{
    // Copying into a weak link adds no owner, so entry and document do not keep each other alive.
    // For a document, ADocument is its parent, not itself.
    if (ADocument) FDocument = ADocument->FSelfLink;
}

ComPtr<TLogNode> TLogNode::Create(TLogDocumentA* ADocument, std::int32_t AParentId, std::string_view AText,
                                  std::int32_t AId)
{
    return ComPtr<TLogNode>(new TLogNode(ADocument, AParentId, AnsiToWide(AText), AId));
}

TLogDocumentA* TLogNode::Document() const
{
    // The lock ends with this statement and FSelfLink has an empty deleter, so the pointer does
    // not keep the document alive; a caller that holds on to it needs its own reference, as
    // GetDocument takes.
    return FDocument.lock().get();
}

bool TLogNode::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                   const TParams& AParams)
{
    // An answer of 0 counts as taken in LogW but gives false here; TLogDocuments::Log accepts it.
    return NeverRaises([&] { return LogW(AGroup, AType, AnsiToWide(AStrMsg), AParams) > 0; }, false);
}

std::int32_t TLogNode::LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                            const TParams& AParams)
{
    return NeverRaises(
        [&] {
            TLogDocumentA* document = Document();
            if (!document) return -1;
            // Formatting happens here, so the document gets the finished text as an argument and a
            // percent sign in it is not read as a directive. For entry 7, "Size %d" with 5 becomes
            // NewNodeFormat with {7, "Size 5"}.
            const std::string text = Format(WideToAnsi(AMsg), AParams);
            return document->LogW(AGroup, AType, NewNodeFormat, {FId, AnsiToWide(text)});
        },
        -1);
}

HRESULT TLogNode::GetDocument(ILogDocument** AValue)
{
    return GuardOut([&] {
        ILogDocument*& result = Out(AValue);
        // Without a document the caller gets null and still S_OK.
        result = Document();
        if (result) result->AddRef();
    });
}

HRESULT TLogNode::GetGroup(std::int32_t* AValue)
{
    // Callers see flags, not ordinals: group ordinal 4 reads as 8.
    return GuardOut([&] { Out(AValue) = LogGroupToFlag(FGroup); });
}

HRESULT TLogNode::GetId(std::int32_t* AValue)
{
    return GuardOut([&] { Out(AValue) = FId; });
}

HRESULT TLogNode::GetType(std::int32_t* AValue)
{
    return GuardOut([&] { Out(AValue) = LogTypeToFlag(FType); });
}

HRESULT TLogNode::GetParentId(std::int32_t* AValue)
{
    return GuardOut([&] { Out(AValue) = FParentId; });
}

HRESULT TLogNode::GetMark(std::int32_t* AValue)
{
    return GuardOut([&] { Out(AValue) = LogMarkToFlag(FMark); });
}

HRESULT TLogNode::GetText(std::u16string* AValue)
{
    return GuardOut([&] { Out(AValue) = FText; });
}

HRESULT TLogNode::SetGroup(std::int32_t AValue)
{
    return ComGuard([&] {
        // The flag must match one member exactly: 8 selects ordinal 4, 0 selects ordinal 0, and a
        // combination such as 3 changes nothing.
        if (const auto group = LogGroupFromFlag(AValue)) FGroup = *group;
    });
}

HRESULT TLogNode::SetId(std::int32_t AValue)
{
    // FindNode compares current identifiers, so the document finds the entry under its new number
    // at once.
    return ComGuard([&] { FId = AValue; });
}

HRESULT TLogNode::SetType(std::int32_t AValue)
{
    return ComGuard([&] {
        if (const auto type = LogTypeFromFlag(AValue)) FType = *type;
    });
}

HRESULT TLogNode::SetText(const std::u16string& AValue)
{
    return ComGuard([&] { FText = AValue; });
}

HRESULT TLogNode::SetParentId(std::int32_t AValue)
{
    return ComGuard([&] { FParentId = AValue; });
}

HRESULT TLogNode::SetMark(std::int32_t AValue)
{
    return ComGuard([&] {
        // Mark flags do not rise with the index: 16 selects mark 1, while 1 selects mark 3.
        if (const auto mark = LogMarkFromFlag(AValue)) FMark = *mark;
    });
}

// TLogDocument ------------------------------------------------------------------

TLogDocument::TLogDocument(TLogType ALogType, TLogDocumentA* AParent, std::u16string_view AName)
    : TLogNode(AParent, 0, std::u16string(AName), 0), FLogType(ALogType)
{
}

ComPtr<TLogDocument> TLogDocument::Create(TLogType ALogType, TLogDocumentA* AParent, std::u16string_view AName)
{
    return ComPtr<TLogDocument>(new TLogDocument(ALogType, AParent, AName));
}

void* TLogDocument::GetInterface(const GUID& AIid)
{
    // The cast must come before the conversion to void*, because the ILogDocument base has its own
    // address within the object.
    if (AIid == ILogDocument::IID) return static_cast<ILogDocument*>(this);
    return TLogNode::GetInterface(AIid);
}

bool TLogDocument::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                       const TParams& AParams)
{
    // Unlike an entry's Log, this goes straight to the handler and not through LogW, so overriding
    // LogW alone leaves Log unchanged.
    return NeverRaises([&] { return OnAddToLog && OnAddToLog(AGroup, AType, AStrMsg, AParams); }, false);
}

std::int32_t TLogDocument::LogW(TLogGroupMessage, TLogTypeMessage, std::u16string_view, const TParams&)
{
    return -1;
}

void TLogDocument::SetOnCommand(TVelkMessage AHandler)
{
    FOnCommand = std::move(AHandler);
}

bool TLogDocument::LoadConfig()
{
    return FConfig != nullptr;
}

bool TLogDocument::SaveConfig()
{
    return FConfig != nullptr;
}

std::int32_t TLogDocument::Close()
{
    return -1;
}

TLogNode* TLogDocument::FindNode(std::int32_t)
{
    return nullptr;
}

std::int32_t TLogDocument::Open()
{
    return -1;
}

TLogNode* TLogDocument::AddNode(TLogTypeMessage, std::u16string_view, std::int32_t, std::int32_t)
{
    return nullptr;
}

// TLogDocumentA -----------------------------------------------------------------

TLogDocumentA::TLogDocumentA(TLogType ALogType, TLogDocumentA* AParent, std::u16string_view AName)
    : TLogDocument(ALogType, AParent, AName), FSelfLink(this, [](TLogDocumentA*) {})
{
}

TLogDocumentA::~TLogDocumentA()
{
    // Entries that outlive the document must not reach it any more.
    FSelfLink.reset();
}

ComPtr<TLogDocumentA> TLogDocumentA::Create(TLogType ALogType, TLogDocumentA* AParent, std::u16string_view AName)
{
    return ComPtr<TLogDocumentA>(new TLogDocumentA(ALogType, AParent, AName));
}

TLogNode* TLogDocumentA::FindNode(std::int32_t AId)
{
    for (const auto& node : FNodes)
        if (node->Id() == AId) return node.get();
    return nullptr;
}

TLogNode* TLogDocumentA::AppendNode(std::int32_t AParentId, std::u16string_view AText, std::int32_t AId)
{
    // Create takes narrow text and widens it again, so the stored text has passed through the ANSI
    // code page.
    FNodes.push_back(TLogNode::Create(this, AParentId, WideToAnsi(AText), AId));
    // FNodes owns the entry; later growth of the vector moves the references, not the entries, so
    // this pointer stays valid.
    return FNodes.back().get();
}

TLogNode* TLogDocumentA::AddNode(TLogTypeMessage, std::u16string_view AText, std::int32_t AParentId,
                                 std::int32_t AId)
{
    std::u16string text = FormatDateTime(AddNodeDateTimeFormat, Now());
    text += u' ';
    text += AText;
    // NextId is read before the append: with two entries held, AId 0 gives 3.
    return AppendNode(AParentId, text, AId != 0 ? AId : NextId());
}

// TLogDocuments -----------------------------------------------------------------

TLogDocuments::TLogDocuments() : TLogDocumentA(lDocuments, nullptr, {})
{
}

ComPtr<TLogDocuments> TLogDocuments::Create()
{
    return ComPtr<TLogDocuments>(new TLogDocuments());
}

std::int32_t TLogDocuments::AddDocument(ComPtr<TLogDocument> ADocument)
{
    if (!ADocument) return -1;
    // Duplicates are not filtered, so a document added twice receives each message twice.
    FDocuments.push_back(std::move(ADocument));
    return static_cast<std::int32_t>(FDocuments.size() - 1);
}

bool TLogDocuments::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                        const TParams& AParams)
{
    return LogW(AGroup, AType, AnsiToWide(AStrMsg), AParams) >= 0;
}

std::int32_t TLogDocuments::LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                                 const TParams& AParams)
{
    std::int32_t result = -1;
    for (const auto& document : FDocuments) {
        const std::int32_t rc = document->LogW(AGroup, AType, AMsg, AParams);
        // A refusal neither stops the loop nor erases an earlier success: answers 1, -1 give 1,
        // and 1, 0 give 0.
        if (rc >= 0) result = rc;
    }
    return result;
}

void TLogDocuments::SetOnCommand(TVelkMessage AHandler)
{
    // AHandler is copied, not moved, because the loop still needs it. Documents added later do not
    // receive it.
    TLogDocumentA::SetOnCommand(AHandler);
    for (const auto& document : FDocuments) document->SetOnCommand(AHandler);
}

bool TLogDocuments::LoadConfig()
{
    const bool result = TLogDocumentA::LoadConfig();
    // The documents' answers are dropped; the result tells only of the container's own Config.
    for (const auto& document : FDocuments) document->LoadConfig();
    return result;
}

bool TLogDocuments::SaveConfig()
{
    const bool result = TLogDocumentA::SaveConfig();
    for (const auto& document : FDocuments) document->SaveConfig();
    return result;
}

TLogNode* TLogDocuments::AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t AParentId,
                                 std::int32_t AId)
{
    TLogNode* entry = TLogDocumentA::AddNode(AType, AText, AParentId, AId);
    // The container's entry comes first because it settles the identifier: if AId 0 became 5,
    // every document is given 5 instead of choosing its own. They receive the original AText,
    // without the container's date-time.
    for (const auto& document : FDocuments) document->AddNode(AType, AText, AParentId, entry->Id());
    return entry;
}

void TLogDocuments::Show()
{
    for (const auto& document : FDocuments) document->Show();
}
