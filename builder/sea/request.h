// CSeaRequest: everything Create takes from the panels, gathered before the
// SEA is assembled, so the assembly knows no panel.
#pragma once

#include <string>

#include "builder/framework/byte_stream.h"

// Where Create puts the finished SEA: the rows of the General panel's SEA
// target list.
enum SeaTarget { PromptForName = 0, Desktop = 1, ArchiveFolder = 2, ConvertArchive = 3 };

struct CSeaRequest {
    std::string archive;  // empty until the General panel filled it in
    SeaTarget target = PromptForName;
    bool replace = false;  // "Replace existing SEA"
    HICON icon = nullptr;  // the SEA icon well's icon, owned by the well
    bool iconChanged = false;  // the stub keeps its own icon unless set
    CByteStream block;     // the finished settings block, in memory
};

// Asks every panel, in tab order, to write its chunk into the request's
// block and to fill in its part of the request. The first panel that
// refuses is shown and the collection ends with false; so does a request
// that names no archive (no General panel).
bool CollectRequest(CSeaRequest& request);
