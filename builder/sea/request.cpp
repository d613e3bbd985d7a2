// The one place where Create meets the panels.
#include "builder/sea/request.h"

#include "builder/framework/panels.h"

bool CollectRequest(CSeaRequest& request) {
    if (!request.block.OpenMemory())
        return false;
    CStreamSink sink(request.block);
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
    return !request.archive.empty();
}
