#pragma once

#include <cstddef>

// The most bytes this process held through operator new at once, from the last reset on: for
// tests of what a reader holds beside what it makes.
namespace heap_peak
{
// Starts a measurement at what is held now.
void reset();
// The most held above that, since the reset.
std::size_t above_reset();
} // namespace heap_peak
