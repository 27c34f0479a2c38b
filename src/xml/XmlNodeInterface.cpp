// The interface operations of a node: attributes, name, text, typed values and
// the named readers and writers.
#include "xml/XmlNode.h"
#include "xml/XmlTextForms.h"

#include <cwctype>
#include <locale.h>

namespace {

// Attribute names compare without regard to case under Unicode's simple upper
// case mapping, the same whatever the process's C locale is.
locale_t CaseLocale()
{
    // Built once, on the first name that needs it, and kept until the process ends. When C.UTF-8
    // is not installed the environment's locale stands in; when that fails too the result is null,
    // and UpperChar then leaves characters beyond ASCII as they are.
    static const locale_t locale = [] {
        locale_t found = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return found ? found : newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

char16_t UpperChar(char16_t c)
{
    // Plain ASCII is settled without the locale, so such names compare the same even when no
    // locale could be made.
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    // Half of a surrogate pair is no character of its own and has no upper case; characters beyond
    // the 16-bit range therefore match only when they are identical.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    const locale_t locale = CaseLocale();
    if (!locale) return c;
    const wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
    // An upper case form that does not fit one 16-bit unit is dropped in favour of the character
    // itself, since the comparison works unit by unit.
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

bool SameNameIgnoringCase(std::u16string_view A, std::u16string_view B)
{
    // The mapping turns one unit into one unit, so names of different length can never match.
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i] != B[i] && UpperChar(A[i]) != UpperChar(B[i])) return false;
    return true;
}

// With three attributes the indexes 0 to 2 are valid; -1 and 3 give null, which both callers
// answer with an empty string and not with an error. The pointer is good only until the attribute
// vector changes.
const TAttribute* AttributeAt(const TAttributes& AAttributes, std::int32_t AIndex)
{
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= AAttributes.size()) return nullptr;
    return &AAttributes[static_cast<std::size_t>(AIndex)];
}

} // namespace

HRESULT TVelkXmlNode1::GetAttributeCount(std::int32_t& ACount)
{
    // The result is reset before the guarded part, so a call on a freed node leaves 0 and not the
    // caller's old value. The string getters below clear their results first for the same reason.
    ACount = 0;
    return ComGuard([&] {
        CheckAlive();
        ACount = static_cast<std::int32_t>(FAttributes.size());
    });
}

HRESULT TVelkXmlNode1::GetAttribute(std::u16string_view AName, std::u16string& AValue)
{
    AValue.clear();
    return ComGuard([&] {
        CheckAlive();
        // The first match in stored order wins. A missing attribute leaves AValue empty without
        // raising an error, so the caller cannot tell it from an attribute whose value is empty.
        for (const TAttribute& attribute : FAttributes) {
            if (SameNameIgnoringCase(attribute.Name, AName)) {
                AValue = attribute.Value;
                return;
            }
        }
    });
}

HRESULT TVelkXmlNode1::GetAttributeName(std::int32_t AIndex, std::u16string& AName)
{
    AName.clear();
    return ComGuard([&] {
        CheckAlive();
        if (const TAttribute* attribute = AttributeAt(FAttributes, AIndex)) AName = attribute->Name;
    });
}

HRESULT TVelkXmlNode1::GetAttributeValue(std::int32_t AIndex, std::u16string& AValue)
{
    AValue.clear();
    return ComGuard([&] {
        CheckAlive();
        if (const TAttribute* attribute = AttributeAt(FAttributes, AIndex)) AValue = attribute->Value;
    });
}

HRESULT TVelkXmlNode1::GetChildNodes(ComPtr<IVelkXmlCollection>& AList)
{
    AList.reset();
    return ComGuard([&] {
        CheckAlive();
        // The list is a member of this node and has no count of its own: the reference handed out
        // here counts on the node and keeps it alive.
        AList = ComPtr<IVelkXmlCollection>(&FNodes);
    });
}

HRESULT TVelkXmlNode1::GetName(std::u16string& AName)
{
    AName.clear();
    return ComGuard([&] {
        CheckAlive();
        AName = FName;
    });
}

HRESULT TVelkXmlNode1::GetText(std::u16string& AText)
{
    AText.clear();
    return ComGuard([&] {
        CheckAlive();
        AText = FText;
    });
}

HRESULT TVelkXmlNode1::GetXml(std::u16string& AXml)
{
    AXml.clear();
    return ComGuard([&] {
        CheckAlive();
        AppendXml(AXml);
    });
}

HRESULT TVelkXmlNode1::SetAttribute(std::u16string_view AName, std::u16string_view AValue)
{
    return ComGuard([&] {
        CheckAlive();
        SetAttributeValue(AName, AValue);
    });
}

HRESULT TVelkXmlNode1::SetName(std::u16string_view AName)
{
    return ComGuard([&] {
        CheckAlive();
        FName.assign(AName);
    });
}

HRESULT TVelkXmlNode1::SetText(std::u16string_view AText)
{
    return ComGuard([&] {
        CheckAlive();
        FText.assign(AText);
    });
}

HRESULT TVelkXmlNode1::SetXml(std::u16string_view AXml)
{
    return ComGuard([&] {
        CheckAlive();
        // This call has no AOk, so the parse result is not handed on; WriteXml is the form that
        // reports it.
        ParseElement(AXml);
    });
}

HRESULT TVelkXmlNode1::WriteXml(std::u16string_view AName, std::u16string_view AXml, WordBool& AOk)
{
    AOk = wbFalse;
    return ComGuard([&] {
        // The child is found or made before the text is parsed, and it stays in the list when the
        // parse reports failure through AOk. An empty name yields no child and is raised as an
        // error.
        TVelkXmlNode1* child = ChildByName(AName);
        if (!child) throw EXmlError("An XML element needs a name");
        AOk = ToWordBool(child->ParseElement(AXml));
    });
}

// ---- the node's own text as a typed value ------------------------------------

HRESULT TVelkXmlNode1::AsBoolean(WordBool& AValue, WordBool& AOk)
{
    AOk = wbFalse;
    return ComGuard([&] {
        CheckAlive();
        // The comparison is exact: "True" gives true, while "true", "1" and an empty text give
        // false. AOk is set in all these cases, so it tells only that the node was alive, not that
        // the text was a boolean word.
        AValue = ToWordBool(FText == u"True");
        AOk = wbTrue;
    });
}

HRESULT TVelkXmlNode1::AsDateTime(double& AValue, WordBool& AOk)
{
    AOk = wbFalse;
    return ComGuard([&] {
        CheckAlive();
        AOk = ToWordBool(TryXmlToDateTime(FText, AValue));
    });
}

HRESULT TVelkXmlNode1::AsInteger(std::int32_t& AValue, WordBool& AOk)
{
    AOk = wbFalse;
    return ComGuard([&] {
        CheckAlive();
        AOk = ToWordBool(TryXmlToInt32(FText, AValue));
    });
}

HRESULT TVelkXmlNode1::AsLargeInt(std::int64_t& AValue, WordBool& AOk)
{
    AOk = wbFalse;
    return ComGuard([&] {
        CheckAlive();
        AOk = ToWordBool(TryXmlToInt64(FText, AValue));
    });
}

// The qualified name bypasses virtual dispatch, so an override of AsInteger in a derived class
// does not change this method. AsInt64 and the setters below call their targets in the same way.
HRESULT TVelkXmlNode1::AsLongInt(std::int32_t& AValue, WordBool& AOk) { return TVelkXmlNode1::AsInteger(AValue, AOk); }

HRESULT TVelkXmlNode1::AsString(std::u16string& AValue, WordBool& AOk)
{
    AOk = wbFalse;
    return ComGuard([&] {
        CheckAlive();
        AValue = FText;
        AOk = wbTrue;
    });
}

// The number is read at 32 bits and cut to its low eight: 300 gives 44 and -1 gives 255, both with
// AOk true. AValue is written even when the text is no number, so callers must look at AOk first.
HRESULT TVelkXmlNode1::AsByte(std::uint8_t& AValue, WordBool& AOk)
{
    AOk = wbFalse;
    return ComGuard([&] {
        CheckAlive();
        std::int32_t value = 0;
        AOk = ToWordBool(TryXmlToInt32(FText, value));
        AValue = static_cast<std::uint8_t>(value & 0xFF);
    });
}

HRESULT TVelkXmlNode1::AsInt64(std::int64_t& AValue, WordBool& AOk) { return TVelkXmlNode1::AsLargeInt(AValue, AOk); }

// Each typed setter formats its value and hands the text to SetString, which alone checks that the
// node is alive and sets AOk. Any nonzero WordBool is written as "True", the one spelling
// AsBoolean takes for true.
HRESULT TVelkXmlNode1::SetBoolean(WordBool AValue, WordBool& AOk) { return TVelkXmlNode1::SetString(AValue ? u"True" : u"False", AOk); }
HRESULT TVelkXmlNode1::SetFloat(double AValue, WordBool& AOk) { return TVelkXmlNode1::SetString(XmlFromFloat(AValue), AOk); }
HRESULT TVelkXmlNode1::SetInteger(std::int32_t AValue, WordBool& AOk) { return TVelkXmlNode1::SetString(XmlFromInt(AValue), AOk); }
HRESULT TVelkXmlNode1::SetByte(std::uint8_t AValue, WordBool& AOk) { return TVelkXmlNode1::SetString(XmlFromInt(AValue), AOk); }
HRESULT TVelkXmlNode1::SetInt64(std::int64_t AValue, WordBool& AOk) { return TVelkXmlNode1::SetString(XmlFromInt(AValue), AOk); }

HRESULT TVelkXmlNode1::SetString(std::u16string_view AValue, WordBool& AOk)
{
    AOk = wbFalse;
    return ComGuard([&] {
        CheckAlive();
        FText.assign(AValue);
        AOk = wbTrue;
    });
}

// ---- named readers and writers -------------------------------------------------

template <class T>
HRESULT TVelkXmlNode1::ReadChild(std::u16string_view AName, T& AValue, WordBool& AOk,
                                 HRESULT (TVelkXmlNode1::*AAs)(T&, WordBool&))
{
    // AOk is cleared here because a missing child never reaches the reader that would set it. Such
    // a child is no error: the status is S_OK, AOk stays false and AValue keeps what the caller
    // put there, so a default can be stored in it beforehand.
    AOk = wbFalse;
    return ComGuard([&]() -> HRESULT {
        TVelkXmlNode1* child = FindChild(AName);
        // A call through a pointer to a virtual member is dispatched on the child, so an override
        // in a derived node takes effect here.
        return child ? (child->*AAs)(AValue, AOk) : S_OK;
    });
}

// T is deduced both from AValue and from the setter's parameter, and the two must agree: a setter
// of another type does not compile instead of converting the value silently.
template <class T>
HRESULT TVelkXmlNode1::WriteChild(std::u16string_view AName, T AValue, WordBool& AOk,
                                  HRESULT (TVelkXmlNode1::*ASet)(T, WordBool&))
{
    AOk = wbFalse;
    return ComGuard([&]() -> HRESULT {
        // Writing makes the child when there is none, where reading leaves the tree as it was.
        // With several children of one name the first is overwritten.
        TVelkXmlNode1* child = ChildByName(AName);
        if (!child) throw EXmlError("An XML value needs a name");
        return (child->*ASet)(AValue, AOk);
    });
}

HRESULT TVelkXmlNode1::ReadBoolean(std::u16string_view AName, WordBool& AValue, WordBool& AOk)
{
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsBoolean);
}

HRESULT TVelkXmlNode1::ReadDateTime(std::u16string_view AName, double& AValue, WordBool& AOk)
{
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsDateTime);
}

HRESULT TVelkXmlNode1::ReadFloat(std::u16string_view AName, double& AValue, WordBool& AOk)
{
    // The node has no float reader to pass to ReadChild, so the child's text is fetched with
    // ReadString and converted here. A failed status or a missing child returns before the
    // conversion and leaves AValue untouched.
    AOk = wbFalse;
    return ComGuard([&]() -> HRESULT {
        std::u16string text;
        WordBool found = wbFalse;
        const HRESULT status = ReadString(AName, text, found);
        if (status != S_OK || !found) return status;
        AOk = ToWordBool(TryXmlToFloat(text, AValue));
        return S_OK;
    });
}

HRESULT TVelkXmlNode1::ReadInteger(std::u16string_view AName, std::int32_t& AValue, WordBool& AOk)
{
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsInteger);
}

HRESULT TVelkXmlNode1::ReadLargeInt(std::u16string_view AName, std::int64_t& AValue, WordBool& AOk)
{
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsLargeInt);
}

HRESULT TVelkXmlNode1::ReadLongInt(std::u16string_view AName, std::int32_t& AValue, WordBool& AOk)
{
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsLongInt);
}

HRESULT TVelkXmlNode1::ReadString(std::u16string_view AName, std::u16string& AValue, WordBool& AOk)
{
    // A missing child leaves the caller's string as it was, unlike GetText, which clears it first.
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsString);
}

HRESULT TVelkXmlNode1::ReadByte(std::u16string_view AName, std::uint8_t& AValue, WordBool& AOk)
{
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsByte);
}

HRESULT TVelkXmlNode1::ReadInt64(std::u16string_view AName, std::int64_t& AValue, WordBool& AOk)
{
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsInt64);
}

HRESULT TVelkXmlNode1::ReadText(std::u16string_view AName, std::u16string& AValue, WordBool& AOk)
{
    // Uses the same reader as ReadString, so both give the same result for the same child.
    return ReadChild(AName, AValue, AOk, &TVelkXmlNode1::AsString);
}

HRESULT TVelkXmlNode1::WriteBoolean(std::u16string_view AName, WordBool AValue, WordBool& AOk)
{
    return WriteChild(AName, AValue, AOk, &TVelkXmlNode1::SetBoolean);
}

HRESULT TVelkXmlNode1::WriteDateTime(std::u16string_view AName, double AValue, WordBool& AOk)
{
    // The serial number as float text: stored files hold this form.
    return WriteChild(AName, AValue, AOk, &TVelkXmlNode1::SetFloat);
}

HRESULT TVelkXmlNode1::WriteFloat(std::u16string_view AName, double AValue, WordBool& AOk)
{
    return WriteChild(AName, AValue, AOk, &TVelkXmlNode1::SetFloat);
}

HRESULT TVelkXmlNode1::WriteInteger(std::u16string_view AName, std::int32_t AValue, WordBool& AOk)
{
    return WriteChild(AName, AValue, AOk, &TVelkXmlNode1::SetInteger);
}

HRESULT TVelkXmlNode1::WriteLargeInt(std::u16string_view AName, std::int64_t AValue, WordBool& AOk)
{
    // Shares its setter with WriteInt64, so both store the same text for the same number.
    return WriteChild(AName, AValue, AOk, &TVelkXmlNode1::SetInt64);
}

HRESULT TVelkXmlNode1::WriteLongInt(std::u16string_view AName, std::int32_t AValue, WordBool& AOk)
{
    // Goes through the virtual WriteInteger, so an override of that method also covers this one.
    return WriteInteger(AName, AValue, AOk);
}

HRESULT TVelkXmlNode1::WriteString(std::u16string_view AName, std::u16string_view AValue, WordBool& AOk)
{
    return WriteChild(AName, AValue, AOk, &TVelkXmlNode1::SetString);
}

HRESULT TVelkXmlNode1::WriteByte(std::u16string_view AName, std::uint8_t AValue, WordBool& AOk)
{
    // A value from 0 to 255 passes the mask in AsByte unchanged, so ReadByte gives back what was
    // written.
    return WriteChild(AName, AValue, AOk, &TVelkXmlNode1::SetByte);
}

HRESULT TVelkXmlNode1::WriteInt64(std::u16string_view AName, std::int64_t AValue, WordBool& AOk)
{
    return WriteChild(AName, AValue, AOk, &TVelkXmlNode1::SetInt64);
}
