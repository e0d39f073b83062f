// The callback list.
#include <tarntools/report/TarnCB.h>

TarnCB::TarnCB() = default;

TarnCB::TarnCB(const TarnCB& other) = default;

TarnCB& TarnCB::operator=(const TarnCB& other) = default;

TarnCB::~TarnCB() = default;

void TarnCB::InstallCallback(Callback callback)
{
    callbacks_.push_back(callback);
}

void TarnCB::RemoveCallbacks()
{
    callbacks_.clear();
}

// The loops index the sequence rather than iterate over it, so that a callback
// breaking the rule and changing the list cannot make them read freed memory.
int TarnCB::CbBreak(int a, int b, const char* s1, const char* s2)
{
    for (std::size_t i = 0; i < callbacks_.size(); ++i) {
        if (const int result = callbacks_[i](a, b, s1, s2))
            return result;
    }
    return 0;
}

void TarnCB::CbAll(int a, int b, const char* s1, const char* s2)
{
    for (std::size_t i = 0; i < callbacks_.size(); ++i)
        callbacks_[i](a, b, s1, s2);
}
