#pragma once
// The frame: identifier, frame type, creation time and links to the rest of
// the module system; the named frame adds a name, a title and a description.
//
// Frames are counted objects, made with a count of 0. Every holder (the
// program object, a list entry, a caller) keeps a ComPtr, and the last
// reference frees the frame. Dispose ends a frame's working life: it runs
// Done and drops what the frame holds, which also breaks any cycle through
// the frame's links.
#include "frames/Velk_AI_Intf.h"
#include "platform/ComPtr.h"
#include "platform/DateTime.h"
#include "platform/LogMessage.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class TVelkXmlNode1;

// A frame's collection of links to other frames. Its classes live outside this
// program; the frame owns the collection and hands it out on its interface.
class TAIConnects {
public:
    virtual ~TAIConnects() = default;
    // The collection as a counted interface reference, or none.
    virtual ComPtr<IUnknown> AsUnknown() = 0;
    // The collection's own XML form, inside the frame's "Connects" child.
    virtual bool LoadFromXml(TVelkXmlNode1* ANode) = 0;
    virtual bool SaveToXml(TVelkXmlNode1* ANode) = 0;
};

class TAIFreim : public TInterfacedObject<IAIFreim> {
public:
    // Two-phase creation: the C++ constructor sets the fields, the first
    // counted reference is taken, then the virtual Init runs.
    static ComPtr<TAIFreim> Create(ComPtr<IAISource> ASource, std::int64_t AId)
    {
        return MakeFrame<TAIFreim>(std::move(ASource), AId);
    }
    // The same for any frame class T; AArgs go to T's constructor after the
    // source and the identifier.
    template <std::derived_from<TAIFreim> T, class... TArgs>
    static ComPtr<T> MakeFrame(ComPtr<IAISource> ASource, std::int64_t AId, TArgs&&... AArgs)
    {
        ComPtr<T> frame(new T(std::move(ASource), AId, std::forward<TArgs>(AArgs)...));
        static_cast<TAIFreim*>(frame.get())->Init();
        return frame;
    }

    // The frame's message door: OnLog's answer; false without a handler or
    // when the handler throws.
    bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
             const TParams& AParams) noexcept;

    TAddToLog OnLog;

    std::int64_t Id() const { return FId; }
    void SetId(std::int64_t AValue)
    {
        FId = AValue;
        Changed();
    }
    std::int64_t Type() const { return FType; }
    TDateTime DateTimeCreate() const { return FDateTimeCreate; }
    bool Loaded() const { return FLoaded; }
    const ComPtr<IAISource>& Source() const { return FSource; }
    const ComPtr<IAIData>& Data() const { return FData; }
    void SetData(ComPtr<IAIData> AValue)
    {
        FData = std::move(AValue);
        Changed();
    }
    TAIConnects* Connects() const { return FConnects.get(); }
    void SetConnects(std::unique_ptr<TAIConnects> AValue)
    {
        FConnects = std::move(AValue);
        Changed();
    }
    std::uint64_t ChangeStamp() const { return FChangeStamp; }

    // IAIFreim
    HRESULT GetConnects(IUnknown** AResult) override;
    HRESULT GetData(IAIData** AResult) override;
    HRESULT GetDateTimeCreate(TDateTime* AResult) override;
    HRESULT GetId(std::u16string* AResult) override;
    HRESULT GetType(std::int64_t* AResult) override;
    HRESULT GetSource(IAISource** AResult) override;
    HRESULT SetValues(std::int64_t AId, std::int64_t AType, TDateTime ADateTimeCreate,
                      const TAIValuesExtra& AExtra, WordBool* AResult) override;
    HRESULT SetDateTimeCreate(TDateTime AValue) override;
    HRESULT SetType(std::int64_t AValue) override;
    HRESULT SetSource(IAISource* AValue) override;

    // The frame's steps, in their fixed order; descendants override single ones.
protected:
    virtual void Init() {}
    virtual void Done() {}

public:
    virtual std::u16string GetText() const { return {}; }
    // Drops links and data, zeroes identifier, type and creation time, makes
    // the frame not loaded. Log handler and descendants' texts stay.
    virtual bool Clear();
    // Drops connects and data of a frame without a source, then Clear.
    virtual bool Unload();
    // Done, then the frame lets go of everything it holds; the memory goes
    // with the last reference.
    virtual void Dispose();
    // Runs DoLoad once; a frame whose DoLoad failed stays not loaded.
    virtual bool Load();
    // For frame kinds to override; the base reports that it was not.
    virtual bool Execute();

protected:
    virtual bool DoLoad() { return true; }

public:
    // The frame's XML form: one child element per field, never attributes.
    // False without a node. A failing reader or writer raises EXmlError.
    virtual bool LoadFromXml(TVelkXmlNode1* ANode);
    virtual bool Check() { return false; }
    virtual bool SaveToXml(TVelkXmlNode1* ANode);

protected:
    TAIFreim(ComPtr<IAISource> ASource, std::int64_t AId);
    ~TAIFreim() override;

    // A field changed: the frame takes a new stamp.
    void Changed();

private:
    std::uint64_t FChangeStamp;
    std::unique_ptr<TAIConnects> FConnects;
    ComPtr<IAIData> FData;
    TDateTime FDateTimeCreate = 0;
    std::int64_t FId = 0;
    bool FLoaded = false;
    ComPtr<IAISource> FSource;
    std::int64_t FType = 0;
};

class TAIFreimNamed : public TAIFreim {
public:
    static ComPtr<TAIFreimNamed> Create(ComPtr<IAISource> ASource, std::int64_t AId)
    {
        return MakeFrame<TAIFreimNamed>(std::move(ASource), AId);
    }

    bool LoadFromXml(TVelkXmlNode1* ANode) override;
    bool SaveToXml(TVelkXmlNode1* ANode) override;

    const std::u16string& Description() const { return FDescription; }
    const std::u16string& Name() const { return FName; }
    const std::u16string& Title() const { return FTitle; }
    void SetDescription(std::u16string AValue) { SetText(FDescription, std::move(AValue)); }
    void SetName(std::u16string AValue) { SetText(FName, std::move(AValue)); }
    void SetTitle(std::u16string AValue) { SetText(FTitle, std::move(AValue)); }

protected:
    friend class TAIFreim;
    using TAIFreim::TAIFreim;

private:
    void SetText(std::u16string& AField, std::u16string AValue)
    {
        AField = std::move(AValue);
        Changed();
    }

    std::u16string FDescription;
    std::u16string FName;
    std::u16string FTitle;
};

// "<AKey>AValue</AKey>"; neither part is escaped.
std::u16string XmlElement(std::u16string_view AKey, std::u16string_view AValue);
