#pragma once
// The frame interfaces of the module system. Frames of this program implement
// IAIFreim; frame sources and data objects belong to other modules, so
// IAISource and IAIData are only declared here.
//
// Every operation returns a status (S_OK, or E_UNEXPECTED when an error escaped
// it, E_POINTER for a missing out parameter) and hands values out through out
// parameters. Interface references handed out are counted: the receiver
// releases them (ComPtr::put() takes them over).
#include "platform/Com.h"
#include "platform/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

struct IAISource;
struct IAIData;

// The further arguments of SetValues: 16 bytes whose meaning is left open.
using TAIValuesExtra = std::array<std::uint8_t, 16>;

struct IAIFreim : IUnknown {
    static constexpr GUID IID = GUID::Parse("{934F2D07-229B-4076-A600-7E99339AE7F2}");

    // The frame's collection of links to other frames; none when it has none.
    virtual HRESULT GetConnects(IUnknown** AResult) = 0;
    virtual HRESULT GetData(IAIData** AResult) = 0;
    virtual HRESULT GetDateTimeCreate(TDateTime* AResult) = 0;
    // The identifier as decimal text ("-42").
    virtual HRESULT GetId(std::u16string* AResult) = 0;
    virtual HRESULT GetType(std::int64_t* AResult) = 0;
    virtual HRESULT GetSource(IAISource** AResult) = 0;
    // Sets identifier, frame type and creation time; AExtra is ignored.
    virtual HRESULT SetValues(std::int64_t AId, std::int64_t AType, TDateTime ADateTimeCreate,
                              const TAIValuesExtra& AExtra, WordBool* AResult) = 0;
    virtual HRESULT SetDateTimeCreate(TDateTime AValue) = 0;
    virtual HRESULT SetType(std::int64_t AValue) = 0;
    // Keeps a counted reference to AValue (may be none) and releases the old one.
    virtual HRESULT SetSource(IAISource* AValue) = 0;

protected:
    ~IAIFreim() = default;
};

// A store of frames in another module.
struct IAISource : IAIFreim {
    static constexpr GUID IID = GUID::Parse("{E3674BCE-7747-4188-9458-B9B9C2A2C808}");

    // The frame with identifier AId, or none.
    virtual HRESULT FindFreim(std::int64_t AId, IAIFreim** AResult) = 0;
    // Stores AFreim in the source; AResult true when it was taken.
    virtual HRESULT StoreFreim(IAIFreim* AFreim, WordBool* AResult) = 0;

protected:
    ~IAISource() = default;
};

// A frame's data object in another module: a block of bytes in one of the data
// formats of the frame type catalogue.
struct IAIData : IUnknown {
    static constexpr GUID IID = GUID::Parse("{BED281C3-6421-4775-8DE5-C316F23D5C2D}");

    virtual HRESULT GetDataFormat(std::int32_t* AResult) = 0;
    virtual HRESULT SetDataFormat(std::int32_t AValue) = 0;
    virtual HRESULT GetSize(std::int64_t* AResult) = 0;
    // Copies up to ACount bytes from APosition into ABuffer; ARead says how many.
    virtual HRESULT ReadData(std::int64_t APosition, std::uint8_t* ABuffer, std::int32_t ACount,
                             std::int32_t* ARead) = 0;
    // Writes ACount bytes at APosition, growing the block as needed.
    virtual HRESULT WriteData(std::int64_t APosition, const std::uint8_t* ABuffer, std::int32_t ACount,
                              std::int32_t* AWritten) = 0;
    virtual HRESULT Clear() = 0;

protected:
    ~IAIData() = default;
};
