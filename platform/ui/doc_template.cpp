/*
 * Builds a document, frame and view from the creator functions it was given and keeps them for
 * later opens. OpenDocumentFile creates what is missing, has the document start empty or load the
 * path, and only on success initialises the new view and shows the new frame. The document is
 * linked to its frame before it loads, so a title it sets reaches the frame. A failed first open
 * takes down frame and view but keeps the document.
 */
#include "platform/ui/doc_template.h"

#include "platform/ui/resources.h"
#include "platform/ui/win_app.h"
#include "platform/ui/window_system.h"

namespace ui {

std::string CDocTemplate::GetDocString(DocStringIndex index) const
{
    std::string_view text = LoadString(WindowSystem::Current().Resources(), m_nIDResource);
    // For "a\nb\nc" and index 1, one pass drops "a\n" and the final cut leaves "b"; a last part
    // with no newline after it runs to the end.
    for (int part = 0; part < index; ++part) {
        std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            return {};
        }
        text.remove_prefix(newline + 1);
    }
    return std::string(text.substr(0, text.find('\n')));
}

CSingleDocTemplate::CSingleDocTemplate(int resourceId, CRuntimeClass<CDocument> documentClass,
                                       CRuntimeClass<CFrameWnd> frameClass, CRuntimeClass<CView> viewClass)
    : CDocTemplate(resourceId), m_documentClass(documentClass), m_frameClass(frameClass), m_viewClass(viewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    DestroyFrameAndView();
}

bool CSingleDocTemplate::CreateFrameAndView()
{
    m_pFrame = m_frameClass.m_pfnCreateObject();
    m_pView = m_viewClass.m_pfnCreateObject();
    // On failure the half-built objects stay in the members; the caller must run
    // DestroyFrameAndView, or the next open would find a frame and skip creation.
    if (!m_pFrame->LoadFrame(ResourceId())) {
        return false;
    }
    m_pView->m_pDocument = m_pDocument.get();
    if (!m_pView->CreateInFrame(*m_pFrame)) {
        return false;
    }
    m_pFrame->SetActiveView(m_pView.get());
    m_pDocument->m_pFrame = m_pFrame.get();
    return true;
}

void CSingleDocTemplate::DestroyFrameAndView()
{
    CWinApp* app = AfxGetApp();
    // The application's pointer is cleared before the frame it refers to is freed.
    if (app != nullptr && m_pFrame != nullptr && app->m_pMainWnd == m_pFrame.get()) {
        app->m_pMainWnd = nullptr;
    }
    if (m_pDocument != nullptr) {
        m_pDocument->m_pFrame = nullptr;
    }
    m_pView.reset();
    m_pFrame.reset();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const std::string* path)
{
    bool created = false;
    if (m_pDocument == nullptr) {
        m_pDocument = m_documentClass.m_pfnCreateObject();
        m_pDocument->m_pDocTemplate = this;
    }
    if (m_pFrame == nullptr) {
        if (!CreateFrameAndView()) {
            DestroyFrameAndView();
            return nullptr;
        }
        created = true;
    }
    bool ready = path == nullptr ? m_pDocument->OnNewDocument() : m_pDocument->OnOpenDocument(*path);
    if (!ready) {
        if (created) {
            DestroyFrameAndView();
        }
        return nullptr;
    }
    if (path != nullptr) {
        m_pDocument->SetPathName(*path);
    }
    if (created) {
        m_pView->OnInitialUpdate();
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd == nullptr) {
            app->m_pMainWnd = m_pFrame.get();
        }
        m_pFrame->ShowWindow(true);
    }
    return m_pDocument.get();
}

} // namespace ui
