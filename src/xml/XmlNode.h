#pragma once
// The in-memory element tree: TVelkXmlNode1 (one element) and its child list
// TVelkXmlCollection.
//
// Lifetime. Nodes are counted COM objects. Each node is held either by the one
// who made it with Create (a TXmlRoot, whose end is FreeNode) or by the list
// it sits in; every
// interface reference handed out is one more count. FreeNode and Clear empty
// the node's subtree and drop the hold; a node still referenced from outside
// stays as an empty shell whose operations all fail with E_UNEXPECTED, and the
// last reference ends it. A node taken out with Remove keeps its subtree until
// its last reference goes. A list lives inside its node and shares its count.
// Teardown, writing and parsing use explicit stacks, never the call stack, so
// no depth of nesting can overflow it.
#include "xml/XmlInterfaces.h"
#include "xml/XmlLogTarget.h"
#include "xml/XmlNodeArena.h"
#include "xml/XmlNodeText.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised inside the program for work on a node that has been freed, a writer
// with an empty name, a failing status turned back into an error.
class EXmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns a failed status of the interfaces back into an exception.
void XmlCheck(HRESULT AStatus);

// Names, texts and lists of a node live in its arena when a parse made it,
// on the heap otherwise.
struct TAttribute {
    TXmlText Name;
    TXmlText Value;
};
using TAttributes = std::pmr::vector<TAttribute>;

class TVelkXmlNode1;

// The creator's hold on a node: its end is FreeNode, so a node still
// referenced from outside is left as an empty shell.
struct TXmlNodeFree {
    void operator()(TVelkXmlNode1* ANode) const;
};
using TXmlRoot = std::unique_ptr<TVelkXmlNode1, TXmlNodeFree>;

// The list is part of its owner node and shares its count: a reference to the
// list keeps the node alive.
class TVelkXmlCollection : public IVelkXmlCollection {
public:
    TVelkXmlCollection(const TVelkXmlCollection&) = delete;
    TVelkXmlCollection& operator=(const TVelkXmlCollection&) = delete;

    HRESULT QueryInterface(const GUID& AIid, void** AObject) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    HRESULT GetCount(std::int32_t& ACount) override;
    HRESULT Remove(IVelkXmlNode1* ANode, WordBool& AFound) override;
    HRESULT GetItem(std::int32_t AIndex, ComPtr<IVelkXmlNode1>& ANode) override;

    // Appends ANode, which takes the owner's log target. The list takes over
    // the hold of the one who created it; a node held only by references gets
    // a new hold. A node already in a list, a freed node, or the owner or one
    // of its ancestors raises EXmlError.
    void Add(TVelkXmlNode1* ANode);
    // The same for a node made with Create: its hold passes to the list, and
    // stays with ANode when Add raises.
    void Add(TXmlRoot&& ANode);
    // A new node of that name (even empty), appended; the parser places its
    // nodes in the arena of the parse.
    TVelkXmlNode1* AddNode(std::u16string_view AName, TXmlNodeArena* AArena = nullptr);
    // The first node of exactly that name; none for an empty name.
    TVelkXmlNode1* FindNode(std::u16string_view AName) const;
    TVelkXmlNode1* FindOrAddNode(std::u16string_view AName);
    // None when the index is negative or not below the count.
    TVelkXmlNode1* GetNode(std::int64_t AIndex) const;
    std::size_t Count() const { return FItems.size(); }
    // Frees every node (its whole subtree), then empties the list.
    void Clear();

    TVelkXmlNode1* Owner() const { return FOwner; }

private:
    friend class TVelkXmlNode1;
    // Made and ended only as part of its owner node.
    TVelkXmlCollection(TVelkXmlNode1* AOwner, std::pmr::memory_resource* AMemory);
    ~TVelkXmlCollection();
    void CheckAlive() const;
    void MakeRoom();
    TVelkXmlNode1* Append(TVelkXmlNode1* ANode);
    void Detach(TVelkXmlNode1* ANode);

    std::pmr::vector<TVelkXmlNode1*> FItems; // each entry carries the list's hold
    TVelkXmlNode1* FOwner;
};

// The count of a node starts at one when the node is made for a holder, set
// while the node is built: making a node costs no locked instruction on memory
// that is not yet in the cache.
class TVelkXmlNode1 : public IVelkXmlNode1 {
public:
    // A new empty node held by the caller.
    static TXmlRoot Create(TXmlLogTarget* ALogTarget = nullptr);

    HRESULT QueryInterface(const GUID& AIid, void** AObject) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    std::uint32_t RefCount() const { return FRefCount.load(); }
    TVelkXmlNode1(const TVelkXmlNode1&) = delete;
    TVelkXmlNode1& operator=(const TVelkXmlNode1&) = delete;

    // IVelkXmlNode1
    HRESULT GetAttributeCount(std::int32_t& ACount) override;
    HRESULT GetAttribute(std::u16string_view AName, std::u16string& AValue) override;
    HRESULT GetAttributeName(std::int32_t AIndex, std::u16string& AName) override;
    HRESULT GetAttributeValue(std::int32_t AIndex, std::u16string& AValue) override;
    HRESULT GetChildNodes(ComPtr<IVelkXmlCollection>& AList) override;
    HRESULT GetName(std::u16string& AName) override;
    HRESULT GetText(std::u16string& AText) override;
    HRESULT GetXml(std::u16string& AXml) override;
    HRESULT SetAttribute(std::u16string_view AName, std::u16string_view AValue) override;
    HRESULT SetName(std::u16string_view AName) override;
    HRESULT SetText(std::u16string_view AText) override;
    HRESULT SetXml(std::u16string_view AXml) override;
    HRESULT AsBoolean(WordBool& AValue, WordBool& AOk) override;
    HRESULT AsDateTime(double& AValue, WordBool& AOk) override;
    HRESULT AsInteger(std::int32_t& AValue, WordBool& AOk) override;
    HRESULT AsLargeInt(std::int64_t& AValue, WordBool& AOk) override;
    HRESULT AsLongInt(std::int32_t& AValue, WordBool& AOk) override;
    HRESULT AsString(std::u16string& AValue, WordBool& AOk) override;
    HRESULT AsByte(std::uint8_t& AValue, WordBool& AOk) override;
    HRESULT AsInt64(std::int64_t& AValue, WordBool& AOk) override;
    HRESULT SetBoolean(WordBool AValue, WordBool& AOk) override;
    HRESULT SetFloat(double AValue, WordBool& AOk) override;
    HRESULT SetInteger(std::int32_t AValue, WordBool& AOk) override;
    HRESULT SetString(std::u16string_view AValue, WordBool& AOk) override;
    HRESULT SetByte(std::uint8_t AValue, WordBool& AOk) override;
    HRESULT SetInt64(std::int64_t AValue, WordBool& AOk) override;

    // The node's virtual operations, in slot order.
    HRESULT ReadBoolean(std::u16string_view AName, WordBool& AValue, WordBool& AOk) override;
    HRESULT ReadDateTime(std::u16string_view AName, double& AValue, WordBool& AOk) override;
    HRESULT ReadFloat(std::u16string_view AName, double& AValue, WordBool& AOk) override;
    HRESULT ReadInteger(std::u16string_view AName, std::int32_t& AValue, WordBool& AOk) override;
    HRESULT ReadLargeInt(std::u16string_view AName, std::int64_t& AValue, WordBool& AOk) override;
    HRESULT ReadLongInt(std::u16string_view AName, std::int32_t& AValue, WordBool& AOk) override;
    HRESULT ReadString(std::u16string_view AName, std::u16string& AValue, WordBool& AOk) override;
    HRESULT ReadByte(std::u16string_view AName, std::uint8_t& AValue, WordBool& AOk) override;
    HRESULT ReadInt64(std::u16string_view AName, std::int64_t& AValue, WordBool& AOk) override;
    HRESULT ReadText(std::u16string_view AName, std::u16string& AValue, WordBool& AOk) override;
    HRESULT WriteBoolean(std::u16string_view AName, WordBool AValue, WordBool& AOk) override;
    HRESULT WriteDateTime(std::u16string_view AName, double AValue, WordBool& AOk) override;
    HRESULT WriteFloat(std::u16string_view AName, double AValue, WordBool& AOk) override;
    HRESULT WriteInteger(std::u16string_view AName, std::int32_t AValue, WordBool& AOk) override;
    HRESULT WriteLargeInt(std::u16string_view AName, std::int64_t AValue, WordBool& AOk) override;
    HRESULT WriteLongInt(std::u16string_view AName, std::int32_t AValue, WordBool& AOk) override;
    HRESULT WriteString(std::u16string_view AName, std::u16string_view AValue, WordBool& AOk) override;
    HRESULT WriteByte(std::u16string_view AName, std::uint8_t AValue, WordBool& AOk) override;
    HRESULT WriteInt64(std::u16string_view AName, std::int64_t AValue, WordBool& AOk) override;
    // Empties the subtree and drops the hold of the creator or of the list the
    // node sits in (taking it out of that list). Does nothing a second time.
    virtual void FreeNode();

    HRESULT WriteXml(std::u16string_view AName, std::u16string_view AXml, WordBool& AOk) override;

    // Empties the attributes, then frees every child.
    HRESULT Clear();
    TVelkXmlNode1* FindChild(std::u16string_view AName) const;
    bool HasChild(std::u16string_view AName) const { return FindChild(AName) != nullptr; }
    // The first child of that name, or a new one appended; none for an empty name.
    TVelkXmlNode1* ChildByName(std::u16string_view AName);
    // Always a new child at the end, even with an empty name.
    TVelkXmlNode1* AddChild(std::u16string_view AName);
    std::size_t ChildCount() const;
    // Hands the message to the log target's handler; false without one. Never throws.
    bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
             const TParams& AParams) noexcept;

    // Parser: one element from AText into this node; the parse result.
    bool ParseElement(std::u16string_view AText);
    // The content of this node's element up to "</" AEndName ">"; AText is left
    // holding what follows.
    bool ParseContent(std::u16string_view& AText, std::u16string_view AEndName);
    // Name and attributes from the text between "<" and ">".
    void ParseTag(std::u16string_view ATagText);

    // Writer: this node with its subtree, and the children one after another.
    std::u16string BuildXml() const;
    std::u16string ChildrenXml() const;
    void AppendXml(std::u16string& AOut) const;

    std::u16string_view Name() const { return FName; }
    std::u16string_view Text() const { return FText; }
    const TAttributes& Attributes() const { return FAttributes; }
    // The child list; raises EXmlError once the node is freed.
    TVelkXmlCollection& Nodes();
    const TVelkXmlCollection& Nodes() const;
    TXmlLogTarget* LogTarget() const { return FLogTarget; }
    bool IsFreed() const { return FFreed; }

    // Each node starts with a header naming the arena it lives in, if any.
    static void* operator new(std::size_t ASize);
    static void* operator new(std::size_t ASize, TXmlNodeArena* AArena);
    static void operator delete(void* ANode);
    static void operator delete(void* ANode, TXmlNodeArena* AArena);

protected:
    explicit TVelkXmlNode1(TXmlLogTarget* ALogTarget);
    virtual ~TVelkXmlNode1();

private:
    friend class TVelkXmlCollection;
    friend class TXmlParser;
    enum class THold : std::uint8_t { None, Creator, List };

    void CheckAlive() const;
    void SetAttributeValue(std::u16string_view AName, std::u16string_view AValue);
    void AppendAttribute(std::u16string_view AName, std::u16string_view AValue);
    void LogError(std::u16string_view AMessage) noexcept;
    void EmptyNode();
    // Frees the children of ANode, their subtrees included, without recursion.
    static void FreeChildren(TVelkXmlNode1* ANode);

    template <class T>
    HRESULT ReadChild(std::u16string_view AName, T& AValue, WordBool& AOk,
                      HRESULT (TVelkXmlNode1::*AAs)(T&, WordBool&));
    template <class T>
    HRESULT WriteChild(std::u16string_view AName, T AValue, WordBool& AOk,
                       HRESULT (TVelkXmlNode1::*ASet)(T, WordBool&));

    // A node on the heap (no arena) or in the arena of a parse.
    TVelkXmlNode1(TXmlLogTarget* ALogTarget, TXmlNodeArena* AArena, THold AHold);
    // Lets go of names and texts kept in the arena, which frees them whole.
    void DropArenaTexts() noexcept;

    // The count and the states share the count's word.
    std::atomic<std::uint32_t> FRefCount;
    THold FHold = THold::None;
    bool FFreed = false;
    bool FInArena = false;
    TAttributes FAttributes;
    TVelkXmlCollection FNodes;
    TXmlLogTarget* FLogTarget;
    TXmlText FName;
    TXmlText FText;
    TVelkXmlCollection* FList = nullptr; // the list that holds this node, if any
};

inline void TXmlNodeFree::operator()(TVelkXmlNode1* ANode) const
{
    ANode->FreeNode();
}
