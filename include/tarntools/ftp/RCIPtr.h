// Intrusive reference counting: RCObject, the base of counted holders, and
// RCIPtr<T>, a counted pointer to a T that knows nothing of counting.
#pragma once

#include <tarntools/Export.h>

namespace nsSP {

// Base of every reference-counted holder. A new object has no references and
// is shareable; it deletes itself when its last reference goes. Copying an
// object (as a holder's copy does) starts a fresh count. The count is a plain
// int: one thread at a time.
class TARNTOOLS_API RCObject
{
public:
    void addReference() { ++refCount; }
    // Deletes the object when this was its last reference.
    void removeReference()
    {
        if (--refCount == 0)
            delete this;
    }
    // From now on every copy of a pointer to this object gets a copy of its own.
    void markUnshareable() { shareable = false; }
    bool isShareable() const { return shareable; }
    bool isShared() const { return refCount > 1; }
    int referenceCount() const { return refCount; }

protected:
    RCObject() : refCount(0), shareable(true) {}
    RCObject(const RCObject&) : refCount(0), shareable(true) {}
    RCObject& operator=(const RCObject&) { return *this; }
    virtual ~RCObject() = default;

private:
    int refCount;
    bool shareable;
};

// Counted pointer to a T held in a CountHolder that owns it. Copies share the
// holder; a holder marked unshareable is never shared: a copy of the pointer
// then gets a new holder with a copy of the T. The T is deleted with its last
// holder reference.
template <class T> class RCIPtr
{
public:
    // Takes ownership of p (which may be null).
    RCIPtr(T* p = nullptr) : counter(new CountHolder(p)) { init(); }
    RCIPtr(const RCIPtr& other) : counter(other.counter) { init(); }
    ~RCIPtr() { counter->removeReference(); }

    RCIPtr& operator=(const RCIPtr& other)
    {
        if (counter != other.counter) {
            CountHolder* old = counter;
            counter = other.counter;
            init();
            old->removeReference();
        }
        return *this;
    }

    T* operator->() const { return counter->pointee; }
    T& operator*() const { return *counter->pointee; }
    T* get() const { return counter->pointee; }

    // The holder, to mark it unshareable or to read its count.
    RCObject& getRCObject() { return *counter; }
    const RCObject& getRCObject() const { return *counter; }

    class CountHolder : public RCObject
    {
    public:
        explicit CountHolder(T* p) : pointee(p) {}
        ~CountHolder() override { delete pointee; }
        CountHolder(const CountHolder&) = delete;
        CountHolder& operator=(const CountHolder&) = delete;
        T* pointee;
    };

private:
    void init()
    {
        if (!counter->isShareable())
            counter = new CountHolder(counter->pointee ? new T(*counter->pointee) : nullptr);
        counter->addReference();
    }

    CountHolder* counter;
};

} // namespace nsSP
