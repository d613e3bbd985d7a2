// The one place where Create meets the panels: everything Create takes from
// them is gathered into an assembly request before the SEA is assembled, so
// the assembly knows no panel.
#pragma once

#include "assembly/sea.h"

// Asks every panel, in tab order, to write its chunk into the request's
// block and to fill in its part of the request. The first panel that
// refuses is shown and the collection ends with false; so does a request
// that names no archive (no General panel).
bool CollectRequest(assembly::request& request);
