// Message boxes in the program's tests: each answered with its first button, its text and type kept.
#pragma once

#include "platform/TextConv.h"
#include "platform/window/MessageBox.h"

#include <string>
#include <vector>

class BoxRecorder : public CMessageBoxObserver {
public:
    BoxRecorder() { SetMessageBoxObserver(this); }
    ~BoxRecorder() override { SetMessageBoxObserver(nullptr); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        texts.push_back(Utf16ToUtf8(box.text));
        types.push_back(box.type);
        EndMessageBox(MessageBoxAnswers(box.type).front());
    }

    std::vector<std::string> texts;
    std::vector<UINT> types;
};
