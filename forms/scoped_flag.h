#pragma once

// Holds a flag at one value for a scope and sets it when the scope ends, also when an
// exception ends it: back to the value it had, or to the value given.
class ScopedFlag
{
public:
    ScopedFlag(bool &flag, bool during) : ScopedFlag(flag, during, flag) {}
    ScopedFlag(bool &flag, bool during, bool after) : held(flag), end_value(after)
    {
        held = during;
    }
    ~ScopedFlag() { held = end_value; }
    ScopedFlag(const ScopedFlag &) = delete;
    ScopedFlag &operator=(const ScopedFlag &) = delete;

private:
    bool &held;
    bool end_value;
};
