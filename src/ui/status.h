// The status line, timed messages and the one pop-up window.
#pragma once

#include <cstdint>
#include <string>

#include "ui/picture.h"

extern PictureBuffer windowSave;
extern uint16_t windowSaveSize;

void showStatus(const std::string& text);
void showMessage(const std::string& text);
void openWindow(int x1, int y1, int x2, int y2);
void closeWindow(int x1, int y1);
