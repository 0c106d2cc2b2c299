// Layering probe: this include must compile: config lies below checks.
#include "config/RunState.h"
