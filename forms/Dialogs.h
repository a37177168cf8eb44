#pragma once

#include <QString>

#include <functional>

namespace forms {

/** A modal box centred on the screen, captioned with the application title, with the text and one OK button. */
void ShowMessage(const QString& text);

/** While set, ShowMessage hands its text here instead of opening a box (for tests); pass {} to clear. */
void setShowMessageHook(std::function<void(const QString&)> hook);

} // namespace forms
