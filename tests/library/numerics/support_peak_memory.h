#pragma once
// The peak resident size of the tests of this folder and their neighbours: the shared
// measurement (tests/support/PeakMemory.h).
#include "PeakMemory.h"
