#include "platform/ui/file_dialog.h"

#include <cstring>

#include "platform/dos/sjis.h"
#include "platform/ui/resources.h"
#include "platform/ui/services.h"
#include "platform/ui/win_app.h"
#include "platform/ui/window_system.h"

namespace ui {

std::vector<FileFilter> ParseFileFilter(std::string_view filter)
{
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < filter.size(); ++i) {
        char byte = filter[i];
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
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) {
            break;
        }
        filters.push_back(FileFilter{parts[i], parts[i + 1]});
    }
    return filters;
}

CFileDialog::CFileDialog(bool openFileDialog, const std::string& defaultExtension, const std::string& fileName,
                         std::uint32_t flags, const std::string& filter, CWnd* parent)
    : CDialog(0, parent), m_bOpenFileDialog(openFileDialog), m_pOwner(parent)
{
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = defaultExtension;
    m_ofn.filters = ParseFileFilter(filter);
    std::strncpy(m_szFileName, fileName.c_str(), kFileNameArea - 1);
}

int CFileDialog::DoModal()
{
    WindowSystem& system = WindowSystem::Current();
    FileDialogRequest request;
    request.save = !m_bOpenFileDialog;
    if (m_pOwner != nullptr) {
        request.owner = m_pOwner->GetSafeHwnd();
    } else if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
        request.owner = app->m_pMainWnd->GetSafeHwnd();
    }
    request.title = m_ofn.lpstrTitle;
    request.initialFileName = m_szFileName;
    request.initialDirectory = m_ofn.lpstrInitialDir;
    request.filters = m_ofn.filters;
    request.defaultExtension = m_ofn.lpstrDefExt;
    request.flags = m_ofn.Flags;
    if ((m_ofn.Flags & OFN_ENABLETEMPLATE) != 0) {
        request.customTemplate = FindDialogTemplate(system.Resources(), m_ofn.lpTemplateName);
    }
    std::optional<FileDialogResult> result = system.GetScreen().GetFileName(request);
    if (!result) {
        return IDCANCEL;
    }
    if (result->path.size() >= static_cast<std::size_t>(kFileNameArea) || result->fileOffset < 0 ||
        static_cast<std::size_t>(result->fileOffset) > result->path.size()) {
        AfxMessageBox("ﾌｧｲﾙ名が長すぎます。", MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    std::memcpy(m_szFileName, result->path.c_str(), result->path.size() + 1);
    m_nFileOffset = result->fileOffset;
    OnOK();
    return IDOK;
}

} // namespace ui
