/*
 * Builds the assembly request Create needs, in two ways. The interactive way has each panel write
 * its chunk into an in-memory settings block and fill its part of the request. The quiet way reads
 * the profile named at startup and lets the assembly library build the request from those values.
 * Either way a refusing panel is brought forward before false is returned.
 */
#include "builder/sea/request.h"

#include "assembly/panel_chunks.h"
#include "assembly/profile.h"
#include "builder/framework/files.h"
#include "builder/framework/panels.h"
#include "builder/framework/profile.h"
#include "builder/framework/startup.h"
#include "builder/framework/wide_text.h"
#include "builder/panels/address_book.h"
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
    // The block is taken only after every chunk is written, so a refusal leaves request.block as
    // it was.
    request.block = sink.bytes();
    return !request.archive.empty();
}

bool CollectQuietRequest(assembly::request& request) {
    assembly::profile_values values;
    if (!g_start.profileArgument.empty() && !g_currentProfilePath.empty()) {
        const std::optional<std::string> data = ReadWholeFile(g_currentProfilePath);
        if (data && assembly::is_profile(*data))
            values = assembly::read_profile(*data);
    }
    // A command-line archive wins only when it exists; otherwise the profile's ANSI name is
    // converted to UTF-8.
    values.general.archive = Exists(g_start.archiveArgument) ? g_start.archiveArgument
                                                              : AnsiToUtf8(values.general.profile_archive);
    const auto refused = assembly::build_request(
        values, [](const std::string& ansi) { return AnsiToUtf8(ansi); }, request, RecordRecipients);
    if (!refused)
        return true;
    if (CPanel* panel = g_panels.Find(refused->tag)) {
        g_panels.Show(g_panels.SlotOf(panel->Window()));
        panel->ShowRefusal(refused->reason);
    }
    return false;
}
