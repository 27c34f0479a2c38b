/*
 * Tests how COM-style objects are created, called and released. A class registered in the process
 * is looked up first, by class id or ProgID; failing that, a replaceable resolver is asked for a
 * local server. Most tests register a factory for TCalc, create the object through the helpers and
 * call its methods, while a global counter shows whether every object was released. Registrations
 * and the resolver are shared by the whole process, so each test has to undo its own. The
 * remaining tests cover variants, bus names, interface proxies, error texts and action scopes.
 */
#include "platform/Activation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Parsed at compile time. kCalcClass is the class the tests register, kOtherClass stays
// unregistered, and kNoInterface is an interface TCalc does not offer.
constexpr GUID kCalcClass = GUID::Parse("{0B7E6A52-4C1D-4F0A-9A31-5E2C8D7F1A64}");
constexpr GUID kOtherClass = GUID::Parse("{9F1D2C3B-8A7E-4B6D-A5C4-3B2A1F0E9D8C}");
constexpr GUID kNoInterface = GUID::Parse("{11111111-2222-3333-4444-555555555555}");
constexpr const char* kCalcProgId = "ZM_Test.Calc";

// Raised by the TCalc constructor and lowered by its destructor; every test of the fixture must
// end with zero.
std::atomic<int> gLiveObjects{0};

// A small automation server: the methods cover results, by-reference
// arguments, a type mismatch, a failure status and an escaping exception.
class TCalc : public TAutoObject {
public:
    // AddMethod takes the name, the exact number of arguments and the body. The tag is captured by
    // value and tells a test which factory or resolver made the object.
    explicit TCalc(std::int32_t ATag = 0)
    {
        ++gLiveObjects;
        AddMethod(u"Tag", 0, [ATag](TVariantArgs) { return TVariant(ATag); });
        AddMethod(u"Echo", 1, [](TVariantArgs A) { return A[0].Value; });
        // Add(var ASum: Integer; AValue: Integer): ASum := ASum + AValue.
        AddMethod(u"Add", 2, [](TVariantArgs A) {
            // Both reads come before the assignment. If either value is not an integer, AsInteger
            // throws and the first argument keeps its value.
            A[0].Value = A[0].Value.AsInteger() + A[1].Value.AsInteger();
            return TVariant();
        });
        // Writes into every argument, whether passed by reference or not.
        AddMethod(u"Scribble", 2, [](TVariantArgs A) {
            A[0].Value = 1;
            A[1].Value = u"text";
            return TVariant();
        });
        // The two failures differ on purpose: an EOleSysError passes its own status on to the
        // caller, any other exception arrives as E_UNEXPECTED.
        AddMethod(u"Refuse", 0, [](TVariantArgs) -> TVariant { throw EOleSysError(E_FAIL, "refused"); });
        AddMethod(u"Boom", 0, [](TVariantArgs) -> TVariant { throw std::runtime_error("boom"); });
    }
    ~TCalc() override { --gLiveObjects; }
};

// The cast names the interface through which the object is handed out as IUnknown. From here on
// the reference count alone decides when it is deleted.
ComPtr<IUnknown> NewCalc(std::int32_t ATag = 0) { return ComPtr<IUnknown>(static_cast<IAutomation*>(new TCalc(ATag))); }

class ActivationTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are gone, so registrations and object references have
    // been released by then. The resolver is reset because it may capture such locals by reference
    // and would otherwise be there for the next test.
    void TearDown() override
    {
        SetLocalServerResolver({});
        EXPECT_EQ(gLiveObjects.load(), 0) << "an automation object outlived its references";
    }
};

// Creation by class id. The context defaults to CLSCTX_SERVER, which lets the resolver take part;
// CLSCTX_INPROC_SERVER restricts the search to this process.
HRESULT CreateAutomation(const GUID& AClassId, ComPtr<IAutomation>& AObject, std::uint32_t AContext = CLSCTX_SERVER)
{
    return CoCreateInstance(AClassId, IAutomation::IID, reinterpret_cast<void**>(AObject.put()), AContext);
}

HRESULT CreateAutomation(std::string_view AProgId, ComPtr<IAutomation>& AObject)
{
    return CoCreateInstanceByProgID(AProgId, IAutomation::IID, reinterpret_cast<void**>(AObject.put()));
}

TEST_F(ActivationTest, RegisteredClassIsFoundByClassIdAndByProgIdWhateverTheCase)
{
    // The registration lasts as long as this variable. Tag 7 proves that both ways of creation
    // reach this factory.
    TClassRegistration calc(kCalcClass, kCalcProgId, [] { return NewCalc(7); });

    ComPtr<IAutomation> byId, byProgId;
    ASSERT_EQ(CreateAutomation(kCalcClass, byId), S_OK);
    ASSERT_EQ(CreateAutomation("zm_test.CALC", byProgId), S_OK);
    EXPECT_NE(byId.get(), byProgId.get()) << "each creation makes a new object";
    EXPECT_EQ(TOleObject(byId, "").Call(u"Tag"), TVariant(7));
    EXPECT_EQ(CreateOleObject(kCalcProgId).Call(u"tag"), TVariant(7)) << "method names ignore case";
}

TEST_F(ActivationTest, MissingInterfaceFailsWithoutLeavingAnObject)
{
    TClassRegistration calc(kCalcClass, kCalcProgId, [] { return NewCalc(); });
    // A non-null start value shows that a failed creation clears the pointer. The object count in
    // TearDown catches an instance that was made before the interface turned out to be missing.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(kCalcClass, kNoInterface, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(kCalcClass, IAutomation::IID, nullptr), E_POINTER);
}

TEST_F(ActivationTest, UnknownClassIsNotRegistered)
{
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(kOtherClass, IUnknown::IID, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    // The raised text is the status text, a comma and the target that was asked for. FAIL() leaves
    // the test when nothing was thrown.
    try {
        CreateComObject(kOtherClass);
        FAIL() << "no exception";
    } catch (const EOleSysError& error) {
        EXPECT_EQ(error.ErrorCode(), REGDB_E_CLASSNOTREG);
        EXPECT_STREQ(error.what(), "Class not registered, ClassID: {9F1D2C3B-8A7E-4B6D-A5C4-3B2A1F0E9D8C}");
    }
    try {
        CreateOleObject("OML_LogSystem.Service_Work");
        FAIL() << "no exception";
    } catch (const EOleSysError& error) {
        EXPECT_EQ(error.ErrorCode(), REGDB_E_CLASSNOTREG);
        EXPECT_STREQ(error.what(), "Class not registered, ProgID: OML_LogSystem.Service_Work");
        EXPECT_EQ(error.Target(), "ProgID: OML_LogSystem.Service_Work");
    }
}

TEST_F(ActivationTest, ProgIdThatCannotBeABusNameIsAnInvalidClassString)
{
    bool asked = false;
    SetLocalServerResolver([&](const TLocalServerRequest&, ComPtr<IUnknown>&) {
        asked = true;
        return REGDB_E_CLASSNOTREG;
    });
    // Each entry breaks one rule: empty, no dot, a leading digit, an empty element in the middle,
    // a space, an empty element at the end. Such names must be refused before the resolver is
    // asked.
    for (const char* progId : {"", "NoDot", "1st.Element", "Two..Dots", "Space In.Name", "Trailing."}) {
        ComPtr<IAutomation> object;
        EXPECT_EQ(CreateAutomation(progId, object), CO_E_CLASSSTRING) << progId;
    }
    EXPECT_FALSE(asked);
    EXPECT_THROW(CreateOleObject("NoDot"), EOleSysError);

    // An in-process class may still use such a name.
    TClassRegistration calc(GUID{}, "NoDot", [] { return NewCalc(); });
    EXPECT_NO_THROW(CreateOleObject("NoDot"));
}

TEST_F(ActivationTest, InProcessRegistrationsComeBeforeTheLocalServerResolver)
{
    std::vector<TLocalServerRequest> asked;
    SetLocalServerResolver([&](const TLocalServerRequest& ARequest, ComPtr<IUnknown>& AObject) {
        asked.push_back(ARequest);
        // Tag 2 marks objects from the resolver, tag 1 those from the registration in the process.
        AObject = NewCalc(2);
        return S_OK;
    });
    {
        TClassRegistration calc(kCalcClass, kCalcProgId, [] { return NewCalc(1); });
        EXPECT_EQ(CreateOleObject(kCalcProgId).Call(u"Tag"), TVariant(1));
        ComPtr<IAutomation> object;
        ASSERT_EQ(CreateAutomation(kCalcClass, object), S_OK);
        EXPECT_EQ(TOleObject(object, "").Call(u"Tag"), TVariant(1));
        EXPECT_TRUE(asked.empty());
    }

    // The registration ended with the block above, so the same ProgID now leads to the resolver.
    EXPECT_EQ(CreateOleObject(kCalcProgId).Call(u"Tag"), TVariant(2));
    ComPtr<IAutomation> object;
    ASSERT_EQ(CreateAutomation(kCalcClass, object), S_OK);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].BusName, kCalcProgId);
    EXPECT_EQ(asked[0].ProgId, kCalcProgId);
    EXPECT_TRUE(asked[0].ClassId.IsNull());
    // The bus name for a class id is a prefix plus the identifier with hyphens turned into
    // underscores. The letter C in front keeps the last element from starting with a digit, as
    // this identifier does.
    EXPECT_EQ(asked[1].BusName, "ZM.ClassId.C0B7E6A52_4C1D_4F0A_9A31_5E2C8D7F1A64");
    EXPECT_EQ(asked[1].ClassId, kCalcClass);

    object = nullptr;
    EXPECT_EQ(CreateAutomation(kCalcClass, object, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(asked.size(), 2u) << "an in-process-only creation never asks for a local server";
}

// Each case sets either a factory or a resolver, never both, and expects the same status by class
// id and by ProgID. No exception may reach the caller, and success without an object counts as a
// failure.
TEST_F(ActivationTest, FailuresOfFactoriesAndResolversBecomeStatuses)
{
    struct Case {
        const char* Name;
        TClassFactory Factory;
        TLocalServerResolver Resolver;
        HRESULT Expected;
    };
    const std::vector<Case> cases = {
        {"factory throws", [] () -> ComPtr<IUnknown> { throw std::runtime_error("no"); }, {}, E_UNEXPECTED},
        {"factory answers null", [] { return ComPtr<IUnknown>(); }, {}, CO_E_SERVER_EXEC_FAILURE},
        {"resolver throws", {}, [](const TLocalServerRequest&, ComPtr<IUnknown>&) -> HRESULT { throw 1; },
         E_UNEXPECTED},
        {"resolver times out", {}, [](const TLocalServerRequest&, ComPtr<IUnknown>&) { return RPC_E_TIMEOUT; },
         RPC_E_TIMEOUT},
        {"resolver claims success without an object", {},
         [](const TLocalServerRequest&, ComPtr<IUnknown>&) { return S_OK; }, CO_E_SERVER_EXEC_FAILURE},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TClassRegistration> registration;
        // The registration is released at the end of each round. Otherwise a factory from an
        // earlier case would answer first, and the later resolvers would never be asked.
        if (c.Factory) registration = std::make_unique<TClassRegistration>(kCalcClass, kCalcProgId, c.Factory);
        SetLocalServerResolver(c.Resolver);
        ComPtr<IAutomation> object;
        EXPECT_EQ(CreateAutomation(kCalcClass, object), c.Expected) << c.Name;
        EXPECT_EQ(CreateAutomation(kCalcProgId, object), c.Expected) << c.Name;
        EXPECT_FALSE(object) << c.Name;
    }
}

TEST_F(ActivationTest, NewestRegistrationWinsAndRevokingUncoversTheOlderOne)
{
    // RegisterClassObject returns the number that revokes this one registration. Both stay
    // registered under the same ids, so revoking the newer brings back tag 1.
    const std::uint32_t older = RegisterClassObject(kCalcClass, kCalcProgId, [] { return NewCalc(1); });
    const std::uint32_t newer = RegisterClassObject(kCalcClass, kCalcProgId, [] { return NewCalc(2); });
    EXPECT_EQ(CreateOleObject(kCalcProgId).Call(u"Tag"), TVariant(2));

    EXPECT_TRUE(RevokeClassObject(newer));
    // A number works once; revoking it again answers false and leaves the older registration in
    // place.
    EXPECT_FALSE(RevokeClassObject(newer));
    EXPECT_EQ(CreateOleObject(kCalcProgId).Call(u"Tag"), TVariant(1));

    EXPECT_TRUE(RevokeClassObject(older));
    ComPtr<IAutomation> object;
    EXPECT_EQ(CreateAutomation(kCalcClass, object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CreateAutomation(kCalcProgId, object), REGDB_E_CLASSNOTREG);

    // A registration needs a class id or a ProgID to be found by, and a factory to make the
    // object.
    EXPECT_THROW(RegisterClassObject(GUID{}, "", [] { return NewCalc(); }), std::invalid_argument);
    EXPECT_THROW(RegisterClassObject(kCalcClass, "", {}), std::invalid_argument);
}

TEST_F(ActivationTest, ByReferenceArgumentsAreWrittenBackAfterSuccess)
{
    TClassRegistration calc(kCalcClass, kCalcProgId, [] { return NewCalc(); });
    TOleObject object = CreateOleObject(kCalcProgId);

    std::int32_t sum = 40;
    // The server computes 40 + 2 in its argument, and the 42 is copied back into sum when the call
    // has succeeded.
    object.Call(u"Add", {ByRef(sum), 2});
    EXPECT_EQ(sum, 42);
    std::int64_t wide = 5; // a 32-bit answer fits a 64-bit variable
    object.Call(u"Add", {ByRef(wide), 1});
    EXPECT_EQ(wide, 6);

    std::int32_t byValue = 3;
    std::u16string text = u"before";
    // Scribble overwrites both arguments on its side, but without ByRef nothing is copied back to
    // the caller.
    object.Call(u"Scribble", {byValue, text});
    EXPECT_EQ(byValue, 3) << "arguments passed by value never change";
    EXPECT_EQ(text, u"before");

    TVariant any;
    // A TVariant variable accepts whatever type the server wrote, here the integer 1.
    object.Call(u"Scribble", {ByRef(any), ByRef(text)});
    EXPECT_EQ(any, TVariant(1));
    EXPECT_EQ(text, u"text");
}

TEST_F(ActivationTest, ByReferenceArgumentsStayUntouchedWhenTheCallFailsOrAValueDoesNotFit)
{
    TClassRegistration calc(kCalcClass, kCalcProgId, [] { return NewCalc(); });
    TOleObject object = CreateOleObject(kCalcProgId);

    std::int32_t sum = 1;
    // Reading "two" as an integer fails inside Add before it assigns, and a failed call writes
    // nothing back.
    EXPECT_THROW(object.Call(u"Add", {ByRef(sum), u"two"}), EOleSysError);
    EXPECT_EQ(sum, 1);

    // Scribble writes 1 and a text: the text cannot go into an integer, so
    // neither variable changes.
    std::int32_t first = 9, second = 9;
    try {
        // The 1 would fit into first, so storing the values one after another would already have
        // changed it. All of them have to be converted before the first is stored.
        object.Call(u"Scribble", {ByRef(first), ByRef(second)});
        FAIL() << "no exception";
    } catch (const EOleSysError& error) {
        EXPECT_EQ(error.ErrorCode(), DISP_E_TYPEMISMATCH);
    }
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 9);
}

TEST_F(ActivationTest, CallsTheObjectCannotTakeAnswerFailureStatuses)
{
    TClassRegistration calc(kCalcClass, kCalcProgId, [] { return NewCalc(); });
    ComPtr<IAutomation> object;
    ASSERT_EQ(CreateAutomation(kCalcClass, object), S_OK);

    struct Case {
        const char16_t* Method;
        std::vector<TVariantArg> Args;
        HRESULT Expected;
    };
    const std::vector<Case> cases = {
        {u"Missing", {}, DISP_E_UNKNOWNNAME},
        {u"Echo", {}, DISP_E_BADPARAMCOUNT},
        {u"Echo", {{1}, {2}}, DISP_E_BADPARAMCOUNT},
        {u"Add", {{1, true}, {u"x"}}, DISP_E_TYPEMISMATCH},
        {u"Refuse", {}, E_FAIL},
        {u"Boom", {}, E_UNEXPECTED},
    };
    // Copied on purpose: Invoke may write into the arguments, and the table is const.
    for (Case c : cases) {
        TVariant result(5);
        // The label is made from the first four characters. "Add" has three, so its terminating
        // zero is the fourth and the range still ends inside the literal.
        EXPECT_EQ(object->Invoke(c.Method, c.Args, &result), c.Expected) << std::string(c.Method, c.Method + 4);
        EXPECT_EQ(result, TVariant(5)) << "a failed call leaves the result alone";
    }

    TVariant result;
    std::vector<TVariantArg> args = {{u"hello"}};
    EXPECT_EQ(object->Invoke(u"Echo", args, nullptr), S_OK) << "the result is optional";
    EXPECT_EQ(object->Invoke(u"Echo", args, &result), S_OK);
    EXPECT_EQ(result, TVariant(u"hello"));
}

TEST_F(ActivationTest, FailedLateBoundCallRaisesWithTheMethodAndTheClass)
{
    TClassRegistration calc(kCalcClass, kCalcProgId, [] { return NewCalc(); });
    TOleObject object = CreateOleObject(kCalcProgId);
    try {
        object.Call(u"Boom");
        FAIL() << "no exception";
    } catch (const EOleSysError& error) {
        EXPECT_EQ(error.ErrorCode(), E_UNEXPECTED);
        // The text joins the status text, the method in brackets and the target the object was
        // created from.
        EXPECT_STREQ(error.what(), "Catastrophic failure (method Boom), ProgID: ZM_Test.Calc");
    }
    // An empty TOleObject has nothing to call and raises EOleError rather than crashing.
    EXPECT_THROW(TOleObject().Call(u"Tag"), EOleError);
}

TEST_F(ActivationTest, ObjectsLiveExactlyAsLongAsTheirReferences)
{
    TClassRegistration calc(kCalcClass, kCalcProgId, [] { return NewCalc(); });
    TOleObject first = CreateOleObject(kCalcProgId);
    // Copying adds a reference to the same object and makes no second one, so the count stays at
    // 1.
    TOleObject copy = first;
    EXPECT_EQ(gLiveObjects.load(), 1);
    first = nullptr;
    EXPECT_TRUE(first.IsNull());
    EXPECT_EQ(gLiveObjects.load(), 1) << "the copy still holds the object";
    copy = nullptr;
    EXPECT_EQ(gLiveObjects.load(), 0);

    ComPtr<IUnknown> unknown = CreateComObject(kCalcClass);
    EXPECT_EQ(gLiveObjects.load(), 1);
    unknown.reset();
    EXPECT_EQ(gLiveObjects.load(), 0);
}

TEST(TVariantTest, ConversionsAreStrict)
{
    EXPECT_EQ(TVariant(5).VarType(), varInteger);
    EXPECT_EQ(TVariant(std::int64_t{5}).VarType(), varInt64);
    // Unsigned values go up to 4294967295 and signed 32-bit ones to 2147483647, so the type is
    // chosen by what might come, even for 5.
    EXPECT_EQ(TVariant(5u).VarType(), varInt64) << "an unsigned 32-bit value may not fit a signed one";
    EXPECT_EQ(TVariant(true).VarType(), varBoolean);
    EXPECT_EQ(TVariant(u"x").VarType(), varOleStr);
    EXPECT_TRUE(TVariant().IsEmpty());

    EXPECT_EQ(TVariant(std::int64_t{-7}).AsInteger(), -7);
    // Narrowing is checked by value: -7 fits into 32 bits, two to the power of 40 does not. In the
    // same way 3.5 is refused because its fraction would be lost.
    EXPECT_THROW(TVariant(std::int64_t{1} << 40).AsInteger(), EVariantError);
    EXPECT_DOUBLE_EQ(TVariant(3).AsDouble(), 3.0);
    EXPECT_THROW(TVariant(3.5).AsInteger(), EVariantError);
    EXPECT_THROW(TVariant(1).AsBoolean(), EVariantError);
    EXPECT_THROW(TVariant(1).AsString(), EVariantError);
    EXPECT_THROW(TVariant().AsInteger(), EVariantError);
    // TryAs answers with an empty result where the As methods throw; a text is not parsed as a
    // number.
    EXPECT_FALSE(TVariant(u"1").TryAs<std::int32_t>());
}

TEST(BusNameTest, ClassIdentifiersMapToValidBusNames)
{
    EXPECT_EQ(ClassIdToBusName(GUID::Parse("{5DBCA232-DF88-4197-85C8-18ABFDD3E40B}")),
              "ZM.ClassId.C5DBCA232_DF88_4197_85C8_18ABFDD3E40B");
    // Even the null identifier gives a valid name, because the letter C stands before its zeros.
    EXPECT_TRUE(IsValidBusName(ClassIdToBusName(GUID{})));

    struct Case {
        std::string Name;
        bool Valid;
    };
    // The last two rows fix the length limit: "a." and 253 letters make 255 characters and pass,
    // one more makes 256 and fails. Elements may start with a letter or an underscore but not with
    // a digit, and a byte outside ASCII is refused.
    const std::vector<Case> cases = {
        {"OML_LogSystem.Service_Work", true}, {"a.b", true}, {"a-b._c.d9", true},
        {"", false}, {"single", false}, {".a.b", false}, {"a.b.", false}, {"a..b", false},
        {"a.9b", false}, {"a.b c", false}, {"a.b\xC3\xA9", false}, {":1.42", false},
        {"a." + std::string(253, 'b'), true}, {"a." + std::string(254, 'b'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidBusName(c.Name), c.Valid) << c.Name;
}

TEST(InterfaceProxyTest, NewestRegistrationWinsAndIncompleteOnesAreRefused)
{
    // This test does not withdraw its registrations, so it uses an identifier of its own; the
    // check below needs one that nothing has registered before.
    constexpr GUID kProxied = GUID::Parse("{3C2B1A09-8F7E-4D6C-B5A4-938271605F4E}");
    EXPECT_FALSE(FindInterfaceProxy(kProxied));
    // Never called here. It is there because a registration needs a remote name and a non-empty
    // factory, and the two refused calls each lack one of them.
    auto make = [](ComPtr<IAutomation>) { return ComPtr<IUnknown>(); };
    RegisterInterfaceProxy(kProxied, {"ZM.Test.IFirst", make});
    RegisterInterfaceProxy(kProxied, {"ZM.Test.ISecond", make});
    ASSERT_TRUE(FindInterfaceProxy(kProxied));
    EXPECT_EQ(FindInterfaceProxy(kProxied)->RemoteName, "ZM.Test.ISecond");
    EXPECT_THROW(RegisterInterfaceProxy(kProxied, {"", make}), std::invalid_argument);
    EXPECT_THROW(RegisterInterfaceProxy(kProxied, {"ZM.Test.IThird", {}}), std::invalid_argument);
}

TEST(OleErrorTextTest, KnownAndUnknownStatuses)
{
    EXPECT_EQ(OleErrorText(REGDB_E_CLASSNOTREG), "Class not registered");
    EXPECT_EQ(OleErrorText(E_UNEXPECTED), "Catastrophic failure");
    // A status without a known text is shown as eight hexadecimal digits. The cast is needed
    // because the value lies above the signed 32-bit range.
    EXPECT_EQ(OleErrorText(static_cast<HRESULT>(0x80041234u)), "OLE error 80041234");
    // S_FALSE is a success code although it is not S_OK; OleCheck raises for failure codes.
    EXPECT_NO_THROW(OleCheck(S_FALSE));
    try {
        // The second argument is appended as it stands, so the caller supplies the comma and the
        // space.
        OleCheck(E_NOINTERFACE, ", ClassID: {X}");
        FAIL() << "no exception";
    } catch (const EOleSysError& error) {
        EXPECT_STREQ(error.what(), "No such interface supported, ClassID: {X}");
    }
}

// An action belongs to the thread that opened it; inner scopes join it, and
// each new action is told apart from every earlier one.
TEST(ServerActionScopeTest, InnerScopesJoinTheirThreadsActionAndEveryActionIsNew)
{
    EXPECT_EQ(TServerActionScope::Current(), 0u);
    std::uint64_t first = 0;
    {
        const TServerActionScope outer;
        first = TServerActionScope::Current();
        EXPECT_NE(first, 0u);
        {
            // Joins the open action and keeps its number. Its destructor must not end the action
            // either, as the check after the block shows.
            const TServerActionScope inner;
            EXPECT_EQ(TServerActionScope::Current(), first);
        }
        EXPECT_EQ(TServerActionScope::Current(), first);
        // Starts at 1 so that the 0 must come from the other thread, which has no action open
        // although this one does.
        std::uint64_t otherThread = 1;
        std::thread([&] { otherThread = TServerActionScope::Current(); }).join();
        EXPECT_EQ(otherThread, 0u);
    }
    EXPECT_EQ(TServerActionScope::Current(), 0u);
    // The outer scope has closed, so this opens a new action. Its number must differ from first,
    // since reusing a number would make two actions look like one.
    const TServerActionScope next;
    EXPECT_NE(TServerActionScope::Current(), first);
}

} // namespace
