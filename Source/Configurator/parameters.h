#pragma once

// All kinds of typed values in one include.
#include "commontexts.h"
#include "hparameter.h"
#include "listitem.h"
#include "parameterdate.h"
#include "parameterdatetime.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterhostaddress.h"
#include "parameterint.h"
#include "parameterpath.h"
#include "parameterstring.h"
#include "parameterstringenum.h"
#include "parameterstyle.h"
#include "parametertime.h"
#include "sharedtextlist.h"
