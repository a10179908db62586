#include "deviceparametermeascommon.h"

#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"

