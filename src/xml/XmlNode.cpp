/*
 * Keeps a tree of XML elements in which each list holds one counted reference on every node it
 * contains. A collection is embedded in its node and uses that node's count, so the two live and
 * end together. FHold records whether a node's built-in reference belongs to its creator, to a
 * list or to nobody, and it changes together with FList. Interface methods report failures as a
 * status through ComGuard, while the class-level ones throw EXmlError. Freed nodes that are still
 * referenced stay allocated but fail CheckAlive. Nodes come from the heap or an arena, and a small
 * header before each object tells deletion which.
 */
#include "xml/XmlNode.h"

#include "platform/AnsiText.h"
#include "platform/NeverRaises.h"

#include <algorithm>
#include <utility>

void XmlCheck(HRESULT AStatus)
{
    if (Failed(AStatus)) throw EXmlError("XML element operation failed");
}

// ---- TVelkXmlCollection ----------------------------------------------------

TVelkXmlCollection::TVelkXmlCollection(TVelkXmlNode1* AOwner, std::pmr::memory_resource* AMemory)
    : FItems(AMemory), FOwner(AOwner)
{
}

TVelkXmlCollection::~TVelkXmlCollection() = default;

HRESULT TVelkXmlCollection::QueryInterface(const GUID& AIid, void** AObject)
{
    if (!AObject) return E_POINTER;
    *AObject = nullptr;
    if (AIid != IUnknown::IID && AIid != IVelkXmlCollection::IID) return E_NOINTERFACE;
    *AObject = static_cast<IVelkXmlCollection*>(this);
    AddRef();
    return S_OK;
}

// The collection has no count of its own: a reference to it keeps the owning node alive, because
// the collection is a member of that node.
std::uint32_t TVelkXmlCollection::AddRef() { return FOwner->AddRef(); }
std::uint32_t TVelkXmlCollection::Release() { return FOwner->Release(); }

void TVelkXmlCollection::CheckAlive() const { FOwner->CheckAlive(); }

HRESULT TVelkXmlCollection::GetCount(std::int32_t& ACount)
{
    // Set before the guard, so a freed owner leaves 0 rather than the caller's old value.
    ACount = 0;
    return ComGuard([&] {
        CheckAlive();
        ACount = static_cast<std::int32_t>(FItems.size());
    });
}

HRESULT TVelkXmlCollection::Remove(IVelkXmlNode1* ANode, WordBool& AFound)
{
    AFound = wbFalse;
    return ComGuard([&] {
        CheckAlive();
        // Only addresses are compared and ANode is never dereferenced, so a null or foreign
        // pointer is simply not found.
        const auto found = std::find_if(FItems.begin(), FItems.end(),
                                        [&](TVelkXmlNode1* AItem) { return static_cast<IVelkXmlNode1*>(AItem) == ANode; });
        if (found == FItems.end()) return;
        TVelkXmlNode1* node = *found;
        FItems.erase(found);
        node->FList = nullptr;
        node->FHold = TVelkXmlNode1::THold::None;
        AFound = wbTrue;
        // Last, because it may delete the node and its subtree when the caller holds no reference.
        // The links are cleared first so that a surviving node can be added to a list again.
        node->Release();
    });
}

HRESULT TVelkXmlCollection::GetItem(std::int32_t AIndex, ComPtr<IVelkXmlNode1>& ANode)
{
    ANode.reset();
    return ComGuard([&] {
        CheckAlive();
        // An index outside the list is no failure: the status is S_OK and ANode stays empty.
        ANode = GetNode(AIndex);
    });
}

// Capacity goes 4, 8, 16: the fifth node finds size 4 equal to capacity 4 and reserves 8. The
// push_back in Append then needs no allocation.
void TVelkXmlCollection::MakeRoom()
{
    // Room first, so a failing allocation leaves no node counted for the list.
    if (FItems.size() == FItems.capacity()) FItems.reserve(FItems.empty() ? 4 : FItems.size() * 2);
}

// Expects MakeRoom to have run and the list's reference to be counted already; it adds none
// itself. Only ANode takes over the owner's log target, not the nodes below it.
TVelkXmlNode1* TVelkXmlCollection::Append(TVelkXmlNode1* ANode)
{
    FItems.push_back(ANode);
    ANode->FList = this;
    ANode->FHold = TVelkXmlNode1::THold::List;
    ANode->FLogTarget = FOwner->FLogTarget;
    return ANode;
}

void TVelkXmlCollection::Add(TVelkXmlNode1* ANode)
{
    CheckAlive();
    if (!ANode) throw EXmlError("No node to add");
    ANode->CheckAlive();
    if (ANode->FList) throw EXmlError("The node already belongs to a list");
    // The root of a tree has no FList, so the check above lets it through. With A holding B
    // holding C, adding A to C's list is caught here on the third step; otherwise the nodes would
    // hold each other in a ring.
    for (const TVelkXmlNode1* up = FOwner; up; up = up->FList ? up->FList->FOwner : nullptr)
        if (up == ANode) throw EXmlError("A node cannot hold itself or its ancestors");
    MakeRoom();
    // A node with no hold has only its callers' references, so the list adds its own. A Creator
    // hold is already counted and just changes hands: the count stays as it was.
    if (ANode->FHold == TVelkXmlNode1::THold::None) ANode->AddRef();
    Append(ANode);
}

void TVelkXmlCollection::Add(TXmlRoot&& ANode)
{
    Add(ANode.get());
    // Given up only after Add has succeeded; when Add throws, the root still owns the node.
    ANode.release(); // the list's hold now
}

// Appends even when the name is already present. The node is born with count 1 as the list's hold,
// so no AddRef follows, and it is in the list before its name is assigned, so a failing assign
// cannot leak it.
TVelkXmlNode1* TVelkXmlCollection::AddNode(std::u16string_view AName, TXmlNodeArena* AArena)
{
    CheckAlive();
    MakeRoom();
    using THold = TVelkXmlNode1::THold;
    TVelkXmlNode1* node = AArena ? new (AArena) TVelkXmlNode1(FOwner->FLogTarget, AArena, THold::List)
                                 : new TVelkXmlNode1(FOwner->FLogTarget, nullptr, THold::List);
    Append(node)->FName.assign(AName);
    return node;
}

// With several children of the same name the first in list order is found; an empty name finds
// nothing.
TVelkXmlNode1* TVelkXmlCollection::FindNode(std::u16string_view AName) const
{
    CheckAlive();
    if (AName.empty()) return nullptr;
    for (TVelkXmlNode1* node : FItems)
        if (node->FName == AName) return node;
    return nullptr;
}

TVelkXmlNode1* TVelkXmlCollection::FindOrAddNode(std::u16string_view AName)
{
    if (AName.empty()) return nullptr;
    if (TVelkXmlNode1* found = FindNode(AName)) return found;
    return AddNode(AName);
}

TVelkXmlNode1* TVelkXmlCollection::GetNode(std::int64_t AIndex) const
{
    CheckAlive();
    if (AIndex < 0 || static_cast<std::uint64_t>(AIndex) >= FItems.size()) return nullptr;
    return FItems[static_cast<std::size_t>(AIndex)];
}

void TVelkXmlCollection::Clear()
{
    CheckAlive();
    TVelkXmlNode1::FreeChildren(FOwner);
}

// ANode must be in this list, since erasing the end position is undefined. The list's reference is
// not released here; FreeNode does that afterwards.
void TVelkXmlCollection::Detach(TVelkXmlNode1* ANode)
{
    FItems.erase(std::find(FItems.begin(), FItems.end(), ANode));
    ANode->FList = nullptr;
    ANode->FHold = TVelkXmlNode1::THold::None;
}

// ---- TVelkXmlNode1: lifetime -------------------------------------------------

namespace {
constexpr std::size_t kNodeHeader = 16; // holds the arena pointer, keeps the node aligned

void* WithHeader(void* ASlot, TXmlNodeArena* AArena)
{
    *static_cast<TXmlNodeArena**>(ASlot) = AArena;
    return static_cast<std::byte*>(ASlot) + kNodeHeader;
}

TXmlNodeArena* ArenaOfNode(void* ANode)
{
    // The header lies outside the object, so it can still be read after the node's destructor has
    // run, as operator delete does.
    return *reinterpret_cast<TXmlNodeArena**>(static_cast<std::byte*>(ANode) - kNodeHeader);
}

// The arena holds of the nodes one teardown ends, given back in one step per
// run of nodes from the same arena.
class TArenaReleases {
public:
    TArenaReleases() = default;
    TArenaReleases(const TArenaReleases&) = delete;
    TArenaReleases& operator=(const TArenaReleases&) = delete;
    ~TArenaReleases() { Flush(); }
    // Three nodes from one arena followed by two from another give Release(3) when the fourth
    // arrives and Release(2) on destruction.
    void Add(TXmlNodeArena* AArena)
    {
        if (AArena != FArena) {
            Flush();
            FArena = AArena;
        }
        ++FCount;
    }

private:
    void Flush()
    {
        if (FArena) FArena->Release(FCount);
        FArena = nullptr;
        FCount = 0;
    }
    TXmlNodeArena* FArena = nullptr;
    std::size_t FCount = 0;
};
} // namespace

void* TVelkXmlNode1::operator new(std::size_t ASize) { return WithHeader(::operator new(ASize + kNodeHeader), nullptr); }

void* TVelkXmlNode1::operator new(std::size_t ASize, TXmlNodeArena* AArena)
{
    return WithHeader(AArena->AllocateNode(ASize + kNodeHeader), AArena);
}

void TVelkXmlNode1::operator delete(void* ANode)
{
    void* slot = static_cast<std::byte*>(ANode) - kNodeHeader;
    // An arena node's slot is not freed by itself; the node only gives back its one hold on the
    // arena.
    if (TXmlNodeArena* arena = *static_cast<TXmlNodeArena**>(slot)) arena->Release();
    else ::operator delete(slot);
}

// The language calls this form only when the constructor throws inside new (AArena).
void TVelkXmlNode1::operator delete(void* ANode, TXmlNodeArena*) { operator delete(ANode); }

TVelkXmlNode1::TVelkXmlNode1(TXmlLogTarget* ALogTarget) : TVelkXmlNode1(ALogTarget, nullptr, THold::None) {}

namespace {
std::pmr::memory_resource* MemoryOf(TXmlNodeArena* AArena)
{
    return AArena ? static_cast<std::pmr::memory_resource*>(AArena) : std::pmr::new_delete_resource();
}
} // namespace

// Without a hold the count starts at 0 and the first AddRef makes it 1; a Creator or List hold is
// itself the first reference.
TVelkXmlNode1::TVelkXmlNode1(TXmlLogTarget* ALogTarget, TXmlNodeArena* AArena, THold AHold)
    : FRefCount(AHold == THold::None ? 0 : 1), FHold(AHold), FInArena(AArena != nullptr),
      FAttributes(MemoryOf(AArena)), FNodes(this, MemoryOf(AArena)), FLogTarget(ALogTarget),
      FName(MemoryOf(AArena)), FText(MemoryOf(AArena))
{
}

void TVelkXmlNode1::DropArenaTexts() noexcept
{
    if (!FInArena) return;
    FName.abandon();
    FText.abandon();
    for (TAttribute& attribute : FAttributes) {
        attribute.Name.abandon();
        attribute.Value.abandon();
    }
}

HRESULT TVelkXmlNode1::QueryInterface(const GUID& AIid, void** AObject)
{
    if (!AObject) return E_POINTER;
    *AObject = nullptr;
    if (AIid != IUnknown::IID && AIid != IVelkXmlNode1::IID) return E_NOINTERFACE;
    *AObject = static_cast<IVelkXmlNode1*>(this);
    AddRef();
    return S_OK;
}

std::uint32_t TVelkXmlNode1::AddRef() { return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t TVelkXmlNode1::Release()
{
    // The acquire-release order lets the deleting thread see what other threads wrote before
    // dropping their references. The result is kept in a local because the member is gone after
    // delete.
    const std::uint32_t count = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    return count;
}

TVelkXmlNode1::~TVelkXmlNode1()
{
    // A node removed from its list ends with its last reference, subtree and all.
    if (!FNodes.FItems.empty()) FreeChildren(this);
    DropArenaTexts();
}

TXmlRoot TVelkXmlNode1::Create(TXmlLogTarget* ALogTarget)
{
    return TXmlRoot(new TVelkXmlNode1(ALogTarget, nullptr, THold::Creator));
}

// Frees everything below ANode but not ANode itself, with a work list instead of recursion, so a
// deep tree cannot exhaust the stack. For children a (holding b) and c, the order is c, a, b.
void TVelkXmlNode1::FreeChildren(TVelkXmlNode1* ANode)
{
    // Each node hands its children to the work list before its hold goes, so
    // the release never reaches a destructor with children left to free.
    std::vector<TVelkXmlNode1*> work;
    auto takeChildren = [&work](TVelkXmlNode1* AParent) {
        std::pmr::vector<TVelkXmlNode1*>& items = AParent->FNodes.FItems;
        work.insert(work.end(), items.begin(), items.end());
        items.clear();
    };
    takeChildren(ANode);
    ANode->FNodes.FItems.shrink_to_fit();
    TArenaReleases releases;
    while (!work.empty()) {
        TVelkXmlNode1* node = work.back();
        work.pop_back();
        takeChildren(node);
        // Must come before the attributes are cleared, because it walks them to reach their texts.
        node->DropArenaTexts();
        node->FAttributes.clear();
        // A node someone still references outlives this loop, and the flag makes its later use
        // throw.
        node->FFreed = true;
        node->FList = nullptr;
        node->FHold = THold::None;
        if (node->FInArena && node->FRefCount.load(std::memory_order_acquire) == 1) {
            // The list's hold is the only reference, so nothing else can reach
            // the node: it ends without a locked instruction.
            TXmlNodeArena* arena = ArenaOfNode(node);
            // Only the destructor runs, not operator delete, so the arena hold is handed to
            // releases instead. It is added afterwards, which keeps the arena's memory valid
            // during the destructor.
            node->~TVelkXmlNode1();
            releases.Add(arena);
        } else {
            // Taken by heap nodes and by nodes with outside references; the last Release deletes
            // them through operator delete.
            node->Release();
        }
    }
}

// Attributes and children go; the node's name and text stay.
void TVelkXmlNode1::EmptyNode()
{
    FAttributes.clear();
    FAttributes.shrink_to_fit();
    FreeChildren(this);
}

void TVelkXmlNode1::FreeNode()
{
    if (FFreed) return;
    EmptyNode();
    FFreed = true;
    // Read before Detach, which resets FHold to None; otherwise the reference would never be
    // released.
    const THold hold = FHold;
    if (FList) FList->Detach(this);
    FHold = THold::None;
    if (hold != THold::None) Release(); // may end this object: nothing after it
}

void TVelkXmlNode1::CheckAlive() const
{
    if (FFreed) throw EXmlError("The XML node has been freed");
}

// The child operations below reach the list through here, so a freed node throws before its list
// is touched.
TVelkXmlCollection& TVelkXmlNode1::Nodes()
{
    CheckAlive();
    return FNodes;
}

const TVelkXmlCollection& TVelkXmlNode1::Nodes() const
{
    CheckAlive();
    return FNodes;
}

// ---- TVelkXmlNode1: class operations ----------------------------------------

HRESULT TVelkXmlNode1::Clear()
{
    return ComGuard([&] {
        CheckAlive();
        EmptyNode();
    });
}

TVelkXmlNode1* TVelkXmlNode1::FindChild(std::u16string_view AName) const { return Nodes().FindNode(AName); }
TVelkXmlNode1* TVelkXmlNode1::ChildByName(std::u16string_view AName) { return Nodes().FindOrAddNode(AName); }
TVelkXmlNode1* TVelkXmlNode1::AddChild(std::u16string_view AName) { return Nodes().AddNode(AName); }
std::size_t TVelkXmlNode1::ChildCount() const { return Nodes().Count(); }

bool TVelkXmlNode1::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                        const TParams& AParams) noexcept
{
    // False when there is no target, no handler, or the handler throws.
    return NeverRaises(
        [&] { return FLogTarget && FLogTarget->OnLog && FLogTarget->OnLog(AGroup, AType, AStrMsg, AParams); }, false);
}

void TVelkXmlNode1::LogError(std::u16string_view AMessage) noexcept
{
    NeverRaises([&] {
        // The handler is tested here as well, so the text is not converted when nobody listens.
        if (FLogTarget && FLogTarget->OnLog) Log(lgGeneral, ltError, WideToAnsi(AMessage), {});
    });
}

// An existing attribute keeps its position and gets the new value; an empty name is ignored.
void TVelkXmlNode1::SetAttributeValue(std::u16string_view AName, std::u16string_view AValue)
{
    if (AName.empty()) return;
    for (TAttribute& attribute : FAttributes) {
        if (attribute.Name == AName) {
            attribute.Value.assign(AValue);
            return;
        }
    }
    AppendAttribute(AName, AValue);
}

// Does not look for an existing name, so a caller must know that AName is new, as
// SetAttributeValue does after its search.
void TVelkXmlNode1::AppendAttribute(std::u16string_view AName, std::u16string_view AValue)
{
    // The texts use the memory resource of the attribute list, which is the arena for an arena
    // node; DropArenaTexts relies on that.
    std::pmr::memory_resource* memory = FAttributes.get_allocator().resource();
    FAttributes.push_back({TXmlText(AName, memory), TXmlText(AValue, memory)});
}
