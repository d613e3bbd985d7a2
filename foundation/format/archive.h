// format::handler and format::archive: the bases every archive reader shares
// (the ZIP and the QVX5 reader). A reader talks to whoever drives it only
// through a handler: before each file, for a password, and with progress.
// The reader never shows anything itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/yo/item.h"

namespace un {
class exception;
}
#include "foundation/yo/time.h"


namespace format {

// What a listing shows of an entry beside its path.
struct entry_info {
    std::uint64_t size = 0;    // uncompressed
    std::uint64_t packed = 0;  // as stored
    std::string method;        // the reader's name for it ("deflated", ...)
    yo::time modified;
    // What extracting this entry would be refused with before its data are
    // read (an unsafe name, a method or encryption the reader does not
    // read), as the error would say it; empty when nothing refuses it.
    std::string refusal;
};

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
    // While listing, right after folder() or file(): what else is known.
    virtual void entry(const entry_info&) {}
    // While testing: an entry whose data do not decode or check; the test
    // goes on with the next entry.
    virtual void damaged(const yo::path&, const std::string& /*message*/) {}
};

// Names the entry `name` in an error raised while extracting it: "NAME: "
// before what went wrong. Not in an error that quotes the entry already,
// nor in one of the file layer ("yo::..."), which names the file. A reader
// lets a wrong password, the whole archive's, pass unnamed.
void name_entry(un::exception& error, const std::string& name);

// An archive reader is its own do-nothing handler until one is attached.
class archive : public handler {
public:
    // Readers cannot create archives: both raise "cannot create an archive
    // from multiple items" (where "format::archive").
    virtual void create(const std::vector<yo::item*>& items);
    virtual void create(yo::item& item);
    virtual void extract_all(yo::directory& destination) = 0;
    // Decodes every file and checks its check value, writing nothing: an
    // extraction with testing() set, in which a reader makes no folder or
    // file, decodes into nothing, and hands each damaged entry to the
    // handler's damaged() and goes on. A wrong password still ends it with
    // format::password_exception.
    void test_all();

    void set_handler(handler& h) { handler_ = &h; }
    // Each file is written under a temporary name and put in place only when
    // its data checked out (staged_file.h); set, a file whose data fail
    // keeps the bytes written so far under its real name.
    void set_keep_broken(bool keep) { keep_broken_ = keep; }

protected:
    handler& notify() { return *handler_; }
    bool testing() const { return testing_; }
    bool keep_broken() const { return keep_broken_; }

private:
    handler* handler_ = this;
    bool testing_ = false;
    bool keep_broken_ = false;
};

}  // namespace format
