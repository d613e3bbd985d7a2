// The extraction run: the application's side of the archive reader. It
// opens the SEA at the archive, answers the reader's questions through its
// format::handler (overwrite prompt, password, progress), turns the
// recipient's Cancel (and a question that could not be shown) into
// wendlock::self::evacuation and shows library errors in one message box.
#include "stub/app/win32/extraction.h"

#include <commctrl.h>

#include <new>
#include <optional>

#include "stub/app/evacuation.h"
#include "stub/app/reader.h"
#include "stub/app/win32/sequence.h"
#include "stub/app/win32/strings.h"
#include "stub/resources/resource.h"

namespace wendlock::self {

// ---- Progress dialog --------------------------------------------------------

progress_dialog::progress_dialog(HINSTANCE instance) {
    window_ = CreateDialogParamA(instance, "PROGRESS", nullptr, procedure, reinterpret_cast<LPARAM>(this));
    SendDlgItemMessageA(window_, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    ShowWindow(window_, SW_SHOW);
}

progress_dialog::~progress_dialog() { DestroyWindow(window_); }

void progress_dialog::set_item(const std::wstring& path, bool at_once) {
    item_ = path;
    item_pending_ = true;
    show_item(at_once);
}

void progress_dialog::show_item(bool at_once) {
    const DWORD now = GetTickCount();
    if (!item_pending_ || (!at_once && item_shown_ && now - item_shown_at_ < item_interval_ms))
        return;
    SetDlgItemTextW(window_, IDC_PROGRESS_ITEM, item_.c_str());
    item_pending_ = false;
    item_shown_ = true;
    item_shown_at_ = now;
}

void progress_dialog::set_percent(int percent) {
    if (percent == percent_)
        return;
    percent_ = percent;
    SendDlgItemMessageA(window_, IDC_PROGRESS_BAR, PBM_SETPOS, WPARAM(percent), 0);
}

void progress_dialog::dispatch_waiting() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void progress_dialog::pump() {
    show_item(false);
    const DWORD now = GetTickCount();
    if (!pumped_ || now - pumped_at_ >= pump_interval_ms) {
        dispatch_waiting();
        pumped_ = true;
        pumped_at_ = now;
    }
    if (cancelled_)
        throw evacuation();
}

INT_PTR CALLBACK progress_dialog::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lparam);
        return TRUE;
    }
    auto* self = reinterpret_cast<progress_dialog*>(GetWindowLongPtrA(window, DWLP_USER));
    bool cancel = (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) || message == WM_CLOSE;
    if (cancel && self) {
        self->cancelled_ = true;
        return TRUE;
    }
    return FALSE;
}

// ---- Password dialog --------------------------------------------------------

namespace {

// Kept from one request to the next, like the reader's own copy.
char password_text[1024];

INT_PTR CALLBACK password_procedure(HWND window, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(window, IDC_PASSWORD_EDIT, EM_LIMITTEXT, sizeof password_text - 1, 0);
        SetFocus(GetDlgItem(window, IDC_PASSWORD_EDIT));
        return FALSE;  // the focus is set
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            GetDlgItemTextA(window, IDC_PASSWORD_EDIT, password_text, sizeof password_text);
            EndDialog(window, IDOK);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(window, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

std::string ask_password(HINSTANCE instance) {
    const INT_PTR answer = DialogBoxParamA(instance, "PASSWORD", nullptr, password_procedure, 0);
    if (answer == IDCANCEL)
        throw evacuation();
    // -1, or 0 for a dialog that never ran.
    if (answer != IDOK)
        throw evacuation(true);
    return password_text;
}

// ---- Extraction handler -----------------------------------------------------

namespace {

class extraction_handler : public format::handler {
public:
    extraction_handler(yo::file& sea, HINSTANCE instance)
        : instance_(instance), reader_(make_reader(sea)), total_(sea.data().size()) {
        reader_->set_handler(*this);
    }

    format::archive& reader() { return *reader_; }

    void show_progress() {
        dialog_.emplace(instance_);
        unit_ = total_ / 100 ? total_ / 100 : 1;
    }
    void hide_progress() { dialog_.reset(); }
    // A Cancel still waiting when the reader is done, or pressed during its
    // last progress notice, which it gives while winding down and cannot
    // raise from.
    bool cancelled() {
        if (!dialog_)
            return false;
        dialog_->dispatch_waiting();
        return dialog_->cancelled();
    }

    // Names are shown as wide text: an entry may hold characters that the
    // system's narrow page lacks.
    bool file(yo::file& item) override {
        const std::wstring path = item.path().join().wide();
        bool write = true;
        const bool asked = item.exists();
        if (asked) {
            const std::wstring question = path + any::string::from_system(load_string(IDS_ALREADY_EXISTS)).wide();
            const int answer = MessageBoxW(nullptr, question.c_str(),
                                           any::string::from_system(load_string(IDS_CAPTION)).wide().c_str(), MB_OKCANCEL);
            // A box that could not be shown kept nobody's file by choice.
            if (answer != IDOK && answer != IDCANCEL)
                throw evacuation(true);
            write = answer == IDOK;
        }
        if (dialog_)
            dialog_->set_item(path, asked);
        return write;
    }

    void password(std::string& text) override { text = ask_password(instance_); }

    void progress(std::uint64_t position) override {
        if (!dialog_)
            return;
        dialog_->set_percent(int(position / unit_));
        dialog_->pump();
    }

private:
    HINSTANCE instance_;
    std::unique_ptr<format::archive> reader_;
    std::uint64_t total_;
    std::uint64_t unit_ = 1;
    std::optional<progress_dialog> dialog_;
};

// The folder item for the destination text; its final backslash would
// otherwise become an empty component and a doubled separator in every
// path the reader makes from it.
yo::directory destination_folder(const std::string& text) {
    yo::path folder{any::string::from_utf8(text)};
    if (!folder.empty() && folder.last().empty())
        folder.remove_last();
    return yo::directory(folder);
}

}  // namespace

run_end extraction_run(run_state& run, std::uint64_t archive_start) {
    try {
        yo::file sea{yo::path(any::string::from_utf8(run.sea_path))};
        sea.data().open();
        extraction_handler handler(sea, run.instance);
        yo::directory destination = destination_folder(run.destination);
        sea.data().set_position(archive_start);
        // On an exception the handler, and with it the dialog, is gone
        // before the catch below shows anything.
        handler.show_progress();
        handler.reader().extract_all(destination);
        if (handler.cancelled())
            return run_end::cancelled;  // as if raised: nothing after the Cancel runs
        handler.hide_progress();
        sea.data().close(false);
        return run_end::done;
    } catch (const evacuation& left) {
        return left.unasked() ? run_end::failed : run_end::cancelled;
    } catch (const un::exception& error) {
        std::string text = error.where() + load_string(IDS_EXCEPTION) + error.what() + ".";
        MessageBoxA(nullptr, text.c_str(), load_string(IDS_CAPTION), MB_OK);
        return run_end::failed;
    } catch (const std::bad_alloc&) {
        show_unexpected(run, true);
        return run_end::failed;
    } catch (...) {
        show_unexpected(run, false);
        return run_end::failed;
    }
}

}  // namespace wendlock::self
