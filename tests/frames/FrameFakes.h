#pragma once
// Stand-ins for the other modules' frame sources and data objects, and frames
// that report their own end, for the frame tests.
#include "frames/aiTask.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

// A frame source: answers FindFreim from a map, records what it was asked.
class TFakeSource : public TInterfacedObject<IAISource> {
public:
    std::map<std::int64_t, ComPtr<IAIFreim>> Frames;
    std::vector<std::int64_t> Asked;
    bool Throws = false;
    HRESULT Status = S_OK; // a failure status is answered after filling the result

    HRESULT FindFreim(std::int64_t AId, IAIFreim** AResult) override
    {
        Asked.push_back(AId);
        if (Throws) throw std::runtime_error("source broken");
        *AResult = nullptr;
        if (auto found = Frames.find(AId); found != Frames.end()) *AResult = ComPtr(found->second).Detach();
        return Status;
    }
    HRESULT StoreFreim(IAIFreim*, WordBool*) override { return E_NOTIMPL; }

    HRESULT GetConnects(IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetData(IAIData**) override { return E_NOTIMPL; }
    HRESULT GetDateTimeCreate(TDateTime*) override { return E_NOTIMPL; }
    HRESULT GetId(std::u16string*) override { return E_NOTIMPL; }
    HRESULT GetType(std::int64_t*) override { return E_NOTIMPL; }
    HRESULT GetSource(IAISource**) override { return E_NOTIMPL; }
    HRESULT SetValues(std::int64_t, std::int64_t, TDateTime, const TAIValuesExtra&, WordBool*) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetDateTimeCreate(TDateTime) override { return E_NOTIMPL; }
    HRESULT SetType(std::int64_t) override { return E_NOTIMPL; }
    HRESULT SetSource(IAISource*) override { return E_NOTIMPL; }
};

class TFakeData : public TInterfacedObject<IAIData> {
public:
    HRESULT GetDataFormat(std::int32_t*) override { return E_NOTIMPL; }
    HRESULT SetDataFormat(std::int32_t) override { return E_NOTIMPL; }
    HRESULT GetSize(std::int64_t*) override { return E_NOTIMPL; }
    HRESULT ReadData(std::int64_t, std::uint8_t*, std::int32_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT WriteData(std::int64_t, const std::uint8_t*, std::int32_t, std::int32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Clear() override { return E_NOTIMPL; }
};

// Any counted object that is not a frame of ours.
class TFakeUnknown : public TInterfacedObject<IUnknown> {
public:
    TFakeUnknown() = default;
};

// A task that counts the living tasks of its kind in AAlive.
class TTrackedTask : public TAITask {
public:
    TTrackedTask(ComPtr<IAISource> ASource, std::int64_t AId, int& AAlive)
        : TAITask(std::move(ASource), AId), FAlive(AAlive)
    {
        ++FAlive;
    }
    ~TTrackedTask() override { --FAlive; }

    static ComPtr<TAITask> Make(int& AAlive, std::int64_t AId = 0)
    {
        return MakeFrame<TTrackedTask>(nullptr, AId, AAlive);
    }

private:
    int& FAlive;
};
