// Records and dismisses every message box the process shows, so a test can
// assert a box and never hang on one.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    HWND owner;
};

void start_message_box_watcher();                 // idempotent; a thread for the process's life
std::vector<MessageBoxRecord> message_boxes();    // in the order they appeared
void clear_message_boxes();
