#pragma once
// The two COM-style interfaces of the element tree. Every operation answers a
// status (S_OK, or E_UNEXPECTED when anything fails inside it); values leave
// through out parameters; flags are 16-bit (0 false, -1 true).
#include "platform/Com.h"
#include "platform/ComPtr.h"

#include <cstdint>
#include <string>
#include <string_view>

struct IVelkXmlNode1;

struct IVelkXmlCollection : IUnknown {
    static constexpr GUID IID = GUID::Parse("{6FB37F9F-079B-4EE8-A0BC-0FDCF6245E67}");

    virtual HRESULT GetCount(std::int32_t& ACount) = 0;
    // Takes the node out of the list without clearing it; the list's hold goes,
    // so the caller's own reference decides how long the node lives.
    virtual HRESULT Remove(IVelkXmlNode1* ANode, WordBool& AFound) = 0;
    virtual HRESULT GetItem(std::int32_t AIndex, ComPtr<IVelkXmlNode1>& ANode) = 0;

protected:
    ~IVelkXmlCollection() = default;
};

struct IVelkXmlNode1 : IUnknown {
    static constexpr GUID IID = GUID::Parse("{A14E6506-EB99-492C-B18B-C71C858FE94A}");

    virtual HRESULT GetAttributeCount(std::int32_t& ACount) = 0;
    virtual HRESULT GetAttribute(std::u16string_view AName, std::u16string& AValue) = 0;
    virtual HRESULT GetAttributeName(std::int32_t AIndex, std::u16string& AName) = 0;
    virtual HRESULT GetAttributeValue(std::int32_t AIndex, std::u16string& AValue) = 0;
    virtual HRESULT GetChildNodes(ComPtr<IVelkXmlCollection>& AList) = 0;
    virtual HRESULT GetName(std::u16string& AName) = 0;
    virtual HRESULT GetText(std::u16string& AText) = 0;
    virtual HRESULT GetXml(std::u16string& AXml) = 0;
    virtual HRESULT SetAttribute(std::u16string_view AName, std::u16string_view AValue) = 0;
    virtual HRESULT SetName(std::u16string_view AName) = 0;
    virtual HRESULT SetText(std::u16string_view AText) = 0;
    virtual HRESULT SetXml(std::u16string_view AXml) = 0;

    virtual HRESULT AsBoolean(WordBool& AValue, WordBool& AOk) = 0;
    virtual HRESULT AsDateTime(double& AValue, WordBool& AOk) = 0;
    virtual HRESULT AsInteger(std::int32_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT AsLargeInt(std::int64_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT AsLongInt(std::int32_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT AsString(std::u16string& AValue, WordBool& AOk) = 0;
    virtual HRESULT AsByte(std::uint8_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT AsInt64(std::int64_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT SetBoolean(WordBool AValue, WordBool& AOk) = 0;
    virtual HRESULT SetFloat(double AValue, WordBool& AOk) = 0;
    virtual HRESULT SetInteger(std::int32_t AValue, WordBool& AOk) = 0;
    virtual HRESULT SetString(std::u16string_view AValue, WordBool& AOk) = 0;
    virtual HRESULT SetByte(std::uint8_t AValue, WordBool& AOk) = 0;
    virtual HRESULT SetInt64(std::int64_t AValue, WordBool& AOk) = 0;

    // The named readers and writers work on the child of that name: a reader
    // leaves AValue untouched (ok false) when there is none, a writer finds or
    // appends it. An empty name fails a writer.
    virtual HRESULT ReadBoolean(std::u16string_view AName, WordBool& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadDateTime(std::u16string_view AName, double& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadFloat(std::u16string_view AName, double& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadInteger(std::u16string_view AName, std::int32_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadLargeInt(std::u16string_view AName, std::int64_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadLongInt(std::u16string_view AName, std::int32_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadString(std::u16string_view AName, std::u16string& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadByte(std::u16string_view AName, std::uint8_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadInt64(std::u16string_view AName, std::int64_t& AValue, WordBool& AOk) = 0;
    virtual HRESULT ReadText(std::u16string_view AName, std::u16string& AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteBoolean(std::u16string_view AName, WordBool AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteDateTime(std::u16string_view AName, double AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteFloat(std::u16string_view AName, double AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteInteger(std::u16string_view AName, std::int32_t AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteLargeInt(std::u16string_view AName, std::int64_t AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteLongInt(std::u16string_view AName, std::int32_t AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteString(std::u16string_view AName, std::u16string_view AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteByte(std::u16string_view AName, std::uint8_t AValue, WordBool& AOk) = 0;
    virtual HRESULT WriteInt64(std::u16string_view AName, std::int64_t AValue, WordBool& AOk) = 0;

    // Parses AXml into the child of that name (found or appended); AOk is the
    // parse result.
    virtual HRESULT WriteXml(std::u16string_view AName, std::u16string_view AXml, WordBool& AOk) = 0;

protected:
    ~IVelkXmlNode1() = default;
};
