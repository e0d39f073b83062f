// The error-message table.
#include <tarntools/report/AppErrors.h>

#include <climits>

namespace {

// Keeps a table from error number to text: Def enters a run of consecutive numbers, and operator()
// looks one up, answering "?" for a number without an entry.
constexpr const char* kUndefinedText = "?";

} // namespace

AppErrors::AppErrors() = default;

AppErrors::AppErrors(const AppErrors& other) = default;

AppErrors& AppErrors::operator=(const AppErrors& other) = default;

AppErrors::~AppErrors() = default;

// The run ends at a null or empty text. A number already present or above INT_MAX returns false,
// and the texts entered before it stay.
bool AppErrors::Def(int first, const char** const texts)
{
    if (!texts)
        return true;
    for (long long i = 0; texts[i] && *texts[i]; ++i) {
        const long long number = first + i;
        if (number > INT_MAX)
            return false;
        if (!texts_.emplace(static_cast<int>(number), texts[i]).second)
            return false;
    }
    return true;
}

const char* AppErrors::operator()(int number)
{
    const auto found = texts_.find(number);
    return found == texts_.end() ? kUndefinedText : found->second.c_str();
}

int AppErrors::operator[](int number)
{
    return number;
}
