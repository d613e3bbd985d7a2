// format::handler and format::archive: the bases every archive reader shares
// (the ZIP and the QVX5 reader). A reader talks to whoever drives it only
// through a handler: before each file, for a password, and with progress.
// The reader never shows anything itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/yo/item.h"

namespace format {

class handler {
public:
    virtual ~handler() = default;

    // Before a folder is reported (not called while extracting); false skips.
    virtual bool folder(yo::directory&) { return true; }
    // Before a file is created; false skips the entry.
    virtual bool file(yo::file&) { return true; }
    virtual void reserved_1(void*) {}
    // Fills the password (narrow text, used as typed) when an encrypted entry
    // is met while the password is still empty.
    virtual void password(std::string&) {}
    // The absolute position reached in the archive file.
    virtual void progress(std::uint64_t) {}
    virtual void reserved_2(void*) {}
    virtual void reserved_3(void*, void*) {}
    // Something worth telling but not worth stopping for (an archive read
    // in a way that differs from what it says).
    virtual void notice(const std::string&) {}
};

// An archive reader is its own do-nothing handler until one is attached.
class archive : public handler {
public:
    // Readers cannot create archives: both raise "cannot create an archive
    // from multiple items" (where "format::archive").
    virtual void create(const std::vector<yo::item*>& items);
    virtual void create(yo::item& item);
    // Reports every entry to the handler without extracting.
    virtual void list() = 0;
    virtual void extract_all(yo::directory& destination) = 0;

    void set_handler(handler& h) { handler_ = &h; }

protected:
    handler& notify() { return *handler_; }

private:
    handler* handler_ = this;
};

}  // namespace format
