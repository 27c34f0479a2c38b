#pragma once
// Registered type libraries. A server's type library is its installed
// interface description: D-Bus introspection XML in a "dbus-1/interfaces/"
// folder, whose <interface> elements name the library they belong to with the
// annotations ZM.TypeLib.Id (the library identifier in braces) and
// ZM.TypeLib.Version ("major.minor").
//
// The description is searched in the data folders, first found first:
//   <program dir>/../share/       (the build tree, or the program's own prefix)
//   $XDG_DATA_HOME                 (fallback ~/.local/share)
//   each folder of $XDG_DATA_DIRS  (fallback /usr/local/share:/usr/share)
// A file is accepted, as a registered library is, when every interface
// carries the library's identifier and a version of the same major number and
// a minor number not below the one asked for. Interfaces of the bus itself
// (org.freedesktop.DBus.*) are not the library's and are passed over.
#include "platform/Com.h"
#include "platform/ComPtr.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801Du);

// A type library as the registry knows it: identifier, version, description file.
struct TRegTypeLib {
    GUID LibId;
    std::uint16_t MajorVersion;
    std::uint16_t MinorVersion;
    std::string_view FileName; // "ZM.Core.xml"
};

struct TTypeLibAttr {
    GUID LibId;
    std::uint16_t MajorVersion = 0;
    std::uint16_t MinorVersion = 0;
    std::uint32_t Lcid = 0;
};

// A loaded type library: what its description declares.
struct ITypeLib : IUnknown {
    static constexpr GUID IID = GUID::Parse("{EEB1FF4C-B6CE-4E42-8D55-581B2FB58710}");
    virtual HRESULT GetLibAttr(TTypeLibAttr& AAttr) = 0;
    // The file the description was read from.
    virtual HRESULT GetPath(std::string& APath) = 0;
    // The names of the library's interfaces, in file order.
    virtual HRESULT GetInterfaceNames(std::vector<std::u16string>& ANames) = 0;
};

// Finds and loads the description of ALib (ALcid is not used: descriptions are
// language-neutral). AProgramDir is the program file's folder. S_OK with
// ATypeLib set, or TYPE_E_LIBNOTREGISTERED when no acceptable description is
// installed; a missing, unreadable, oversized or malformed file is passed over.
HRESULT LoadRegTypeLib(const TRegTypeLib& ALib, std::uint32_t ALcid, const std::string& AProgramDir,
                       ComPtr<ITypeLib>& ATypeLib) noexcept;
