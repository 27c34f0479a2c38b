#pragma once
// The wire rule between the activation layer and local servers on the D-Bus
// session bus. The servers in servers/ follow the same rule.
//
// Names
// - Bus name: a ProgID as it stands ("OML_LogSystem.Service_Work"), a class
//   identifier by ClassIdToBusName ("ZM.ClassId.C5DBCA232_DF88_...").
// - Object path: "/" and the bus name with each '.' turned into '/' and each
//   '-' into '_': OML_LogSystem.Service_Work -> /OML_LogSystem/Service_Work.
//   One process may own several names and serves one object per name.
// - Late-bound calls (IAutomation::Invoke on the object a creation answers)
//   use the D-Bus interface "ZM.Automation"; the member is the method name as
//   given. An early-bound interface is bound to the D-Bus interface its proxy
//   class names (TInterfaceProxyClass::RemoteName, "ZM.Core.ICore_Work"): the
//   same calls, with that interface. An object offers an early-bound interface
//   when its introspection lists that D-Bus interface; otherwise the interface
//   is refused (E_NOINTERFACE).
//
// Values
// - Each argument is one D-Bus value, in order: 32-bit integer 'i', 64-bit
//   integer 'x', double 'd', Boolean 'b', string 's'. Strings are UTF-16 sent
//   as UTF-8; a lone surrogate becomes U+FFFD, so the message still goes out.
//   An empty variant cannot be sent (DISP_E_TYPEMISMATCH).
// - The reply holds the method's result first, when the method has one, then
//   the new value of each by-reference argument, in the order of the call.
//   With k by-reference arguments: k + 1 values are a result and k values;
//   k values are the new values only; no value leaves the by-reference
//   arguments as they were; any other count fails (DISP_E_BADPARAMCOUNT).
// - Reply values read as: 'y' 'n' 'q' 'i' 'u' a 32-bit integer ('u' above
//   2^31 - 1 a 64-bit one), 'x' 't' a 64-bit integer ('t' above 2^63 - 1
//   fails), 'd' double, 'b' Boolean, 's' 'o' 'g' string, 'v' its content;
//   anything else fails (DISP_E_TYPEMISMATCH).
//
// Errors (D-Bus error name -> status)
// - ServiceUnknown, NameHasNoOwner, no session bus       -> REGDB_E_CLASSNOTREG
// - Spawn.* (the server could not be started)            -> CO_E_SERVER_EXEC_FAILURE
// - NoReply, Timeout, TimedOut                           -> RPC_E_TIMEOUT
// - Disconnected (the bus went away)                     -> RPC_E_DISCONNECTED
// - UnknownMethod                                        -> DISP_E_UNKNOWNNAME
// - UnknownInterface, UnknownObject                      -> E_NOINTERFACE
// - InvalidArgs, InvalidSignature                        -> DISP_E_TYPEMISMATCH
// - LimitsExceeded                                       -> E_INVALIDARG
// - AccessDenied                                         -> E_ACCESSDENIED
// - "ZM.Error.H" and eight hex digits (a server's own failure status) -> that status
// - anything else                                        -> E_FAIL
#include "platform/Activation.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <string>
#include <string_view>

inline constexpr const char* kBusAutomationInterface = "ZM.Automation";
inline constexpr const char* kBusStatusErrorPrefix = "ZM.Error.H";

// The object path of the object served under ABusName (rule above).
QString BusObjectPath(std::string_view ABusName);

// UTF-16 for the wire: lone surrogates replaced by U+FFFD.
QString ToBusString(std::u16string_view AText);
std::u16string FromBusString(const QString& AText);

// One argument as a D-Bus value; false for a variant the wire cannot carry.
bool ToBusValue(const TVariant& AValue, QVariant& AOut);
// One reply value as a variant; false for a D-Bus type the rule does not read.
bool FromBusValue(const QVariant& AValue, TVariant& AOut);

// The call's arguments as D-Bus values; DISP_E_TYPEMISMATCH for one that the
// wire cannot carry.
HRESULT ToBusArguments(TVariantArgs AArgs, QList<QVariant>& AOut);
// Spreads a reply over the result and the by-reference arguments (rule above).
HRESULT FromBusReply(const QList<QVariant>& AReply, TVariantArgs AArgs, TVariant* AResult);

// The status a D-Bus error name stands for (table above).
HRESULT StatusOfBusError(const QString& AErrorName);
// The error name a server answers for its own failure status AStatus.
QString BusErrorOfStatus(HRESULT AStatus);
