#pragma once
// The identifiers of the module system's core, in one table for its client
// (core/ZM_Core_TLB.h) and its server (servers/core): the type library, the
// four interfaces with their names on the bus, and the three classes.
#include "platform/Com.h"

#include <cstdint>

struct TCoreTypeLibraryId {
    GUID LibId;
    std::uint16_t MajorVersion;
    std::uint16_t MinorVersion;
    const char* DescriptionFile; // the interface description shipped with the server
};

struct TCoreInterfaceId {
    GUID Iid;
    const char* RemoteName; // the D-Bus interface a local server offers it as
};

struct TCoreClassId {
    GUID ClassId;
    const char* Service; // "Config", "Info" or "Work"
};

inline constexpr TCoreTypeLibraryId kCoreTypeLibrary{GUID::Parse("{D0B9FDBE-3D5A-46E2-ADD2-1541630890DE}"), 0, 1,
                                                     "ZM.Core.xml"};

inline constexpr TCoreInterfaceId kIService_Common{GUID::Parse("{676B4259-3028-4D31-995C-17DBF000E4FA}"),
                                                   "ZM.Core.IService_Common"};
inline constexpr TCoreInterfaceId kICore_Info{GUID::Parse("{143BA1BB-9025-4602-981D-F8410D635847}"),
                                              "ZM.Core.ICore_Info"};
inline constexpr TCoreInterfaceId kICore_Config{GUID::Parse("{CB8C67C3-30E5-41FA-846D-78F93654B3B4}"),
                                                "ZM.Core.ICore_Config"};
inline constexpr TCoreInterfaceId kICore_Work{GUID::Parse("{CBFE3A56-D412-421B-AAD7-FDEF2C0DF3EF}"),
                                              "ZM.Core.ICore_Work"};
// In the order the type library declares them.
inline constexpr TCoreInterfaceId kCoreInterfaces[] = {kIService_Common, kICore_Info, kICore_Config, kICore_Work};

inline constexpr TCoreClassId kCoCore_Config{GUID::Parse("{5DBCA232-DF88-4197-85C8-18ABFDD3E40B}"), "Config"};
inline constexpr TCoreClassId kCoCore_Info{GUID::Parse("{D996B673-A148-4647-BBB6-1EEA8CA3A90A}"), "Info"};
inline constexpr TCoreClassId kCoCore_Work{GUID::Parse("{7BC91E1E-FAF1-4929-B66E-464B00498A31}"), "Work"};
// In the order the client connects to them.
inline constexpr TCoreClassId kCoreClasses[] = {kCoCore_Config, kCoCore_Info, kCoCore_Work};
