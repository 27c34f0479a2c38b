/*
 * Gives the inline Top() an ordinary function, TopValue(), to link.
 */
#include "top/Top.h"

int TopValue() { return Top(); }
