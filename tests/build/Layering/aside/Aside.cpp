/*
 * Gives the inline Aside() an ordinary function, AsideValue(), to link against.
 */
#include "aside/Aside.h"

int AsideValue() { return Aside(); }
