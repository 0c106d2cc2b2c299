// Layering probe: this include must fail to build: it points up.
#include "support/Global_File.h"
