// Document templates: the document string, making a document with its frame and view, and the
// single-document template that keeps one of each.
#include "afx/app.h"
#include "afx/frame.h"

// Builds a document together with its frame and view from run-time classes, and keeps the
// templates that do so. OpenDocumentFile drives the work: it reuses the one document or creates it
// and its frame, then loads or initialises the contents, and finally has the frame update its
// views. A template and its document point at each other, through m_pOnlyDoc and m_pDocTemplate,
// and AddDocument and RemoveDocument keep the two links in step. The manager owns its templates
// and deletes them.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT id, const CRuntimeClass* documentClass,
                           const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : m_nIDResource(id),
      m_pDocClass(documentClass),
      m_pFrameClass(frameClass),
      m_pViewClass(viewClass) {
    m_strDocStrings.LoadString(id);
}

CDocTemplate::~CDocTemplate() = default;

// Skips one newline per index and returns the text up to the next one. With
// "Demo\nSheet\n\nFiles", docName (1) gives "Sheet", fileNewName (2) gives an empty text but TRUE,
// filterName (3) gives "Files", and filterExt (4) finds no further newline, so it empties the text
// and returns FALSE.
BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const {
    const std::string& all = m_strDocStrings.str();
    std::size_t start = 0;
    for (int part = 0; part < index; ++part) {
        const std::size_t newline = all.find('\n', start);
        if (newline == std::string::npos) {
            text.Empty();
            return FALSE;
        }
        start = newline + 1;
    }
    const std::size_t end = all.find('\n', start);
    text = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument() {
    CObject* object = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    auto* document = dynamic_cast<CDocument*>(object);
    if (document == nullptr) {
        // An object of the wrong class is still ours to delete; when none was made, deleting null
        // does nothing.
        delete object;
        return nullptr;
    }
    // Virtual, so the single-document template also records the document as its only one.
    AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other) {
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = document;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (frame == nullptr) {
        delete object;
        return nullptr;
    }
    // A frame whose creation failed after its window existed has deleted itself already
    // (PostNcDestroy); one that never got a window is deleted by LoadFrame.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible) {
    frame->InitialUpdateFrame(document, makeVisible);
}

void CDocTemplate::SetDefaultTitle(CDocument* document) {
    CString title;
    // A part that is present but empty counts as missing here, so the title is never blank.
    if (!GetDocString(title, docName) || title.IsEmpty()) {
        title = "Untitled";
    }
    document->SetTitle(title);
}

void CDocTemplate::AddDocument(CDocument* document) {
    document->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* document) {
    document->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    POSITION position = GetFirstDocPosition();
    while (position != nullptr) {
        // The position moves on before the document closes, because closing may delete the
        // document.
        CDocument* document = GetNextDoc(position);
        document->OnCloseDocument();
    }
}

CSingleDocTemplate::CSingleDocTemplate(UINT id, const CRuntimeClass* documentClass,
                                       const CRuntimeClass* frameClass,
                                       const CRuntimeClass* viewClass)
    : CDocTemplate(id, documentClass, frameClass, viewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    if (m_pOnlyDoc != nullptr) {
        // The document is not deleted here. It only loses its link, so it cannot route commands to
        // a destroyed template.
        m_pOnlyDoc->m_pDocTemplate = nullptr;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* document) {
    CDocTemplate::AddDocument(document);
    m_pOnlyDoc = document;
}

void CSingleDocTemplate::RemoveDocument(CDocument* document) {
    // Removing some other document must not make the template forget the one it keeps.
    if (m_pOnlyDoc == document) {
        m_pOnlyDoc = nullptr;
    }
    CDocTemplate::RemoveDocument(document);
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
    return m_pOnlyDoc;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& position) const {
    // The position is the document pointer itself, so setting it to null below ends the walk after
    // one step.
    auto* document = static_cast<CDocument*>(position);
    position = nullptr;
    return document;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL makeVisible) {
    CDocument* document = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (document != nullptr) {
        // A refusal to save stops the call before anything in the current document has changed.
        if (!document->SaveModified()) {
            return nullptr;
        }
        POSITION position = document->GetFirstViewPosition();
        CView* view = document->GetNextView(position);
        frame = view != nullptr ? view->GetParentFrame() : nullptr;
    } else {
        document = CreateNewDocument();
        if (document == nullptr) {
            return nullptr;
        }
        const BOOL autoDelete = document->m_bAutoDelete;
        document->m_bAutoDelete = FALSE;  // the frame's failure must not take it along
        frame = CreateNewFrame(document, nullptr);
        // Restored before the result is tested, so on success the document again follows its own
        // deletion setting, while on failure the delete below is the only one.
        document->m_bAutoDelete = autoDelete;
        if (frame == nullptr) {
            delete document;
            return nullptr;
        }
        created = true;
    }
    if (path == nullptr) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            // Only a frame made by this call is torn down; a reused one stays open after a
            // failure.
            if (created) {
                frame->DestroyWindow();  // takes the document along
            }
            return nullptr;
        }
    } else {
        if (!document->OnOpenDocument(path)) {
            if (created) {
                frame->DestroyWindow();
            }
            return nullptr;
        }
        // Reached only after a successful open, so a failed one does not set the new path here.
        document->SetPathName(path);
    }
    CWinThread* thread = AfxGetThread();
    // An existing main window is never replaced. The assignment precedes the initial update, so
    // views can already find the main window then.
    if (created && thread != nullptr && thread->m_pMainWnd == nullptr) {
        thread->m_pMainWnd = frame;
    }
    if (frame != nullptr) {
        InitialUpdateFrame(frame, document, makeVisible);
    }
    return document;
}

CDocManager::~CDocManager() {
    for (CDocTemplate* each : templates) {
        delete each;
    }
}

// Takes ownership: the template must come from new and be added once, as the destructor deletes
// every entry and duplicates are not filtered out.
void CDocManager::AddDocTemplate(CDocTemplate* documentTemplate) {
    if (documentTemplate != nullptr) {
        templates.push_back(documentTemplate);
    }
}

CDocTemplate* CDocManager::FirstTemplate() const {
    // Templates keep the order they were added in, so this is the earliest one, or null before the
    // first is added.
    return templates.empty() ? nullptr : templates.front();
}

void CDocManager::CloseAllDocuments(BOOL endSession) {
    for (CDocTemplate* each : templates) {
        each->CloseAllDocuments(endSession);
    }
}
