// Layering probe: this include must fail to build: it points up.
#include "app/view/MainWindow.h"
