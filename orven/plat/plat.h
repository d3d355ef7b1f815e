// The Orven platform library in one include.
#ifndef ORVEN_PLAT_PLAT_H
#define ORVEN_PLAT_PLAT_H

#include "orven/plat/audio.h"
#include "orven/plat/dirs.h"
#include "orven/plat/load.h"
#include "orven/plat/locale.h"
#include "orven/plat/net.h"
#include "orven/plat/power.h"
#include "orven/plat/run.h"

#endif
