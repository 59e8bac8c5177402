/*
 * Loads and saves a document through Serialize and keeps its path and title. Both file commands
 * end in DoSave, which settles a path, asking the user if needed, then calls OnSaveDocument and
 * records the path only after that succeeds. Title changes are passed on to the frame while one is
 * attached. The file handles are opened and closed here, around an archive that merely borrows
 * them.
 */
#include "platform/ui/document.h"

#include "platform/dos/sjis.h"
#include "platform/ui/doc_template.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/services.h"

namespace ui {
namespace {

// The save dialog's question before a name that exists is replaced: true to go on.
bool ConfirmReplacing(const std::string& path)
{
    // Existence is judged by opening the file for reading; when that fails, no question is asked.
    const dos::HFILE existing = dos::_lopen(path.c_str(), dos::OF_READ);
    if (existing == dos::HFILE_ERROR) {
        return true;
    }
    dos::_lclose(existing);
    return AfxMessageBox("ﾌｧｲﾙ[" + path + "]はすでに存在します。上書きしますか？", MB_YESNO) == IDYES;
}

} // namespace

std::int64_t CArchive::Read(void* buffer, std::int64_t count)
{
    return dos::_lread(m_hFile, buffer, count);
}

bool CArchive::Write(const void* buffer, std::int64_t count)
{
    // A partial write gives a count below the one asked for and so reads as false.
    return dos::_lwrite(m_hFile, buffer, count) == count;
}

const MessageMap* CDocument::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(ID_FILE_SAVE, &CDocument::OnFileSave),
        OnCommand(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs),
    };
    static const MessageMap map{CCmdTarget::GetMessageMap(), entries};
    return &map;
}

bool CDocument::OnNewDocument()
{
    m_strPathName.clear();
    std::string title = m_pDocTemplate != nullptr ? m_pDocTemplate->GetDocString(CDocTemplate::docName) : std::string();
    SetTitle(title.empty() ? std::string_view("無題") : std::string_view(title));
    return true;
}

bool CDocument::OnOpenDocument(std::string_view path)
{
    std::string name(path);
    dos::HFILE file = dos::_lopen(name.c_str(), dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        AfxMessageBox("ﾌｧｲﾙを開けませんでした。", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The archive has no destructor that closes the file, so the handle is closed by hand after
    // Serialize.
    CArchive archive(file, false);
    Serialize(archive);
    dos::_lclose(file);
    return true;
}

bool CDocument::OnSaveDocument(std::string_view path)
{
    std::string name(path);
    dos::HFILE file = dos::_lcreat(name.c_str(), 0);
    if (file == dos::HFILE_ERROR) {
        AfxMessageBox("ﾌｧｲﾙを作成できませんでした。", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CArchive archive(file, true);
    Serialize(archive);
    // An error reported by the close fails the save, so DoSave does not take over the new path.
    if (dos::_lclose(file) != 0) {
        AfxMessageBox("ﾌｧｲﾙを保存できませんでした。", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CDocument::Serialize(CArchive& /*archive*/) {}

void CDocument::SetPathName(std::string_view path)
{
    m_strPathName = path;
    // For "C:\DIR\A.TXT" the last separator is at 6 and the name starts at 7. With no separator,
    // -1 + 1 keeps the whole text, and "C:A.TXT" then loses its drive prefix.
    int separator = dos::FindLastSeparator(path.data(), static_cast<int>(path.size()));
    std::string_view name = path.substr(static_cast<std::size_t>(separator + 1));
    if (separator < 0 && name.size() >= 2 && name[1] == ':') {
        name.remove_prefix(2);
    }
    SetTitle(name);
}

void CDocument::SetTitle(std::string_view title)
{
    m_strTitle = title;
    if (m_pFrame != nullptr) {
        m_pFrame->OnUpdateFrameTitle();
    }
}

bool CDocument::DoSave(bool askForName)
{
    std::string path = m_strPathName;
    if (askForName || path.empty()) {
        std::string extension;
        std::string filter;
        if (m_pDocTemplate != nullptr) {
            extension = m_pDocTemplate->GetDocString(CDocTemplate::filterExt);
            std::string filterName = m_pDocTemplate->GetDocString(CDocTemplate::filterName);
            if (!filterName.empty() && !extension.empty()) {
                // A filter name "Text" with extension ".TXT" gives "Text|*.TXT|"; when either is
                // missing, the dialog offers only the all-files entry.
                filter = filterName + "|*" + extension + "|";
            }
        }
        std::string initialName = m_strTitle;
        if (!extension.empty() && initialName.find('.') == std::string::npos) {
            initialName += extension;
        }
        // The extension goes in without its dot, ".TXT" as "TXT"; the empty case is tested first
        // because substr(1) on an empty string throws.
        CFileDialog dialog(false, extension.empty() ? std::string() : extension.substr(1), initialName,
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter + "すべてのﾌｧｲﾙ (*.*)|*.*||");
        dialog.m_ofn.lpstrTitle = "名前を付けて保存";
        // No to replacing an existing file asks for the name again, as a save dialog does.
        do {
            if (dialog.DoModal() != IDOK) {
                return false;
            }
            path = dialog.GetPathName();
        } while (!ConfirmReplacing(path));
    }
    if (!OnSaveDocument(path)) {
        return false;
    }
    SetPathName(path);
    return true;
}

void CDocument::OnFileSave()
{
    DoSave(false);
}

void CDocument::OnFileSaveAs()
{
    DoSave(true);
}

} // namespace ui
