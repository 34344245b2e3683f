#include "cpnj.h"
