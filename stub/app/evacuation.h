// The recipient's cancellation (password or progress dialog) travels as this
// exception from the dialog up through the archive reader to the extraction
// run, which catches it before any other error and shows nothing. So does a
// question whose dialog could not be shown (`unasked`): the recipient was
// not asked, and the run fails, silently as no window can be counted on,
// rather than passing for their answer.
#pragma once

#include "foundation/un/exception.h"

namespace wendlock::self {

class evacuation : public un::exception {
public:
    explicit evacuation(bool unasked = false) : un::exception("", "evacuation"), unasked_(unasked) {}
    bool unasked() const { return unasked_; }

private:
    bool unasked_;
};

}  // namespace wendlock::self
