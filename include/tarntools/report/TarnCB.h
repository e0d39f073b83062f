// A list of event callbacks that are all told of an event.
#pragma once

#include <tarntools/Export.h>

#include <vector>

// Callbacks are called in the order they were installed, on the caller's thread,
// with the four values passed through unchanged (the library gives them no
// meaning). The same function may be installed more than once. A callback's
// exception passes through and the remaining callbacks are not called. A
// callback must not install or remove callbacks on the object that calls it.
class TARNTOOLS_API TarnCB
{
public:
    using Callback = int (*)(int, int, const char*, const char*);

    TarnCB();
    TarnCB(const TarnCB& other);
    TarnCB& operator=(const TarnCB& other);
    // Forgets the callbacks; calls none of them.
    virtual ~TarnCB();

    void InstallCallback(Callback callback);
    void RemoveCallbacks();

    // Calls the callbacks until one returns a value other than 0 and returns that
    // value; 0 when all returned 0 or none is installed.
    int CbBreak(int a, int b, const char* s1, const char* s2);
    // Calls every callback; their results are ignored.
    void CbAll(int a, int b, const char* s1, const char* s2);

private:
    std::vector<Callback> callbacks_;
};
