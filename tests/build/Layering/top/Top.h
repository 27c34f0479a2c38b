/*
 * Adds one to Middle(), giving 3, and includes only middle directly.
 */
#pragma once
#include "middle/Middle.h"
inline int Top() { return Middle() + 1; }
