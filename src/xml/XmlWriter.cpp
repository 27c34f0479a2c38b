// The writer: compact text appended into one buffer; open elements wait on an
// explicit stack, so any depth is written in full.
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace {

// Leaves the tag unclosed, so that the caller can end it as a start tag or as a self-closing one.
void AppendStartTag(std::u16string& AOut, std::u16string_view AName, const TAttributes& AAttributes)
{
    AOut += u'<';
    AOut += AName;
    for (const TAttribute& attribute : AAttributes) {
        AOut += u' ';
        AOut += attribute.Name;
        AOut += u"=\"";
        AOut += attribute.Value;
        AOut += u'"';
    }
}

void AppendEndTag(std::u16string& AOut, std::u16string_view AName)
{
    AOut += u"</";
    AOut += AName;
    AOut += u'>';
}

} // namespace

// Appends to AOut without clearing it. The write lambda either finishes a childless element at
// once, or puts out the start tag and pushes the element, whose end tag follows after its last
// child.
void TVelkXmlNode1::AppendXml(std::u16string& AOut) const
{
    CheckAlive();
    std::vector<std::pair<const TVelkXmlNode1*, std::size_t>> open; // element, next child
    auto write = [&](const TVelkXmlNode1* ANode) {
        // Children take precedence: a node that has them writes no text of its own, and one with
        // neither children nor a name writes nothing.
        if (!ANode->FNodes.FItems.empty()) {
            AppendStartTag(AOut, ANode->FName, ANode->FAttributes);
            AOut += u'>';
            open.emplace_back(ANode, 0);
        } else if (!ANode->FName.empty()) {
            AppendStartTag(AOut, ANode->FName, ANode->FAttributes);
            if (ANode->FText.empty()) {
                AOut += u" />";
            } else {
                AOut += u'>';
                AppendEncodedText(AOut, ANode->FText);
                AppendEndTag(AOut, ANode->FName);
            }
        }
    };
    write(this);
    while (!open.empty()) {
        // Copied out, and the index advanced before the call, because write may push a child: that
        // can move the stack's storage and makes the child its last entry.
        const auto [node, next] = open.back();
        if (next < node->FNodes.FItems.size()) {
            ++open.back().second;
            write(node->FNodes.FItems[next]);
        } else {
            AppendEndTag(AOut, node->FName);
            open.pop_back();
        }
    }
}

std::u16string TVelkXmlNode1::BuildXml() const
{
    std::u16string xml;
    AppendXml(xml);
    return xml;
}

// Leaves out this node's own tag, attributes and text.
std::u16string TVelkXmlNode1::ChildrenXml() const
{
    std::u16string xml;
    for (const TVelkXmlNode1* child : Nodes().FItems) child->AppendXml(xml);
    return xml;
}
