// Built with x87 arithmetic by a test that expects the header's refusal.
#include "talomath.h"

float twice(float x) { return x + x; }
