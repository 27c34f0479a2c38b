// The XML form of frames: each field is a child element of the frame's
// element, read and written through the node's typed readers and writers.
// A missing child leaves its field as it was; the ok flags are not looked at.
#include "frames/aiFreim.h"
#include "frames/aiTask.h"
#include "xml/XmlNode.h"

namespace {

// The typed readers take the field itself: a missing child leaves it untouched.
template <class T, class TRead>
void ReadField(TVelkXmlNode1& ANode, TRead ARead, std::u16string_view AName, T& AField)
{
    // A failed read comes back in the reader's result, which XmlCheck turns into an exception.
    WordBool ok = wbFalse;
    XmlCheck((ANode.*ARead)(AName, AField, ok));
}

// The same for a value behind a setter.
template <class T, class TRead, class TSet>
void ReadValue(TVelkXmlNode1& ANode, TRead ARead, std::u16string_view AName, T AValue, TSet ASet)
{
    // AValue is a copy of the current value, so without the child the setter gets that same value
    // again. A task whose end is 5 then gets SetDateTimeEnd(5): the value stays, yet the frame
    // takes a new stamp.
    ReadField(ANode, ARead, AName, AValue);
    ASet(std::move(AValue));
}

template <class T, class TWrite>
void WriteField(TVelkXmlNode1& ANode, TWrite AWrite, std::u16string_view AName, const T& AField)
{
    WordBool ok = wbFalse;
    XmlCheck((ANode.*AWrite)(AName, AField, ok));
}

void ReadNamedTexts(TVelkXmlNode1& ANode, TAIFreimNamed& AFrame)
{
    // AValue refers to the frame's own string; ReadValue copies it before the setter replaces that
    // string.
    const auto read = [&](std::u16string_view AName, const std::u16string& AValue, auto ASet) {
        ReadValue(ANode, &TVelkXmlNode1::ReadString, AName, AValue,
                  [&](std::u16string AText) { (AFrame.*ASet)(std::move(AText)); });
    };
    read(u"Description", AFrame.Description(), &TAIFreimNamed::SetDescription);
    read(u"Name", AFrame.Name(), &TAIFreimNamed::SetName);
    read(u"Title", AFrame.Title(), &TAIFreimNamed::SetTitle);
}

void WriteNamedTexts(TVelkXmlNode1& ANode, const TAIFreimNamed& AFrame)
{
    WriteField(ANode, &TVelkXmlNode1::WriteString, u"Description", std::u16string_view(AFrame.Description()));
    WriteField(ANode, &TVelkXmlNode1::WriteString, u"Name", std::u16string_view(AFrame.Name()));
    WriteField(ANode, &TVelkXmlNode1::WriteString, u"Title", std::u16string_view(AFrame.Title()));
}

} // namespace

bool TAIFreim::LoadFromXml(TVelkXmlNode1* ANode)
{
    if (!ANode) return false;
    // Clearing first makes a missing Id, Type or DateTimeCreate end as 0 instead of the value from
    // before. It drops the source and data too, so a caller that needs them sets them after
    // loading. A reader that raises midway leaves the fields already read in place.
    Clear();
    ReadField(*ANode, &TVelkXmlNode1::ReadLargeInt, u"Id", FId);
    ReadField(*ANode, &TVelkXmlNode1::ReadDateTime, u"DateTimeCreate", FDateTimeCreate);
    ReadField(*ANode, &TVelkXmlNode1::ReadLargeInt, u"Type", FType);
    TVelkXmlNode1* connects = ANode->ChildByName(u"Connects");
    if (FConnects) FConnects->LoadFromXml(connects);
    // The fields above were written without their setters, so the stamp for the new values is
    // taken here.
    Changed();
    return true;
}

bool TAIFreim::SaveToXml(TVelkXmlNode1* ANode)
{
    if (!ANode) return false;
    WriteField(*ANode, &TVelkXmlNode1::WriteLargeInt, u"Id", FId);
    WriteField(*ANode, &TVelkXmlNode1::WriteDateTime, u"DateTimeCreate", FDateTimeCreate);
    WriteField(*ANode, &TVelkXmlNode1::WriteLargeInt, u"Type", FType);
    TVelkXmlNode1* connects = ANode->ChildByName(u"Connects");
    if (FConnects) FConnects->SaveToXml(connects);
    return true;
}

bool TAIFreimNamed::LoadFromXml(TVelkXmlNode1* ANode)
{
    // The base goes first because it clears the frame and tests the node; the dereference below is
    // valid only after its true answer. Clear leaves the texts alone, so a frame titled "Old"
    // keeps that title when the element has no Title, while a missing Id becomes 0.
    const bool result = TAIFreim::LoadFromXml(ANode);
    if (result) ReadNamedTexts(*ANode, *this);
    return result;
}

bool TAIFreimNamed::SaveToXml(TVelkXmlNode1* ANode)
{
    const bool result = TAIFreim::SaveToXml(ANode);
    if (result) WriteNamedTexts(*ANode, *this);
    return result;
}

bool TAITask::LoadFromXml(TVelkXmlNode1* ANode)
{
    // Frame fields, then texts, then the two date-times, which keep their old values when their
    // children are missing.
    const bool result = TAIFreimNamed::LoadFromXml(ANode);
    if (result) {
        ReadValue(*ANode, &TVelkXmlNode1::ReadDateTime, u"DateTimeEnd", FDateTimeEnd,
                  [this](TDateTime AValue) { SetDateTimeEnd(AValue); });
        ReadValue(*ANode, &TVelkXmlNode1::ReadDateTime, u"DateTimeStart", FDateTimeStart,
                  [this](TDateTime AValue) { SetDateTimeStart(AValue); });
    }
    return result;
}

bool TAITask::SaveToXml(TVelkXmlNode1* ANode)
{
    // A null node is refused at the bottom level, so its false comes up before anything is
    // written.
    const bool result = TAIFreimNamed::SaveToXml(ANode);
    if (result) {
        WriteField(*ANode, &TVelkXmlNode1::WriteDateTime, u"DateTimeEnd", FDateTimeEnd);
        WriteField(*ANode, &TVelkXmlNode1::WriteDateTime, u"DateTimeStart", FDateTimeStart);
    }
    return result;
}
