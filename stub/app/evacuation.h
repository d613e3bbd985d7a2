// The recipient's cancellation (password or progress dialog) travels as this
// exception from the dialog up through the archive reader to the extraction
// run, which catches it before any other error and shows nothing.
#pragma once

#include "foundation/un/exception.h"

namespace wendlock::self {

class evacuation : public un::exception {
public:
    evacuation() : un::exception("", "evacuation") {}
};

// A question whose dialog could not be made: the recipient was not asked,
// so the run fails (silently, as no window can be counted on) rather than
// passing for their Cancel.
class unasked : public un::exception {
public:
    unasked() : un::exception("", "unasked") {}
};

}  // namespace wendlock::self
