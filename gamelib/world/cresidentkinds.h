#pragma once
// Every resident class the factory makes.
#include "cresidentdummy.h"
#include "cresidentgraphnode.h"
#include "cresidentcheckpoint.h"
#include "cresidentlooping.h"
#include "cresidenttrackpart.h"
