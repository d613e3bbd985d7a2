#include "builder/sea/request.h"

#include "builder/framework/panels.h"
#include "settings/block.h"

bool CollectRequest(assembly::request& request) {
    settings::memory_sink sink;
    settings::block_writer writer(sink);
    const bool complete = g_panels.ForEach([&](CPanel& panel) {
        if (!writer.write_chunk(panel.GetTag(), [&panel](settings::payload_writer& out) { return panel.WriteChunk(out); })) {
            g_panels.Show(g_panels.SlotOf(panel.Window()));
            return false;
        }
        panel.FillRequest(request);
        return true;
    });
    if (!complete)
        return false;
    writer.finish();
    request.block = sink.bytes();
    return !request.archive.empty();
}
