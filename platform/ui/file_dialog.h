#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/screen.h"

// The platform's common open-file and save-file dialogs. DoModal asks the screen for a file, or
// for a directory when the dialog's own template hides every file-name edit; on OK the chosen full
// path is in the 260-byte result area with the offset of its name part, and OnOK runs so that a
// derived dialog can rework the result before DoModal returns IDOK.

namespace ui {

// Flags of the common file dialog.
inline constexpr std::uint32_t OFN_READONLY = 0x00000001;
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x00000004;
inline constexpr std::uint32_t OFN_ENABLEHOOK = 0x00000020;
inline constexpr std::uint32_t OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x00001000;

// Size of the result area, the terminating zero included.
inline constexpr int kFileNameArea = 260;

// The dialog's settings, as a derived dialog may change them before DoModal.
struct OPENFILENAME {
    std::uint32_t Flags = 0;
    int lpTemplateName = 0; // the custom template's id, used with OFN_ENABLETEMPLATE
    std::string lpstrInitialDir;
    std::string lpstrTitle;
    std::string lpstrDefExt;
    std::vector<FileFilter> filters;
};

// Splits a filter text "name|pattern|name|pattern||" into its entries; a '|' inside a double-byte
// character is not a separator.
std::vector<FileFilter> ParseFileFilter(std::string_view filter);

// The name in the directory, with a backslash between them unless the directory ends with one
// ("C:\" for a root): what the file dialog gives when the user has chosen a directory.
std::string PathInDirectory(std::string_view directory, std::string_view name);

class CFileDialog : public CDialog {
public:
    CFileDialog(bool openFileDialog, const std::string& defaultExtension = {}, const std::string& fileName = {},
                std::uint32_t flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const std::string& filter = {},
                CWnd* parent = nullptr);

    // IDOK or IDCANCEL. A chosen path that does not fit the result area is refused with a message
    // and reads as Cancel.
    int DoModal() override;
    std::string GetPathName() const { return m_szFileName; }
    std::string GetFileName() const { return m_szFileName + m_nFileOffset; }

    OPENFILENAME m_ofn;
    char m_szFileName[kFileNameArea] = {};
    int m_nFileOffset = 0;

protected:
    // The screen has accepted the name and filled the result area; nothing more to do here.
    void OnOK() override {}

private:
    // The screen's directory chooser for a template that asks for one: the name held, in the
    // directory chosen.
    std::optional<std::string> ChooseDirectory(HWND owner, const std::string& title) const;

    bool m_bOpenFileDialog;
    CWnd* m_pOwner;
};

} // namespace ui
