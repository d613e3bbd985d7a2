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

}  // namespace wendlock::self
