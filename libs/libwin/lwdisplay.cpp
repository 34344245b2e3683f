#include "lwdisplay.h"
