#pragma once
// The fake PayPal service lives with the tool that serves it on its own; tests name it here.

#include "tools/fake-paypal/service/FakePayPalData.h"

namespace testsupport {
using namespace fakepaypal;
}
