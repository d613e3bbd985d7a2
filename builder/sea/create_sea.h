// CreateSea: the Create operation. Collects the request from the panels
// (settings block, archive, SEA target), then writes stub, block and
// archive into a temporary file and puts it where the SEA target says.
#pragma once

// True when a SEA was placed. quiet: the quiet build, which takes the
// profile's values (CollectQuietRequest) and shows only failures.
bool CreateSea(bool quiet);
