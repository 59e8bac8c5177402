#pragma once

#include <string>

#include "platform/ui/dialog.h"

// The copy-destination dialog, template 103: the four copy options as check boxes, the number of recovery media and the
// drive that the copy starts on. It reads the saved destination drive from the settings file to preselect it, and
// nothing else: the owner sets the four flags and the file's name before it runs and stores the flags afterwards. OK
// needs a chosen drive, so that a copy never starts without one, and refuses a drive of floppy images for a file whose
// name DOS takes for a device.

class CCopyDestDlg : public ui::CDialog {
public:
    static constexpr int IDD = 103;
    static constexpr int IDC_DELETE_FILE = 103;
    static constexpr int IDC_DELETE_SUBDIR = 104;
    static constexpr int IDC_RESTORE_COPY = 105;
    static constexpr int IDC_DRIVE = 107;
    static constexpr int IDC_DELETE_CHECK = 115;
    // The number of recovery media, 0 to 9.
    static constexpr int IDC_RECOVERY_MEDIA = 120;

    CCopyDestDlg();

    // The selected drive entry after OK, such as [-a-]; its third character is the drive letter.
    std::string m_strDrive;
    int m_bDeleteFile = 1;
    int m_bDeleteSubDir = 1;
    int m_bRestoreCopy = 0;
    int m_nRecoveryMedia = 0;
    int m_bDeleteCheck = 1;
    // The bare name of the file to copy, which every medium's piece carries.
    std::string m_strFileName;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // True, after telling the user, when the chosen drive holds floppy images and the file's name
    // is a DOS device's (CON, NUL.BIN ...): DOS would open the device for the piece, and the image
    // tools refuse the name.
    bool RefuseDeviceNameOnImages();
};
