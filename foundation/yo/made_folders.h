// What the file layer knows without asking the system: a folder this process
// made is there until the layer removes it, was empty then, and holds only
// the names the layer has created in it since. Under Wine every check for a
// name that is not there is a scan of its folder, and an extraction asks for
// each new file whether its folder exists and whether the file or one of its
// companions (fork.h) does; in folders the extraction made itself the
// answers are known. Anything the record cannot vouch for goes to the system
// as before.
//
// Names match case-insensitively on Windows and exactly on the host, as
// each build's file system matches them. The record folds ASCII only,
// so it holds only names and folders that are plain (ASCII, no trailing dot
// or blank, no short-name "~" form, no device name); creating anything else
// forgets every folder, since such a name might be another spelling of a
// plain one. The file layer is used from one thread.
#pragma once

#include "foundation/yo/path.h"

namespace yo::made_folders {

// The folder was just created by the system call: empty, and named in its
// parent.
void made(const path& folder);
// A name is being created or moved into place (a file, a fork, a folder).
void creating(const path& where);
// The folder is being removed: what is known of it no longer holds.
void removing(const path& folder);
// What the record knows of the path: surely absent (its folder was made
// here and no name that could match it has been created there since), a
// folder made here and not removed since, or nothing: the system is asked.
enum class state { unknown, absent, present };
state lookup(const path& where);

}  // namespace yo::made_folders
