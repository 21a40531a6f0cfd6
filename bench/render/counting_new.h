// A global operator new that counts (counting_new.cpp).
#pragma once

// Allocations made through operator new so far in this module.
long allocation_count();
