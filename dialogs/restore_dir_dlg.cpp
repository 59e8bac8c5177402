#include "dialogs/restore_dir_dlg.h"

CRestoreDirDlg::CRestoreDirDlg(ui::CWnd* parent, const std::string& initialDirectory)
    : CFileDialog(false, {}, "zelq.dmy", ui::OFN_ENABLETEMPLATE, {}, parent)
{
    m_ofn.lpTemplateName = IDD;
    m_ofn.lpstrInitialDir = initialDirectory;
}

void CRestoreDirDlg::OnOK()
{
    // The name part starts at k. Past a root ("C:\" is 3 characters) the backslash before the name
    // goes too; a root keeps its own.
    const int k = m_nFileOffset;
    m_szFileName[k > 3 ? k - 1 : k] = '\0';
}
