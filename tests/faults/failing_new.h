// A global operator new that can be told to fail (failing_new.cpp).
#pragma once

// The n-th allocation from now on the calling thread throws std::bad_alloc; 0 disarms (and keeps
// what allocation_failed says).
void fail_allocation(long n);

// Whether the armed failure has happened since the last fail_allocation.
bool allocation_failed();
