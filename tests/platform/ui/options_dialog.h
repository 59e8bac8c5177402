#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog.h"
#include "platform/ui/services.h"
#include "tests/platform/ui/test_resources.h"

// The modal dialog of the shared test resources with its check box and drive list exchanged with
// its members; the list is filled with the given entries when the dialog opens.

namespace test {

class OptionsDialog : public ui::CDialog {
public:
    explicit OptionsDialog(std::initializer_list<const char*> entries)
        : CDialog(kModal), entries_(entries.begin(), entries.end())
    {
    }

    int m_nOption = 0;
    std::string m_strDrive;

protected:
    bool OnInitDialog() override
    {
        for (const std::string& entry : entries_) {
            ui::ComboBoxAddString(m_hWnd, kCombo, entry);
        }
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(ui::CDataExchange* pDX) override
    {
        ui::DDX_Check(pDX, kCheck, m_nOption);
        ui::DDX_CBString(pDX, kCombo, m_strDrive);
    }

private:
    std::vector<std::string> entries_;
};

} // namespace test
