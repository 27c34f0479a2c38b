#pragma once
// The log tree: entries (nodes), documents that receive messages, documents
// that keep entries, and containers that pass every message on to their
// documents.
//
// Lifetime. Every class here is a counted object. Create hands the creator a
// ComPtr holding the first count; the object ends when the last reference
// (ComPtr, AddRef, an interface handed out) goes. A document holds one
// reference to each of its entries and a container one to each of its
// documents; both give them up when they go. An entry names its document
// through a weak link: once the document is gone the entry answers as one
// without a document.
#include "log/unGlobals.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/LogMessage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ILogDocument : IUnknown {
    static constexpr GUID IID = GUID::Parse("{99999999-0001-4FCD-BF7B-0FF3FD205175}");

protected:
    ~ILogDocument() = default;
};

// Every operation answers S_OK, E_POINTER for a missing out parameter, or
// E_UNEXPECTED when an error escaped it. Flags are those of the vocabulary;
// a setter given an unknown flag leaves its field unchanged and answers S_OK.
struct ILogNode : IUnknown {
    static constexpr GUID IID = GUID::Parse("{99999999-0001-429E-9FEB-539ADD80B30E}");

    // A counted reference to the entry's document, or none.
    virtual HRESULT GetDocument(ILogDocument** AValue) = 0;
    virtual HRESULT GetGroup(std::int32_t* AValue) = 0;
    virtual HRESULT GetId(std::int32_t* AValue) = 0;
    virtual HRESULT GetType(std::int32_t* AValue) = 0;
    virtual HRESULT GetParentId(std::int32_t* AValue) = 0;
    virtual HRESULT GetMark(std::int32_t* AValue) = 0;
    virtual HRESULT GetText(std::u16string* AValue) = 0;
    virtual HRESULT SetGroup(std::int32_t AValue) = 0;
    virtual HRESULT SetId(std::int32_t AValue) = 0;
    virtual HRESULT SetType(std::int32_t AValue) = 0;
    virtual HRESULT SetText(const std::u16string& AValue) = 0;
    virtual HRESULT SetParentId(std::int32_t AValue) = 0;
    virtual HRESULT SetMark(std::int32_t AValue) = 0;

protected:
    ~ILogNode() = default;
};

class TLogDocumentA;

// A log entry. Messages logged to it reach its document wrapped in the
// new-node markup.
class TLogNode : public TInterfacedObject<ILogNode> {
public:
    // AText is narrow (ANSI code page) and is kept widened.
    static ComPtr<TLogNode> Create(TLogDocumentA* ADocument, std::int32_t AParentId, std::string_view AText,
                            std::int32_t AId);

    // Widens AStrMsg and calls LogW; true when LogW answered more than 0.
    virtual bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                     const TParams& AParams = {});
    // 0 or more taken, -1 not taken. Never raises.
    virtual std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                              const TParams& AParams = {});

    std::int32_t Id() const { return FId; }
    std::int32_t ParentId() const { return FParentId; }
    const std::u16string& Text() const { return FText; }
    TLogTypeMessage MessageType() const { return FType; }
    TLogGroupMessage Group() const { return FGroup; }
    TLogMark Mark() const { return FMark; }
    // The document holding the entry, or none (also once it is gone).
    TLogDocumentA* Document() const;

    HRESULT GetDocument(ILogDocument** AValue) override;
    HRESULT GetGroup(std::int32_t* AValue) override;
    HRESULT GetId(std::int32_t* AValue) override;
    HRESULT GetType(std::int32_t* AValue) override;
    HRESULT GetParentId(std::int32_t* AValue) override;
    HRESULT GetMark(std::int32_t* AValue) override;
    HRESULT GetText(std::u16string* AValue) override;
    HRESULT SetGroup(std::int32_t AValue) override;
    HRESULT SetId(std::int32_t AValue) override;
    HRESULT SetType(std::int32_t AValue) override;
    HRESULT SetText(const std::u16string& AValue) override;
    HRESULT SetParentId(std::int32_t AValue) override;
    HRESULT SetMark(std::int32_t AValue) override;

protected:
    TLogNode(TLogDocumentA* ADocument, std::int32_t AParentId, std::u16string AText, std::int32_t AId);

    std::int32_t FId = 0;
    std::u16string FText;
    TLogTypeMessage FType = ltNone;
    TLogGroupMessage FGroup = lgNone;
    std::weak_ptr<TLogDocumentA> FDocument; // not owned
    std::int32_t FParentId = 0;
    TLogMark FMark = 0;
};

// The type of a document's Config; no object of this system sets one.
class TConfigLogDocument {
public:
    virtual ~TConfigLogDocument() = default;
};

// A node that receives messages: the base of every document.
class TLogDocument : public TLogNode, public ILogDocument {
public:
    static ComPtr<TLogDocument> Create(TLogType ALogType, TLogDocumentA* AParent = nullptr, std::u16string_view AName = {});

    TAddToLog OnAddToLog; // no handler is set by this system

    // OnAddToLog's answer; false without a handler or when it raises.
    bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
             const TParams& AParams = {}) override;
    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams = {}) override; // -1
    virtual void SetOnCommand(TVelkMessage AHandler);
    virtual bool LoadConfig();  // whether Config is set
    virtual bool SaveConfig();  // whether Config is set
    virtual std::int32_t Close(); // -1
    virtual TLogNode* FindNode(std::int32_t AId); // none; not counted
    virtual std::int32_t Open(); // -1
    // The new entry (held by the document, not counted for the caller) or none.
    virtual TLogNode* AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t AParentId,
                              std::int32_t AId);
    virtual void Show() {}

    TLogType LogType() const { return FLogType; }
    const TVelkMessage& OnCommand() const { return FOnCommand; }
    const std::shared_ptr<TConfigLogDocument>& Config() const { return FConfig; }
    void SetConfig(std::shared_ptr<TConfigLogDocument> AConfig) { FConfig = std::move(AConfig); }

    // One object, one count, whichever interface it is reached through.
    HRESULT QueryInterface(const GUID& AIid, void** AObject) override { return TLogNode::QueryInterface(AIid, AObject); }
    std::uint32_t AddRef() override { return TLogNode::AddRef(); }
    std::uint32_t Release() override { return TLogNode::Release(); }

protected:
    TLogDocument(TLogType ALogType, TLogDocumentA* AParent, std::u16string_view AName);
    void* GetInterface(const GUID& AIid) override;

private:
    std::shared_ptr<TConfigLogDocument> FConfig;
    TLogType FLogType;
    TVelkMessage FOnCommand;
};

// A document that keeps the entries it creates.
class TLogDocumentA : public TLogDocument {
public:
    static ComPtr<TLogDocumentA> Create(TLogType ALogType, TLogDocumentA* AParent = nullptr, std::u16string_view AName = {});

    // Number of entries plus one.
    std::int32_t NextId() const { return static_cast<std::int32_t>(FNodes.size()) + 1; }
    std::size_t NodeCount() const { return FNodes.size(); }
    TLogNode* NodeAt(std::size_t AIndex) const { return AIndex < FNodes.size() ? FNodes[AIndex].get() : nullptr; }

    // The earliest entry with identifier AId, or none.
    TLogNode* FindNode(std::int32_t AId) override;
    // An entry with the moment's date-time, a blank and AText; identifier AId,
    // or NextId when AId is 0. AType is not stored.
    TLogNode* AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t AParentId,
                      std::int32_t AId) override;

protected:
    TLogDocumentA(TLogType ALogType, TLogDocumentA* AParent, std::u16string_view AName);
    ~TLogDocumentA() override;

    // Creates an entry of this document with AText (narrowed) and appends it.
    TLogNode* AppendNode(std::int32_t AParentId, std::u16string_view AText, std::int32_t AId);

    std::vector<ComPtr<TLogNode>> FNodes;

private:
    friend class TLogNode;
    // The target of the entries' weak links; it owns nothing.
    std::shared_ptr<TLogDocumentA> FSelfLink;
};

// A document that passes every message and most operations on to its
// documents, in the order they were added.
class TLogDocuments : public TLogDocumentA {
public:
    static ComPtr<TLogDocuments> Create();

    // Keeps a reference to ADocument; the index of the new document (0 for
    // the first), or -1 for none.
    std::int32_t AddDocument(ComPtr<TLogDocument> ADocument);
    std::size_t DocumentCount() const { return FDocuments.size(); }
    TLogDocument* DocumentAt(std::size_t AIndex) const
    {
        return AIndex < FDocuments.size() ? FDocuments[AIndex].get() : nullptr;
    }

    // Widens and calls the own LogW; true when it answered 0 or more.
    bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
             const TParams& AParams = {}) override;
    // Every document in order; the last non-negative answer, or -1. Catches
    // nothing: each document handles its own failures.
    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams = {}) override;
    void SetOnCommand(TVelkMessage AHandler) override;
    bool LoadConfig() override;
    bool SaveConfig() override;
    // The own entry, then one with its identifier in every document.
    TLogNode* AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t AParentId,
                      std::int32_t AId) override;
    void Show() override;

protected:
    TLogDocuments();

    std::vector<ComPtr<TLogDocument>> FDocuments;
};
