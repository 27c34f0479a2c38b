/*
 * Builds on base alone: Base() - 1 is 0.
 */
#pragma once
#include "base/Base.h"
inline int Aside() { return Base() - 1; }
