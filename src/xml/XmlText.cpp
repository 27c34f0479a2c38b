#include "xml/XmlText.h"

std::u16string_view TrimTextEnds(std::u16string_view AText, TTrimFlags AFlags)
{
    // Blanks and CR LF pairs come off each end until neither stands there; this
    // is where repeating the single steps until nothing changes ends up.
    for (;;) {
        if ((AFlags & tfLeadingBlanks) && !AText.empty() && AText.front() == u' ') AText.remove_prefix(1);
        else if (AText.size() >= 2 && AText[0] == u'\r' && AText[1] == u'\n') AText.remove_prefix(2);
        else break;
    }
    for (;;) {
        if ((AFlags & tfTrailingBlanks) && !AText.empty() && AText.back() == u' ') AText.remove_suffix(1);
        else if (AText.size() >= 2 && AText[AText.size() - 2] == u'\r' && AText.back() == u'\n') AText.remove_suffix(2);
        else break;
    }
    return AText;
}

std::u16string CollapseBlankRuns(std::u16string_view AText)
{
    std::u16string result;
    result.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size(); ++i)
        if (!(AText[i] == u' ' && i + 1 < AText.size() && AText[i + 1] == u' ')) result += AText[i];
    return result;
}

void TrimText(std::u16string& AText, TTrimFlags AFlags)
{
    // Shrinking runs never brings a blank or a CR LF pair to an end that trimming
    // would not remove anyway, so one pass of each gives the repeated result.
    const std::u16string_view trimmed = TrimTextEnds(AText, AFlags);
    if (AFlags & tfBlankRuns) {
        AText = CollapseBlankRuns(trimmed);
    } else if (trimmed.size() != AText.size()) {
        const std::size_t start = static_cast<std::size_t>(trimmed.data() - AText.data());
        AText = std::u16string(AText, start, trimmed.size());
    }
}

std::u16string DecodeText(std::u16string_view AText)
{
    std::u16string result;
    result.reserve(AText.size());
    AppendDecodedText(result, AText);
    return result;
}

std::u16string EncodeText(std::u16string_view AText)
{
    std::u16string result;
    result.reserve(AText.size());
    AppendEncodedText(result, AText);
    return result;
}
