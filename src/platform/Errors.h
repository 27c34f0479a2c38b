#pragma once
// Exceptions raised inside the program. Interface boundaries turn them into statuses.
#include <stdexcept>
#include <string>

// A text or value that cannot be converted: a bad date-time text, a Format
// text whose placeholders do not match its arguments, an unknown code page.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
