// Layering probe: this include must fail to build: it points up.
#include "app/Korvane01.h"
