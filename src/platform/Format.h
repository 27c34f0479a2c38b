#pragma once
// Format texts with %d (an integer), %s (a string) and %% over an ordered list
// of typed values. A placeholder whose value is missing or of the other kind, or
// an unknown placeholder, raises EConvertError. Surplus values are ignored.
// User text is only ever an argument, never a format.
#include <cstdint>
#include <utility>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One typed value of a message's argument list (AParams). Every integer type
// has its own constructor, so int64_t and size_t values are never ambiguous.
class TVarRec {
public:
    TVarRec(int AValue) : FValue(static_cast<std::int64_t>(AValue)) {}
    TVarRec(long AValue) : FValue(static_cast<std::int64_t>(AValue)) {}
    TVarRec(long long AValue) : FValue(static_cast<std::int64_t>(AValue)) {}
    TVarRec(unsigned AValue) : FValue(static_cast<std::int64_t>(AValue)) {}
    TVarRec(unsigned long AValue) : TVarRec(static_cast<unsigned long long>(AValue)) {}
    TVarRec(unsigned long long AValue)
        : FValue(static_cast<std::int64_t>(AValue)), FUnsigned(AValue > static_cast<unsigned long long>(INT64_MAX)) {}
    TVarRec(std::u16string AValue) : FValue(std::move(AValue)) {}
    TVarRec(std::u16string_view AValue) : FValue(std::u16string(AValue)) {}
    TVarRec(const char16_t* AValue) : FValue(std::u16string(AValue)) {}
    // Narrow text has no code page of its own here: widen it (AnsiToWide or
    // Utf8ToWide) before it becomes an argument.
    TVarRec(const char*) = delete;
    TVarRec(double) = delete; // no float placeholder

    bool IsInteger() const { return std::holds_alternative<std::int64_t>(FValue); }
    std::int64_t Integer() const { return std::get<std::int64_t>(FValue); }
    // An unsigned value above INT64_MAX; Integer() then holds its bits.
    bool IsUnsigned() const { return FUnsigned; }
    const std::u16string& String() const { return std::get<std::u16string>(FValue); }

private:
    std::variant<std::int64_t, std::u16string> FValue;
    bool FUnsigned = false;
};

using TParams = std::vector<TVarRec>;

std::u16string Format(std::u16string_view AFormat, const TParams& AParams);
// Narrow form: the format and the result are ANSI text; string values are
// narrowed to the ANSI code page.
std::string Format(std::string_view AFormat, const TParams& AParams);
