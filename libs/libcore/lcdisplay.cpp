/*
 * Gives the virtual destructor of lcDisplay its single out-of-line definition.
 */
#include "lcdisplay.h"

lcDisplay::~lcDisplay() = default;
