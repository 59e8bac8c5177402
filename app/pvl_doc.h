#pragma once

#include <string_view>

#include "platform/ui/document.h"

// The document: it carries no data and exists because the framework ties every view to one.
// Opening a file reads nothing from it; saving under a new name writes an empty file, and saving
// into the document's own file writes nothing, since that file already holds all the document has
// (a file the user opened keeps its bytes).

class CPvlDoc : public ui::CDocument {
public:
    bool OnNewDocument() override;
    bool OnSaveDocument(std::string_view path) override;
    void Serialize(ui::CArchive& archive) override;
};
