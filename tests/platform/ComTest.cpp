/*
 * Checks GUID parsing and printing, reference counting in an interfaced object, the ComPtr smart
 * pointer, and the conversion of exceptions to HRESULT values. The counting tests work on one
 * class that implements two interfaces, and they follow both its reference count and a static
 * tally of living instances. The fixture compares that tally with zero after each of its tests, so
 * a reference left over or a missing release shows up even where the test body didn't look.
 */
#include "platform/Com.h"
#include "platform/ComPtr.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct IFirst : IUnknown {
    static constexpr GUID IID = GUID::Parse("{11111111-2222-3333-4444-555555555555}");
    virtual int First() = 0;
};

// The IID is written without braces here and with them in IFirst; the parser takes both forms.
struct ISecond : IUnknown {
    static constexpr GUID IID = GUID::Parse("6B29FC40-CA47-1067-B31D-00DD010662DA");
    virtual int Second() = 0;
};

// Counts the objects alive, so every test can see that none leaked or died early.
class TBoth : public TInterfacedObject<IFirst, ISecond> {
public:
    static inline int Alive = 0;
    TBoth() { ++Alive; }
    ~TBoth() override { --Alive; }
    int First() override { return 1; }
    int Second() override { return 2; }
};

constexpr GUID kUnknownIid = GUID::Parse("{DEADBEEF-0000-0000-0000-000000000000}");

// Carries an IID that TBoth doesn't implement, so a query for it has to fail.
struct IOther : IUnknown {
    static constexpr GUID IID = kUnknownIid;
};

class ComTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(TBoth::Alive, 0); }
};

} // namespace

TEST(Guid, ParsesAtCompileTimeAndPrintsUpperCase)
{
    constexpr GUID guid = GUID::Parse("{6b29fc40-ca47-1067-b31d-00dd010662da}");
    static_assert(guid.Data1 == 0x6B29FC40 && guid.Data2 == 0xCA47 && guid.Data3 == 0x1067);
    // Data4 holds the last two groups in text order: B31D gives bytes 0 and 1, 00DD010662DA gives
    // bytes 2 to 7.
    static_assert(guid.Data4[0] == 0xB3 && guid.Data4[7] == 0xDA);
    // ISecond's text is upper case without braces, so equality shows that neither case nor braces
    // affect the value.
    static_assert(guid == ISecond::IID);
    static_assert(IUnknown::IID.Data4[0] == 0xC0 && IUnknown::IID.Data4[7] == 0x46);
    EXPECT_EQ(guid.ToString(), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(GUID::Parse(guid.ToString()), guid);
    EXPECT_EQ(GUID{}.ToString(), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(GUID{}.IsNull());
    EXPECT_FALSE(guid.IsNull());
}

TEST(Guid, MalformedTextThrowsAtRunTime)
{
    const char* bad[] = {
        "",
        "{6B29FC40-CA47-1067-B31D-00DD010662DA",   // brace not closed
        "6B29FC40-CA47-1067-B31D-00DD010662D",     // one digit short
        "6B29FC40-CA47-1067-B31D-00DD010662DAA",   // one digit more
        "6B29FC40+CA47-1067-B31D-00DD010662DA",    // wrong delimiter
        "6B29FC4G-CA47-1067-B31D-00DD010662DA",    // not hexadecimal
        "{6B29FC40-CA47-1067-B31D-00DD010662DA}x", // trailing text
        "6B29FC40-CA47-1067-B31D-00DD0106 2DA",
    };
    for (const char* text : bad) EXPECT_THROW(GUID::Parse(text), EConvertError) << text;
}

TEST_F(ComTest, InterfacedObjectCountsItsReferences)
{
    // A new object starts at zero references, so the explicit AddRef below makes the test its
    // first owner.
    TBoth* object = new TBoth;
    EXPECT_EQ(object->RefCount(), 0u);
    EXPECT_EQ(object->AddRef(), 1u);

    void* out = nullptr;
    ASSERT_EQ(object->QueryInterface(IFirst::IID, &out), S_OK);
    EXPECT_EQ(out, static_cast<IFirst*>(object));
    ASSERT_EQ(object->QueryInterface(ISecond::IID, &out), S_OK);
    EXPECT_EQ(out, static_cast<ISecond*>(object));
    ASSERT_EQ(object->QueryInterface(IUnknown::IID, &out), S_OK);
    // TBoth reaches IUnknown through both interfaces, so a direct cast would be ambiguous; the
    // path through IFirst names the one used as the identity.
    EXPECT_EQ(out, static_cast<IUnknown*>(static_cast<IFirst*>(object))); // one identity
    // One from AddRef plus one for each of the three successful queries.
    EXPECT_EQ(object->RefCount(), 4u);

    // Starts from a non-null value, so the null check below proves that a failed query clears the
    // output.
    out = object;
    EXPECT_EQ(object->QueryInterface(kUnknownIid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->QueryInterface(IFirst::IID, nullptr), E_POINTER);
    EXPECT_EQ(object->RefCount(), 4u);

    for (std::uint32_t left = 3; left > 0; --left) EXPECT_EQ(object->Release(), left);
    EXPECT_EQ(TBoth::Alive, 1);
    EXPECT_EQ(object->Release(), 0u); // the last reference ends the object
    EXPECT_EQ(TBoth::Alive, 0);
}

TEST_F(ComTest, ComPtrCopiesMovesAndReleases)
{
    // The constructor adds its own reference, taking the new object from 0 to 1.
    ComPtr<IFirst> first(new TBoth);
    TBoth* object = static_cast<TBoth*>(first.get());
    EXPECT_EQ(object->RefCount(), 1u);
    {
        ComPtr<IFirst> copy = first;
        EXPECT_EQ(object->RefCount(), 2u);
        EXPECT_TRUE(copy == first);
        ComPtr<IFirst> moved = std::move(copy);
        // The move hands over the reference and leaves the source empty, so the count stays at 2.
        EXPECT_FALSE(copy);
        EXPECT_TRUE(copy == nullptr);
        EXPECT_EQ(object->RefCount(), 2u);
        moved = moved; // self-assignment keeps the reference
        EXPECT_EQ(object->RefCount(), 2u);
        // Built from a raw pointer, it takes a third reference; leaving the block drops this one
        // and the one in moved, which brings the count back to 1.
        ComPtr<IUnknown> base = ComPtr<IUnknown>(first.get());
        EXPECT_EQ(object->RefCount(), 3u);
    }
    EXPECT_EQ(object->RefCount(), 1u);

    ComPtr<ISecond> second = first.As<ISecond>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Second(), 2);
    EXPECT_EQ(object->RefCount(), 2u);
    EXPECT_FALSE(first.As<IOther>());
    // Asking an empty pointer for another interface gives an empty pointer.
    EXPECT_FALSE(ComPtr<IFirst>().As<ISecond>());
    EXPECT_EQ(object->RefCount(), 2u);

    second = nullptr;
    EXPECT_EQ(object->RefCount(), 1u);
    first.reset();
    EXPECT_EQ(TBoth::Alive, 0);
}

TEST_F(ComTest, ComPtrOutParameterAttachAndDetach)
{
    ComPtr<IFirst> source(new TBoth);
    ComPtr<ISecond> target(new TBoth); // put() must release what it held
    EXPECT_EQ(TBoth::Alive, 2);
    ASSERT_EQ(source->QueryInterface(ISecond::IID, reinterpret_cast<void**>(target.put())), S_OK);
    EXPECT_EQ(TBoth::Alive, 1);
    // Both pointers now share the source's object, one reference each.
    EXPECT_EQ(static_cast<TBoth*>(source.get())->RefCount(), 2u);

    ISecond* raw = target.Detach(); // the reference leaves with the raw pointer
    EXPECT_FALSE(target);
    // Detach doesn't release, so the raw pointer still owns one of the two references until Attach
    // takes it over.
    EXPECT_EQ(static_cast<TBoth*>(source.get())->RefCount(), 2u);
    ComPtr<ISecond> adopted;
    adopted.Attach(raw); // and comes back without a second count
    EXPECT_EQ(static_cast<TBoth*>(source.get())->RefCount(), 2u);
    // Attaching null releases the reference held before.
    adopted.Attach(nullptr);
    EXPECT_EQ(static_cast<TBoth*>(source.get())->RefCount(), 1u);
}

TEST(ComGuard, ExceptionsBecomeEUnexpectedAndStatusesPassThrough)
{
    EXPECT_EQ(E_UNEXPECTED, static_cast<HRESULT>(0x8000FFFF));
    EXPECT_EQ(ComGuard([] { throw std::runtime_error("boom"); }), E_UNEXPECTED);
    // The thrown int doesn't derive from std::exception, so the guard must catch other types too.
    EXPECT_EQ(ComGuard([]() -> HRESULT { throw 42; }), E_UNEXPECTED);
    EXPECT_EQ(ComGuard([] { return E_NOINTERFACE; }), E_NOINTERFACE);
    EXPECT_EQ(ComGuard([] { return S_FALSE; }), S_FALSE);
    bool ran = false;
    // A callable that returns nothing counts as S_OK once it completes.
    EXPECT_EQ(ComGuard([&] { ran = true; }), S_OK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Succeeded(S_FALSE));
    EXPECT_TRUE(Failed(E_UNEXPECTED));
    // True is -1, with every bit set, rather than 1.
    EXPECT_EQ(ToWordBool(true), -1);
    EXPECT_EQ(ToWordBool(false), 0);
}
