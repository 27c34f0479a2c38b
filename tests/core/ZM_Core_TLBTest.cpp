// The core's declarations: the creators reach in-process classes and local
// servers and raise the designed texts; the proxies of the four interfaces
// turn RegisterModule into a late-bound call and hand back its status.
#include "core/ZM_Core_TLB.h"

#include "FakeCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The literal exceeds the signed 32-bit range; as an HRESULT it becomes negative, which is what
// marks a status as a failure.
constexpr HRESULT kRefused = static_cast<HRESULT>(0x80070005u); // access denied

// A late-bound object with a RegisterModule that answers AAnswer (or throws
// AFailure) and records its arguments.
class TBoundCore : public TAutoObject {
public:
    std::vector<TVariant> Args;

    // With the default S_OK the call returns AAnswer; a failing AFailure makes it throw instead,
    // and AAnswer is then not used.
    explicit TBoundCore(TVariant AAnswer, HRESULT AFailure = S_OK)
    {
        AddMethod(u"RegisterModule", 2, [this, AAnswer, AFailure](TVariantArgs A) {
            // The arguments are recorded before the failure is thrown, so a refused call can still
            // be checked for what it was given. Args is not cleared between calls: a second call
            // on the same object would append to it.
            for (const TVariantArg& arg : A) Args.push_back(arg.Value);
            if (Failed(AFailure)) throw EOleSysError(AFailure, "refused");
            return AAnswer;
        });
    }
};

// What the D-Bus transport hands out for a local server's object: IUnknown,
// IAutomation, and for other interfaces the proxy registered for them, bound
// to the object, when the server offers the proxy's remote interface.
class TRemoteObject : public TInterfacedObject<IAutomation> {
public:
    TRemoteObject(ComPtr<IAutomation> ABound, std::vector<std::string> AOffered)
        : FBound(std::move(ABound)), FOffered(std::move(AOffered)) {}

    HRESULT Invoke(std::u16string_view AName, TVariantArgs AArgs, TVariant* AResult) override
    {
        return FBound->Invoke(AName, AArgs, AResult);
    }

    HRESULT QueryInterface(const GUID& AIid, void** AObject) override
    {
        if (!AObject) return E_POINTER;
        *AObject = nullptr;
        // These two interfaces are answered by this object itself. For the others the wrapper has
        // no implementation and depends on the proxy registry.
        if (AIid == IUnknown::IID || AIid == IAutomation::IID) return TInterfacedObject::QueryInterface(AIid, AObject);
        const std::optional<TInterfaceProxyClass> proxy = FindInterfaceProxy(AIid);
        // Both conditions must hold: a proxy is registered for the interface, and its remote name
        // is among those offered. If only ZM.Core.IService_Common is offered, a query for
        // ICore_Work finds its proxy but still ends in E_NOINTERFACE.
        if (!proxy || std::find(FOffered.begin(), FOffered.end(), proxy->RemoteName) == FOffered.end())
            return E_NOINTERFACE;
        // The proxy is bound to FBound rather than to this wrapper, so its calls go straight to
        // the inner object. The query on the new proxy hands the caller the exact interface
        // pointer it asked for.
        return proxy->Create(FBound)->QueryInterface(AIid, AObject);
    }

private:
    ComPtr<IAutomation> FBound;
    std::vector<std::string> FOffered;
};

// Installs a local-server resolver for the test's length and records the bus
// names it was asked for.
class TLocalServers {
public:
    std::vector<std::string> Asked;

    explicit TLocalServers(std::function<ComPtr<IUnknown>()> AServe)
    {
        // The resolver captures this, so it must be removed before the object dies. The name is
        // recorded before serving, so failed requests count too, and a null object from AServe is
        // turned into REGDB_E_CLASSNOTREG.
        SetLocalServerResolver([this, AServe](const TLocalServerRequest& ARequest, ComPtr<IUnknown>& AObject) {
            Asked.push_back(ARequest.BusName);
            AObject = AServe();
            return AObject ? S_OK : REGDB_E_CLASSNOTREG;
        });
    }
    // An empty resolver replaces the one that points into this object. Later tests, such as those
    // that expect a missing class, also depend on no server being left behind.
    ~TLocalServers() { SetLocalServerResolver({}); }
};

// Starting from IUnknown makes the conversion a question to the object at run time, not a cast the
// compiler can settle. A refused interface gives a null pointer.
template <class I>
ComPtr<I> Query(const ComPtr<IUnknown>& AObject)
{
    return AObject.As<I>();
}

struct TCreatorCase {
    const char* Name;
    std::function<ComPtr<IUnknown>()> Create;
    const char* ClassId;
    // The class id in the form of a bus name: braces dropped, hyphens turned into underscores and
    // a C put in front, so {5DBCA232-DF88-...} ends in C5DBCA232_DF88_.... A D-Bus name element
    // may not begin with a digit, which the C prevents.
    const char* BusName;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TCreatorCase.
void PrintTo(const TCreatorCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

// The creators return different interface types; each lambda converts its result to IUnknown so
// that one table and one set of tests serve all three.
const TCreatorCase kCreators[] = {
    {"Config", [] { return ComPtr<IUnknown>(CoCore_Config::Create()); }, "{5DBCA232-DF88-4197-85C8-18ABFDD3E40B}",
     "ZM.ClassId.C5DBCA232_DF88_4197_85C8_18ABFDD3E40B"},
    {"Info", [] { return ComPtr<IUnknown>(CoCore_Info::Create()); }, "{D996B673-A148-4647-BBB6-1EEA8CA3A90A}",
     "ZM.ClassId.CD996B673_A148_4647_BBB6_1EEA8CA3A90A"},
    {"Work", [] { return ComPtr<IUnknown>(CoCore_Work::Create()); }, "{7BC91E1E-FAF1-4929-B66E-464B00498A31}",
     "ZM.ClassId.C7BC91E1E_FAF1_4929_B66E_464B00498A31"},
};

class CreatorTest : public ::testing::TestWithParam<TCreatorCase> {};

TEST_P(CreatorTest, MissingClassRaisesTheSystemTextWithTheClassId)
{
    try {
        // Neither a class registration nor a local-server resolver is set up here, so the creator
        // has nowhere to get an object from.
        GetParam().Create();
        FAIL() << "created without a class";
    } catch (const EOleSysError& error) {
        EXPECT_EQ(error.ErrorCode(), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(std::string(error.what()), std::string("Class not registered, ClassID: ") + GetParam().ClassId);
    }
}

TEST_P(CreatorTest, ObjectWithoutTheInterfaceRaisesNoInterface)
{
    // The class now exists while plain is in scope, but its object is a bare late-bound one.
    // Creation therefore gets past the class lookup and fails at the query for the core interface,
    // which gives a different code and text.
    const TClassRegistration plain(GUID::Parse(GetParam().ClassId), {},
                                   [] { return ComPtr<IUnknown>(new TBoundCore(TVariant(0))); });
    try {
        GetParam().Create();
        FAIL() << "created without the interface";
    } catch (const EOleSysError& error) {
        EXPECT_EQ(error.ErrorCode(), E_NOINTERFACE);
        EXPECT_EQ(std::string(error.what()), std::string("No such interface supported, ClassID: ") + GetParam().ClassId);
    }
}

TEST_P(CreatorTest, LocalServerAnswersThroughTheProxyOfItsInterface)
{
    const ComPtr<TBoundCore> bound(new TBoundCore(TVariant(7)));
    const std::vector<std::string> offered = {"ZM.Core.IService_Common", "ZM.Core.ICore_Info", "ZM.Core.ICore_Config",
                                              "ZM.Core.ICore_Work"};
    // The lambda refers to bound and offered, so both are declared before servers and outlive the
    // resolver.
    TLocalServers servers([&] { return ComPtr<IUnknown>(new TRemoteObject(bound, offered)); });

    const ComPtr<IUnknown> service = GetParam().Create();
    ASSERT_TRUE(service);
    // Comparing the whole list also proves that the creator asked once: a second request would add
    // an entry.
    EXPECT_EQ(servers.Asked, std::vector<std::string>{GetParam().BusName});
    const ComPtr<IService_Common> common = Query<IService_Common>(service);
    ASSERT_TRUE(common);
    // The 7 travels from the bound object's answer through the proxy to the return value, and the
    // arguments travel the other way into bound->Args.
    EXPECT_EQ(common->RegisterModule(3, u"ZM_Tasks"), 7);
    EXPECT_EQ(bound->Args, (std::vector<TVariant>{3, u"ZM_Tasks"}));
}

TEST_P(CreatorTest, LocalServerWithoutTheRemoteInterfaceIsRefused)
{
    const ComPtr<TBoundCore> bound(new TBoundCore(TVariant(0)));
    // The base interface alone is offered. The creator must insist on its own interface and not
    // settle for the common one.
    TLocalServers servers([&] { return ComPtr<IUnknown>(new TRemoteObject(bound, {"ZM.Core.IService_Common"})); });
    EXPECT_THROW(GetParam().Create(), EOleSysError);
}

INSTANTIATE_TEST_SUITE_P(Creators, CreatorTest, ::testing::ValuesIn(kCreators),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(CoreClassesTest, InProcessObjectsAnswerTheirInterfaceAndItsBasesOnly)
{
    // Supplies the in-process classes for the length of the test, so both creators below succeed
    // without a local server.
    const TFakeCore core;
    const ComPtr<ICore_Work> work = CoCore_Work::Create();
    const ComPtr<ICore_Config> config = CoCore_Config::Create();
    ASSERT_TRUE(work);
    ASSERT_TRUE(config);
    const ComPtr<IUnknown> unknown(work.get());
    EXPECT_TRUE(Query<ICore_Info>(unknown));
    EXPECT_TRUE(Query<IService_Common>(unknown));
    EXPECT_TRUE(Query<IAutomation>(unknown));
    // The interfaces of Work form a chain down to IAutomation, and Config lies outside it. The
    // next check asks the reverse, so neither object passes for the other.
    EXPECT_FALSE(Query<ICore_Config>(unknown));
    EXPECT_FALSE(Query<ICore_Work>(ComPtr<IUnknown>(config.get())));
    EXPECT_EQ(work->RegisterModule(0, u"ZM_Tasks"), S_OK);
    EXPECT_EQ(core.State->Registered, (std::vector<std::pair<std::int32_t, std::u16string>>{{0, u"ZM_Tasks"}}));
}

// --- proxies --------------------------------------------------------------

struct TProxyCase {
    const char* Name;
    GUID Iid;
    const char* RemoteName;
};

void PrintTo(const TProxyCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ProxyTest : public ::testing::TestWithParam<TProxyCase> {
protected:
    // These tests look proxies up directly, without going through a creator, so the registration
    // is made here. It runs before every case, so repeating it must do no harm.
    void SetUp() override { RegisterCoreInterfaceProxies(); }

    // Returns null when no proxy is registered or when it refuses the interface under test. The
    // result is the common base because RegisterModule can be called through it for all four
    // interfaces.
    ComPtr<IService_Common> Proxy(ComPtr<IAutomation> ABound)
    {
        const std::optional<TInterfaceProxyClass> proxy = FindInterfaceProxy(GetParam().Iid);
        if (!proxy) return nullptr;
        const ComPtr<IUnknown> object = proxy->Create(std::move(ABound));
        ComPtr<IUnknown> asked;
        // This query is only a check that the proxy answers the tested interface; asked takes the
        // reference so that it is released on return.
        if (Failed(object->QueryInterface(GetParam().Iid, reinterpret_cast<void**>(asked.put())))) return nullptr;
        return object.As<IService_Common>();
    }
};

TEST_P(ProxyTest, RegisteredUnderTheSharedRemoteName)
{
    const std::optional<TInterfaceProxyClass> proxy = FindInterfaceProxy(GetParam().Iid);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->RemoteName, GetParam().RemoteName);
}

TEST_P(ProxyTest, RegisterModuleAnswersTheStatusOfTheCall)
{
    struct TCase {
        TVariant Answer;
        HRESULT Failure;
        HRESULT Status;
    };
    // Answer or Failure goes in and Status must come out. An integer that fits 32 bits is the
    // status itself, even a negative one such as E_FAIL or a 64-bit 5. Text, an empty value and 1
    // << 40, which does not fit, become DISP_E_TYPEMISMATCH. A thrown error gives its own code.
    const TCase cases[] = {
        {TVariant(0), S_OK, S_OK},
        {TVariant(12), S_OK, 12},
        {TVariant(std::int64_t(5)), S_OK, 5},
        {TVariant(static_cast<std::int32_t>(E_FAIL)), S_OK, E_FAIL},
        {TVariant(0), kRefused, kRefused},
        {TVariant(u"ok"), S_OK, DISP_E_TYPEMISMATCH},
        {TVariant(), S_OK, DISP_E_TYPEMISMATCH},
        {TVariant(std::int64_t(1) << 40), S_OK, DISP_E_TYPEMISMATCH},
    };
    for (const TCase& c : cases) {
        // A new object for each case keeps Args down to the arguments of one call.
        const ComPtr<TBoundCore> bound(new TBoundCore(c.Answer, c.Failure));
        const ComPtr<IService_Common> proxy = Proxy(bound);
        ASSERT_TRUE(proxy);
        // A negative id and a Cyrillic name show that neither the sign nor non-ASCII text is lost
        // on the way.
        EXPECT_EQ(proxy->RegisterModule(-4, u"Модуль"), c.Status);
        EXPECT_EQ(bound->Args, (std::vector<TVariant>{-4, u"Модуль"}));
    }
}

TEST_P(ProxyTest, CallsTheServerThatLacksTheMethodFailWithItsStatus)
{
    // An object with no methods added: the failed name lookup must reach the caller as a returned
    // status, not as an exception.
    const ComPtr<IService_Common> proxy = Proxy(ComPtr<IAutomation>(new TAutoObject()));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->RegisterModule(0, u"ZM_Tasks"), DISP_E_UNKNOWNNAME);
    // A proxy can be made without a bound object. It still answers its interface, and only the
    // call fails, with E_POINTER.
    const ComPtr<IService_Common> unbound = Proxy(nullptr);
    ASSERT_TRUE(unbound);
    EXPECT_EQ(unbound->RegisterModule(0, u"ZM_Tasks"), E_POINTER);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, ProxyTest,
                         ::testing::Values(TProxyCase{"IService_Common", IService_Common::IID, "ZM.Core.IService_Common"},
                                           TProxyCase{"ICore_Info", ICore_Info::IID, "ZM.Core.ICore_Info"},
                                           TProxyCase{"ICore_Config", ICore_Config::IID, "ZM.Core.ICore_Config"},
                                           TProxyCase{"ICore_Work", ICore_Work::IID, "ZM.Core.ICore_Work"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
