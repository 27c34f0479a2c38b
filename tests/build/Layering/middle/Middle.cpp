/*
 * Gives the inline Middle() an ordinary function, MiddleValue(), to link.
 */
#include "middle/Middle.h"

int MiddleValue() { return Middle(); }
