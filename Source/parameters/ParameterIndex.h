#pragma once

// The host indices are the parameter rows' places: ParameterTable::Index is made
// from the rows themselves, so it can never name a parameter in another order.
#include "ParameterEntries.h"
