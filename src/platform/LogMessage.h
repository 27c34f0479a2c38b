#pragma once
// The message tuple every logging call of the system shares: a group, a type,
// a format text and its arguments. The texts and codes of the two enumerations
// belong to the log vocabulary (log module); the types live here so that the
// frames and the program object can report messages without the log module.
#include "platform/Com.h"
#include "platform/Format.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum TLogGroupMessage : std::uint8_t {
    lgNone, lgNetwork, lgSetup, lgGeneral, lgDataBase, lgKey, lgEquipment, lgAlgorithm, lgSystem, lgUser
};

enum TLogTypeMessage : std::uint8_t { ltNone, ltError, ltWarning, ltInformation };

// The kind of a log document; a set of them is a byte, bit n for ordinal n.
enum TLogType : std::uint8_t { lDocuments, lFile, lWindow, lLogSystem, lProgram, lUnknown };
using TLogTypes = std::uint8_t;
constexpr TLogTypes LogTypeBit(TLogType AType) { return static_cast<TLogTypes>(1u << AType); }

// The event through which objects hand on messages: AStrMsg is narrow text in
// the ANSI code page. True when the message was taken. Bound to its receiver
// by the lambda or std::bind that makes it.
using TAddToLog = std::function<bool(TLogGroupMessage AGroup, TLogTypeMessage AType,
                                     std::string_view AStrMsg, const TParams& AParams)>;

// The command handler: a wide command text in, a 16-bit Boolean out.
using TVelkMessage = std::function<WordBool(std::u16string_view AMsg)>;
