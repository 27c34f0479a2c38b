/*
 * Gives the inline Base() an ordinary function, BaseValue(), to link.
 */
#include "base/Base.h"

int BaseValue() { return Base(); }
