// Layering probe: this include must fail to build: it points up.
#include "platform/Clock.h"
