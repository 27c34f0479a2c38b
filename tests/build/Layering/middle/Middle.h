/*
 * Adds one to the base value: 1 + 1 is 2.
 */
#pragma once
#include "base/Base.h"
inline int Middle() { return Base() + 1; }
