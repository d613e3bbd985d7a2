// CIconPanel (dialog 131, "SEA Icon"): the icon the SEA will carry (the SEA
// icon well) and the ways to change it: any file's icon through Browse or
// by dropping the file, four predefined icons, and eight favorites that the
// creator fills by dropping files or by dragging the SEA icon onto them,
// kept as Icon1.ico to Icon8.ico in the profile folder. By keyboard the
// predefined icons and the favorites are one Tab stop each, whose wells
// the arrow keys move through.
#pragma once

#include <string>

#include "builder/framework/browse_button.h"
#include "builder/framework/panel.h"
#include "builder/resources/resource.h"

// One framed static showing an icon (owner-drawn), with the icon it owns.
// A well of a group also takes the keyboard: Space or Enter chooses it as a
// click does, Insert keeps the target's icon in a favorite as the drag
// does, and a dotted frame shows which well has the focus.
class CIconWell : public CWindowObject {
public:
    ~CIconWell() override;

    // Takes the icon (none empties the well). Replacing a shown icon sets
    // the changed flag for good. With save set, a favorite writes the icon
    // to its file in the profile folder.
    void SetIcon(HICON icon, bool save);
    // Remembers the favorite's file name and shows that file's icon when it
    // exists in the profile folder (without writing it again).
    void LoadFavorite(const std::string& name);
    // A click copies the icon to target.
    void SetTarget(CIconWell* target);
    void MarkChanged() { m_changed = true; }
    // Makes the (subclassed) well one of the wells[0..count) that stand
    // columns to a row; the group is one Tab stop, at its first well until
    // another one takes the focus. Wells without a window are passed over.
    void JoinGroup(CIconWell* wells, int count, int columns);

    HICON Icon() const { return m_icon; }
    bool Changed() const { return m_changed; }
    void DrawItem(DRAWITEMSTRUCT* item) override;
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // The group's well that an arrow, Home or End key moves to; null for
    // none (at the group's edge, or another key).
    CIconWell* Neighbour(UINT key);
    // The well becomes its group's Tab stop.
    void TakeTabStop();

    HICON m_icon = nullptr;
    bool m_changed = false;
    CIconWell* m_target = nullptr;
    std::string m_favorite;  // "Icon3.ico"; empty for other wells
    CIconWell* m_group = nullptr;
    int m_groupSize = 0;
    int m_columns = 1;
};

// The file's associated icon (index 0) goes to the well, saved as a
// favorite's; nothing when the shell gives none.
void SetIconFromFile(CIconWell& well, const std::string& path);

class CIconPanel : public CPanel {
public:
    std::uint32_t GetTag() override;
    // The "icon" chunk is empty: the icon travels in the stub itself.
    bool WriteChunk(settings::payload_writer& out) override;
    void ReadProfile(CProfileReader& profile) override;
    void WriteProfile(CProfileWriter& profile) override;
    // The SEA icon and whether the creator changed it.
    void FillRequest(assembly::request& request) override;

private:
    void OnInit() override;
    // Follows the pointer while the button is down after a press on the SEA
    // icon well, outlining the favorite under it; the release copies the
    // SEA icon there.
    void DragSeaIcon();
    CIconWell* FavoriteAt(POINT screen);

    CIconWell m_seaIcon;
    CIconWell m_predefined[IDI_PREDEFINED_COUNT];
    CIconWell m_favorites[IDC_FAVORITE_COUNT];
    CBrowseButton m_browse;
};
