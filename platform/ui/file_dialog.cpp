/*
 * Asks the screen for a path and stores the answer in a fixed 260-byte area. DoModal picks the
 * owner and title, then requests a file, or a directory when the custom template has only hidden
 * edits. An accepted path is length-checked, copied, given its name offset and followed by OnOK,
 * in that order. On cancel or an overlong path the area keeps its earlier contents.
 */
#include "platform/ui/file_dialog.h"

#include <cstring>

#include "platform/dos/sjis.h"
#include "platform/ui/resources.h"
#include "platform/ui/services.h"
#include "platform/ui/win_app.h"
#include "platform/ui/window_system.h"

namespace ui {

namespace {

// A template of the program's own for the file dialog that hides every file-name edit asks for a
// directory: the user picks a drive and a directory, and the name stays the one given.
bool AsksForDirectory(const DialogTemplate& dialog)
{
    bool hasEdit = false;
    for (const ControlTemplate& control : dialog.controls) {
        if (control.controlClass != ControlClass::Edit) {
            continue;
        }
        hasEdit = true;
        if ((control.style & WS_VISIBLE) != 0) {
            return false;
        }
    }
    // A template without an edit gives false, so it still gets the ordinary file dialog.
    return hasEdit;
}

// The offset of the name part of a DOS path: after the last separator, or after "X:".
int NameOffset(std::string_view path)
{
    // Gives 7 for "C:\DIR\A.TXT", 2 for "C:A.TXT" and 0 for "A.TXT".
    int separator = dos::FindLastSeparator(path.data(), static_cast<int>(path.size()));
    if (separator >= 0) {
        return separator + 1;
    }
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

} // namespace

std::vector<FileFilter> ParseFileFilter(std::string_view filter)
{
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < filter.size(); ++i) {
        char byte = filter[i];
        // In Shift-JIS the second byte of a character can equal '|' (0x7C), so a lead byte is
        // copied together with its follower. A lead byte at the very end has no follower and is
        // copied alone.
        if (dos::IsLeadByte(static_cast<unsigned char>(byte)) && i + 1 < filter.size()) {
            part += byte;
            part += filter[++i];
        } else if (byte == '|') {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += byte;
        }
    }
    if (!part.empty()) {
        parts.push_back(std::move(part));
    }
    std::vector<FileFilter> filters;
    // Parts pair up as name and pattern: "A|*.A||" splits into "A", "*.A" and an empty part, hence
    // one entry. A name without a pattern is dropped, and an empty name ends the list.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) {
            break;
        }
        filters.push_back(FileFilter{parts[i], parts[i + 1]});
    }
    return filters;
}

std::string PathInDirectory(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (!dos::EndsWithCharacter(path.data(), static_cast<int>(path.size()), '\\')) {
        path += '\\';
    }
    return path + std::string(name);
}

CFileDialog::CFileDialog(bool openFileDialog, const std::string& defaultExtension, const std::string& fileName,
                         std::uint32_t flags, const std::string& filter, CWnd* parent)
    : CDialog(0, parent), m_bOpenFileDialog(openFileDialog), m_pOwner(parent)
{
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = defaultExtension;
    m_ofn.filters = ParseFileFilter(filter);
    // Copies at most 259 bytes; the area starts zeroed, so a longer name is cut but still
    // terminated.
    std::strncpy(m_szFileName, fileName.c_str(), kFileNameArea - 1);
}

int CFileDialog::DoModal()
{
    WindowSystem& system = WindowSystem::Current();
    // Without a parent the owner is the main window, if there is one; the active window that
    // CDialog would consider plays no part here.
    HWND owner = kNoWindow;
    if (m_pOwner != nullptr) {
        owner = m_pOwner->GetSafeHwnd();
    } else if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
        owner = app->m_pMainWnd->GetSafeHwnd();
    }
    const DialogTemplate* custom = nullptr;
    if ((m_ofn.Flags & OFN_ENABLETEMPLATE) != 0) {
        custom = FindDialogTemplate(system.Resources(), m_ofn.lpTemplateName);
    }
    // The program's title for the dialog, else its template's caption.
    std::string title = m_ofn.lpstrTitle.empty() && custom != nullptr ? std::string(custom->caption) : m_ofn.lpstrTitle;
    std::optional<std::string> path;
    if (custom != nullptr && AsksForDirectory(*custom)) {
        path = ChooseDirectory(owner, title);
    } else {
        FileDialogRequest request;
        request.save = !m_bOpenFileDialog;
        request.owner = owner;
        request.title = WindowSystem::Current().ForScreen(title);
        request.initialFileName = m_szFileName;
        request.initialDirectory = m_ofn.lpstrInitialDir;
        request.filters = m_ofn.filters;
        for (FileFilter& filter : request.filters) {
            filter.name = WindowSystem::Current().ForScreen(filter.name);
        }
        request.defaultExtension = m_ofn.lpstrDefExt;
        path = system.GetScreen().GetFileName(request);
    }
    if (!path) {
        return IDCANCEL;
    }
    // The longest path that fits has 259 bytes, since the terminator needs one.
    if (path->size() >= static_cast<std::size_t>(kFileNameArea)) {
        AfxMessageBox("ﾌｧｲﾙ名が長すぎます。", MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    std::memcpy(m_szFileName, path->c_str(), path->size() + 1);
    m_nFileOffset = NameOffset(*path);
    // Runs after path and offset are set, because an override may read or rewrite them; DoModal
    // returns IDOK whatever the override does.
    OnOK();
    return IDOK;
}

std::optional<std::string> CFileDialog::ChooseDirectory(HWND owner, const std::string& title) const
{
    DirectoryRequest request;
    request.owner = owner;
    request.title = WindowSystem::Current().ForScreen(title);
    request.initialDirectory = m_ofn.lpstrInitialDir;
    request.fileName = m_szFileName;
    std::optional<std::string> directory = WindowSystem::Current().GetScreen().ChooseDirectory(request);
    // The dialog's answer is the name it holds, in the directory chosen.
    if (!directory) {
        return std::nullopt;
    }
    // A held name "A.TXT" and the answer "C:\DIR" give "C:\DIR\A.TXT".
    return PathInDirectory(*directory, m_szFileName);
}

} // namespace ui
