// Layering probe: this include must fail to build: it points up.
#include "delivery/uKorvane_ConfigCheckerIntf.h"
