#include "store/persistence/ContextNotifier.h"
