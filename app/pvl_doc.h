#pragma once

#include "platform/ui/document.h"

// The document: it carries no data and exists because the framework ties every view to one.
// Opening a file reads nothing from it; saving writes an empty file.

class CPvlDoc : public ui::CDocument {
public:
    bool OnNewDocument() override;
    void Serialize(ui::CArchive& archive) override;
};
