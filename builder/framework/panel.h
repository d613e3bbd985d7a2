// CPanel: one page of the main window's tab control. A panel is a child
// dialog plus the operations through which Create and the profiles talk to
// it. Each panel class registers its dialog resource once (see
// CPanelRegistration), so adding a panel touches no other file's code.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "assembly/panel_chunks.h"
#include "settings/block.h"
#include "ui/window_object.h"

class CDropTarget;
class CProfileReader;
class CProfileWriter;

class CPanel : public CWindowObject {
public:
    CPanel() : CWindowObject(true) {}

    // What every panel does with the messages it does not handle itself:
    // owner drawing, control callbacks and mouse forwarding.
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

    // The tag as four letters, high byte first ("prop" for the General panel).
    virtual std::uint32_t GetTag() = 0;
    // Checks the settings and writes the chunk's payload; false after showing
    // the creator what to correct.
    virtual bool WriteChunk(settings::payload_writer& out) = 0;
    // Reads the panel's section of a profile, up to its end marker.
    virtual void ReadProfile(CProfileReader& profile) = 0;
    // Writes the panel's keys (the section markers are the caller's).
    virtual void WriteProfile(CProfileWriter& profile) = 0;
    // Hands Create what it needs besides the chunk (the General panel: the
    // archive and where the SEA goes). Asked right after WriteChunk succeeded.
    virtual void FillRequest(assembly::request& request) { (void)request; }
    // Shows why the panel's chunk was refused, as Refuse does, and brings
    // the setting to correct into view; always false.
    virtual bool ShowRefusal(const assembly::refusal& refusal) { return Refuse(refusal.text); }

protected:
    // Sets the dialog's controls up, once, when its window is made.
    virtual void OnInit() {}
    HWND Item(int id) const { return GetDlgItem(Window(), id); }
    // A field's text, at most 255 characters as everywhere in the builder.
    std::string ItemText(int id) const;
    // A field's whole text, which a multi-line field may hold beyond 255.
    std::string WholeItemText(int id) const;
    void SetItemText(int id, const std::string& text) { SetDlgItemTextA(Window(), id, text.c_str()); }
    bool IsChecked(int id) const { return IsDlgButtonChecked(Window(), id) == BST_CHECKED; }
    void SetChecked(int id, bool on) { CheckDlgButton(Window(), id, on ? BST_CHECKED : BST_UNCHECKED); }
    // The message box for settings the creator must correct; always false.
    static bool Refuse(const char* text);
    static bool Refuse(const std::string& text) { return Refuse(text.c_str()); }
    // A chunk writer's result (assembly/panel_chunks.h): true when written,
    // else its refusal shown (ShowRefusal).
    bool WriteOrRefuse(const assembly::chunk_result& result) { return !result || ShowRefusal(*result); }
    // The panel window's file drop target, registered with OLE at the first
    // call and revoked when the window goes.
    CDropTarget& DropTarget();

private:
    CDropTarget* m_dropTarget = nullptr;
};

using CPanelFactory = CPanel* (*)();

// Registers the class that runs a panel dialog. The main window makes one
// tab per registered panel, in the order of the dialog ids (130 General to
// 134 Post today; a new panel takes the next free id).
struct CPanelRegistration {
    CPanelRegistration(int dialog, CPanelFactory factory);
};
// Every registered panel's factory by dialog id, in tab order.
const std::map<int, CPanelFactory>& RegisteredPanels();

// Posted to the main window with a control as the first parameter: shows the
// control's panel, focuses the control and selects its text.
constexpr UINT WM_SHOW_CONTROL = 0x8000;

// Enables every later sibling of the check box, except static texts, when it
// is checked; disables them otherwise.
void EnableFollowing(HWND checkBox);
