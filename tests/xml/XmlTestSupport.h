#pragma once
// Helpers shared by the XML tests: a compact dump of a tree and a log target
// that keeps what it is told.
#include "platform/AnsiText.h"
#include "xml/unXml.h"

#include <string>
#include <vector>

// name(attr=value,...)"text"[child;child]: empty parts are left out.
inline std::u16string Dump(const TVelkXmlNode1& ANode)
{
    std::u16string out(ANode.Name());
    if (!ANode.Attributes().empty()) {
        out += u'(';
        for (std::size_t i = 0; i < ANode.Attributes().size(); ++i) {
            if (i) out += u',';
            ((out += ANode.Attributes()[i].Name) += u'=') += ANode.Attributes()[i].Value;
        }
        out += u')';
    }
    if (!ANode.Text().empty()) ((out += u'"') += ANode.Text()) += u'"';
    if (ANode.ChildCount()) {
        out += u'[';
        for (std::size_t i = 0; i < ANode.ChildCount(); ++i) {
            if (i) out += u';';
            out += Dump(*ANode.Nodes().GetNode(static_cast<std::int64_t>(i)));
        }
        out += u']';
    }
    return out;
}

struct TLoggedMessage {
    TLogGroupMessage Group;
    TLogTypeMessage Type;
    std::u16string Text;
    std::size_t ParamCount;
};

class TRecordingLogTarget : public TXmlLogTarget {
public:
    TRecordingLogTarget()
    {
        OnLog = [this](TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg, const TParams& AParams) {
            Messages.push_back({AGroup, AType, AnsiToWide(AStrMsg), AParams.size()});
            return true;
        };
    }
    std::vector<TLoggedMessage> Messages;
};

inline const std::u16string kNoCloseInElement = u"Не найден закрывающий символ \">\"";
inline const std::u16string kNoCloseInContent = u"Не найдена закрывающая символ \">\"";

// gtest prints char16_t strings as code points; this keeps failures readable.
inline std::string Show(std::u16string_view AText) { return WideToUtf8(AText); }
