// CIconPanel (dialog 131, "SEA Icon"): the icon the SEA will carry (the SEA
// icon well) and the ways to change it: any file's icon through Browse or
// by dropping the file, four predefined icons, and eight favorites that the
// creator fills by dropping files or by dragging the SEA icon onto them,
// kept as Icon1.ico to Icon8.ico in the profile folder.
#pragma once

#include <string>

#include "builder/framework/browse_button.h"
#include "builder/framework/panel.h"
#include "builder/resources/resource.h"

// One framed static showing an icon (owner-drawn), with the icon it owns.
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

    HICON Icon() const { return m_icon; }
    bool Changed() const { return m_changed; }
    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    HICON m_icon = nullptr;
    bool m_changed = false;
    CIconWell* m_target = nullptr;
    std::string m_favorite;  // "Icon3.ico"; empty for other wells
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
