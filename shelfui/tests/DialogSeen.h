// Test help: every dialog the window layer opens is recorded, and a test may act on it as it
// opens; a fixture installs the recorder around each test.
#pragma once

#include "platform/window/Dialog.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class DialogSeen : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        seen.push_back(dialog);
        if (onOpen)
            onOpen(dialog);
    }
    std::vector<DialogInfo> seen;
    std::function<void(const DialogInfo&)> onOpen;
};

class DialogSeenTest : public testing::Test {
protected:
    void SetUp() override { SetDialogObserver(&m_dialogs); }
    void TearDown() override
    {
        SetDialogObserver(nullptr);
        PumpWindowEvents();
    }
    DialogSeen m_dialogs;
};
