// The program's two kinds of single-document template: one that reports nothing itself when its
// document or frame cannot be made (the caller says what failed), and one that claims every file
// at a fixed level, so that the bookshelf template takes each file not already open.
#pragma once

#include "platform/window/DocView.h"

namespace NDocumentTemplateWithoutMessageBox {

// The class library's single-document steps unchanged; a document or frame that cannot be made
// calls OnCreateFailed, which does nothing, and the opening answers null.
class CSingleDocTemplate : public ::CSingleDocTemplate {
public:
    using ::CSingleDocTemplate::CSingleDocTemplate;

    CDocument* CreateNewDocument() override
    {
        CDocument* doc = ::CSingleDocTemplate::CreateNewDocument();
        if (doc == nullptr)
            OnCreateFailed();
        return doc;
    }
    CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other) override
    {
        CFrameWnd* frame = ::CSingleDocTemplate::CreateNewFrame(doc, other);
        if (frame == nullptr)
            OnCreateFailed();
        return frame;
    }
    virtual void OnCreateFailed() {}
};

} // namespace NDocumentTemplateWithoutMessageBox

// Answers yesAlreadyOpen for a path already open, otherwise Level whatever the file's extension.
template <class Base, int Level>
class CFixateMatchLevelDocTemplate : public Base {
public:
    using Base::Base;

    CDocTemplate::Confidence MatchDocType(LPCWSTR path, CDocument*& match) override
    {
        CDocTemplate::Confidence confidence = CDocTemplate::MatchDocType(path, match);
        return confidence == CDocTemplate::yesAlreadyOpen ? confidence : static_cast<CDocTemplate::Confidence>(Level);
    }
};

using CBookshelfTemplate = CFixateMatchLevelDocTemplate<NDocumentTemplateWithoutMessageBox::CSingleDocTemplate,
                                                        CDocTemplate::yesAttemptNative>;
using CReaderTemplate = CFixateMatchLevelDocTemplate<NDocumentTemplateWithoutMessageBox::CSingleDocTemplate,
                                                     CDocTemplate::yesAttemptForeign>;

// Resource ids of the two templates: their document strings, menus and keys.
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT IDR_READER = 132;
