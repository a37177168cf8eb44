#pragma once

class QLineEdit;

namespace forms {

/**
 * Has screen readers learn that `edit` took the focus before they learn of its caret and selection. Entered with
 * Tab, Qt 6.4 reports a line edit's caret move and its selected text before its focus, and Orca 43 takes the caret
 * move for a silent move of its point of focus: the field is then not announced on its first visit. Nothing on the
 * screen changes.
 */
void announceFocusFirst(QLineEdit* edit);

} // namespace forms
