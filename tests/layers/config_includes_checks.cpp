// Layering probe: this include must fail to build: it points up.
#include "checks/CheckRun.h"
