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

// The quiet build's request: the panels' chunks written from the values of
// the profile named on the command line (or the panels' starting values),
// through the assembly library as `seatool make` writes them, not from the
// controls, which hold what the rich-text control and the icon drawing
// made of it. The command line's archive wins over the profile's. A
// refusal is shown on its panel as Create shows it; false then.
bool CollectQuietRequest(assembly::request& request);
