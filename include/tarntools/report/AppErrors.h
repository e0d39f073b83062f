// A table from error numbers to message texts.
#pragma once

#include <tarntools/Export.h>

#include <map>
#include <string>

// The application defines its messages in blocks of consecutive numbers and asks
// for the text of a number; an undefined number gives "?". A number is defined
// at most once: a second definition is refused, never overwritten.
class TARNTOOLS_API AppErrors
{
public:
    AppErrors();
    AppErrors(const AppErrors& other);
    AppErrors& operator=(const AppErrors& other);
    virtual ~AppErrors();

    // Stores copies of texts[0], texts[1], ... under first, first + 1, ... up to
    // the first null pointer or empty text (a null array defines nothing) and
    // returns true. Stops with false at the first number already defined, or at a
    // number beyond the range of int; the texts stored before it stay.
    bool Def(int first, const char** const texts);

    // The text of the number, or "?"; valid until the table changes or goes.
    const char* operator()(int number);

    // The number itself.
    int operator[](int number);

private:
    std::map<int, std::string> texts_;
};
